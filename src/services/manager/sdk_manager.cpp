/*
 * Builds the set of service plug-ins once and then routes calls to them. The set-up stores each
 * plug-in twice: as an owning entry in m_SDKList, used for life-cycle events, and as a plain
 * interface pointer, used for service calls. A family that was not installed leaves its pointer
 * null or its list empty, and the forwarding methods test for that. Set-up therefore has to run
 * before any service call can reach a plug-in.
 */
#include "services/manager/sdk_manager.h"

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/log.h"
#include "services/manager/ad_simulator_sdk.h"
#include "services/manager/simulator_game_center.h"
#include "services/online/app_recommend_sdk.h"
#include "services/plugins/android_game_center.h"
#include "services/plugins/android_push.h"
#include "services/plugins/apps_flyer_analytics_sdk.h"
#include "services/plugins/debug_log_sdk.h"
#include "services/plugins/iron_source_sdk.h"

namespace nuvel::sdk {

namespace {
bool g_simulatedServices = false;
}  // namespace

// The flag is static so that it can be chosen before Instance() creates the manager and runs its
// set-up. Changing it later does not exchange plug-ins that are already installed.
void SDKManager::UseSimulatedServices(bool simulated) { g_simulatedServices = simulated; }
bool SDKManager::SimulatedServices() { return g_simulatedServices; }

SDKManager::SDKManager() { SetMediatorName(kSingletonName); }

SDKManager::~SDKManager() = default;

// The returned pointer stays valid while the manager lives: when m_SDKList grows, only the owning
// pointers move, not the plug-ins. The manager is set here, ahead of the plug-in's OnInit, so that
// OnInit can already report back to it.
template <class Plugin> Plugin* SDKManager::Install() {
    auto plugin = std::make_unique<Plugin>();
    Plugin* raw = plugin.get();
    raw->SetManager(this);
    m_SDKList.push_back(std::move(plugin));
    return raw;
}

void SDKManager::OnInit() {
    if (m_isInitialized) return;
    // Set before the work starts, so that a nested OnInit call during set-up returns at once
    // instead of installing a second set.
    m_isInitialized = true;
    const IDConfig& config = Config::ID();

    // The log capture comes first in the list, so it is also the first to be initialised.
    m_ProxyDebugLog = Install<DebugLogSDK>();
    if (g_simulatedServices) {
        m_ProxyAD = Install<ADSimulatorSDK>();
        m_ProxyGameCenter = Install<SimulatorGameCenter>();
    } else {
        m_ProxyAD = Install<IronSourceSDK>();
        m_ProxyGameCenter = Install<AndroidGameCenter>();
    }
    // With the toggle off, m_ProxyPush stays null and both NotificationMessage calls do nothing.
    if (config.GetToggle("Push")) m_ProxyPush = Install<AndroidPush>();
    // A missing key and an empty key are treated alike: no analytics plug-in is installed, and the
    // Send calls loop over an empty list.
    if (const auto key = config.GetValue("AppsFlyerKey"); key && !key->empty())
        m_AnalyticList.push_back(Install<AppsFlyerAnalyticsSDK>());
    m_ProxyAR = Install<AppRecommendSDK>();

    // Initialisation is a separate pass after all installs, so a plug-in that calls the manager
    // from its OnInit finds the other families in place.
    for (auto& plugin : m_SDKList) plugin->OnInit();
    // After the set-up, so that the log capture keeps the line.
    if (g_simulatedServices) engine::Log::Info("SDKManager: simulated advertising and game services");
}

void SDKManager::OnPause() {
    for (auto& plugin : m_SDKList) plugin->OnPause();
}

void SDKManager::OnResume() {
    for (auto& plugin : m_SDKList) plugin->OnResume();
}

// Plug-ins are told to stop but remain in the list, and the service pointers stay set, so later
// calls are still forwarded.
void SDKManager::OnDestroy() {
    for (auto& plugin : m_SDKList) plugin->OnDestroy();
}

void SDKManager::OnUpdate() {
    for (auto& plugin : m_SDKList) plugin->OnUpdate();
}

// --- log capture ---

std::string SDKManager::GetLogFileFullPath() { return m_ProxyDebugLog ? m_ProxyDebugLog->GetLogFileFullPath() : ""; }

std::string SDKManager::GetRunTimeLogText() { return m_ProxyDebugLog ? m_ProxyDebugLog->GetRunTimeLogText() : ""; }

// --- advertising ---

// The player of this game sees no banners.
void SDKManager::ShowBanner() {}

void SDKManager::HideBanner() {
    if (m_ProxyAD) m_ProxyAD->HideBanner();
}

// Nor interstitials.
void SDKManager::ShowInterstitial(InterstitialCallback callback) {
    if (callback) callback(InterstitialResult::UNAVAILABLE);
}

void SDKManager::ShowRewardedVideo(RewardedVideoCallback callback) {
    // The tests run left to right, so the network is asked about only when a video is available.
    // The callback is moved only on the branch that returns; below it is still intact for the
    // UNAVAILABLE answer.
    if (m_ProxyAD && m_ProxyAD->IsRewardedVideoAvailable() && NuvelUtil::Instance().IsNetworkReachability()) {
        m_ProxyAD->ShowRewardedVideo(std::move(callback));
        return;
    }
    if (callback) callback(RewardedVideoResult::UNAVAILABLE);
}

bool SDKManager::IsDisplayingAD() { return m_ProxyAD && m_ProxyAD->IsDisplayingAD(); }

bool SDKManager::IsBannerAvailable() { return m_ProxyAD && m_ProxyAD->IsBannerAvailable(); }

bool SDKManager::IsRewardedVideoAvailable() { return m_ProxyAD && m_ProxyAD->IsRewardedVideoAvailable(); }

bool SDKManager::IsInterstitialAvailable() { return m_ProxyAD && m_ProxyAD->IsInterstitialAvailable(); }

void SDKManager::ValidateIntegration() {
    if (m_ProxyAD) m_ProxyAD->ValidateIntegration();
}

// --- game services ---

void SDKManager::Login(LoginCallback callback) {
    if (!m_ProxyGameCenter) return;
    // The wrapper means that the plug-in gets a callable object even if the caller passed none;
    // the test for an empty callback happens inside it.
    m_ProxyGameCenter->Login([callback = std::move(callback)](bool success, const std::string& message) {
        if (callback) callback(success, message);
    });
}

bool SDKManager::IsAuthenticated() { return m_ProxyGameCenter && m_ProxyGameCenter->IsAuthenticated(); }

void SDKManager::ShowLeaderboard() {
    if (m_ProxyGameCenter) m_ProxyGameCenter->ShowLeaderboard();
}

void SDKManager::ShowAchievements() {
    if (m_ProxyGameCenter) m_ProxyGameCenter->ShowAchievements();
}

void SDKManager::RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback) {
    if (m_ProxyGameCenter) m_ProxyGameCenter->RecordRank(key, value, std::move(callback));
}

void SDKManager::RecordAchievement(const std::string& key, double value, SuccessCallback callback) {
    if (m_ProxyGameCenter) m_ProxyGameCenter->RecordAchievement(key, value, std::move(callback));
}

void SDKManager::FiveStars() {
    if (m_ProxyGameCenter) m_ProxyGameCenter->FiveStars();
}

// --- analytics ---

void SDKManager::SendLaunchEvent() {
    for (IAnalytics* analytics : m_AnalyticList) analytics->SendLaunchEvent();
}

void SDKManager::SendTerminateEvent() {
    for (IAnalytics* analytics : m_AnalyticList) analytics->SendTerminateEvent();
}

void SDKManager::SendEvent(const std::string& eventName, const EventParams& param) {
    for (IAnalytics* analytics : m_AnalyticList) analytics->SendEvent(eventName, param);
}

// --- local notifications ---

void SDKManager::NotificationMessage(const std::string& message, const engine::DateTime& newDate, bool isRepeatDay) {
    if (m_ProxyPush) m_ProxyPush->NotificationMessage(message, newDate, isRepeatDay);
}

void SDKManager::NotificationMessage(const std::string& title, const std::string& message,
                                     const engine::DateTime& pushTime) {
    if (m_ProxyPush) m_ProxyPush->NotificationMessage(title, message, pushTime);
}

// --- cross promotion ---

// The cross-promotion plug-in prepares its content, but this game never opens its view.
void SDKManager::ShowRecommend(RecommendCallback /*callback*/) {}

}  // namespace nuvel::sdk
