#pragma once
// The one way the game reaches its outside services. SDKManager installs one plug-in per service family
// at set-up, forwards every call to it, and answers itself when the service cannot serve (no network,
// nothing loaded, no plug-in of that family). It also forwards the application's life cycle to every
// plug-in. The process-wide object is created, registered as "SDKManager" and set up on first use of
// Instance(); a manager constructed directly (tests) installs and owns its own plug-ins, and those talk
// back to it alone. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "framework/scene/singleton.h"
#include "services/manager/sdk_base.h"
#include "services/manager/sdk_interfaces.h"

namespace nuvel::sdk {

class SDKManager : public Singleton<SDKManager>,
                   public ILifeCycle,
                   public IDebugLog,
                   public IAD,
                   public IGameCenter,
                   public IAnalytics,
                   public IPush,
                   public IAR {
public:
    static constexpr const char* kSingletonName = "SDKManager";

    SDKManager();
    ~SDKManager() override;
    SDKManager(const SDKManager&) = delete;
    SDKManager& operator=(const SDKManager&) = delete;

    // Development builds: install the simulated advertising and game-services plug-ins instead of the
    // real ones. Read by the set-up, so it is chosen before the first OnInit.
    static void UseSimulatedServices(bool simulated);
    static bool SimulatedServices();

    std::string SingletonName() const override { return kSingletonName; }
    void OnSingletonInit() override { OnInit(); }

    // ILifeCycle. A second OnInit does nothing.
    void OnInit() override;
    void OnPause() override;
    void OnResume() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // IDebugLog
    std::string GetLogFileFullPath() override;
    std::string GetRunTimeLogText() override;

    // IAD
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial(InterstitialCallback callback) override;
    void ShowRewardedVideo(RewardedVideoCallback callback) override;
    bool IsDisplayingAD() override;
    bool IsBannerAvailable() override;
    bool IsRewardedVideoAvailable() override;
    bool IsInterstitialAvailable() override;
    void ValidateIntegration() override;

    // IGameCenter
    void Login(LoginCallback callback = {}) override;
    bool IsAuthenticated() override;
    void ShowLeaderboard() override;
    void ShowAchievements() override;
    void RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback = {}) override;
    void RecordAchievement(const std::string& key, double value, SuccessCallback callback = {}) override;
    void FiveStars() override;

    // IAnalytics
    void SendLaunchEvent() override;
    void SendTerminateEvent() override;
    void SendEvent(const std::string& eventName, const EventParams& param = {}) override;

    // IPush
    void NotificationMessage(const std::string& message, const engine::DateTime& newDate, bool isRepeatDay) override;
    void NotificationMessage(const std::string& title, const std::string& message,
                             const engine::DateTime& pushTime) override;

    // IAR
    void ShowRecommend(RecommendCallback callback) override;

    // What the set-up installed, in order.
    const std::vector<std::unique_ptr<SDKBase>>& Plugins() const { return m_SDKList; }
    bool IsInitialized() const { return m_isInitialized; }
    bool HasPush() const { return m_ProxyPush != nullptr; }
    std::size_t AnalyticsCount() const { return m_AnalyticList.size(); }

private:
    template <class Plugin> Plugin* Install();

    std::vector<std::unique_ptr<SDKBase>> m_SDKList;
    bool m_isInitialized = false;
    IDebugLog* m_ProxyDebugLog = nullptr;
    IAD* m_ProxyAD = nullptr;
    IGameCenter* m_ProxyGameCenter = nullptr;
    std::vector<IAnalytics*> m_AnalyticList;
    IPush* m_ProxyPush = nullptr;
    IAR* m_ProxyAR = nullptr;
};

}  // namespace nuvel::sdk
