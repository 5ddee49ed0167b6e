/*
 * Loads a list of promoted games in the background and opens a view for one of them on request.
 * Awake works out the server address and starts Loading, which fetches the list, fills the picture
 * cache and sets isLoaded. ShowRecommand reads that state: a request that comes too early is
 * remembered and replayed when loading ends. The view reports back through RecommendCallback,
 * which updates the isShow and isClick flags that decide what the next ShowRecommand does.
 */
#include "services/online/app_recommend.h"

#include <cctype>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/util/config.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "services/online/recommend_util.h"
#include "services/online/ui_recommend.h"

namespace Recommend {
namespace {

void Info(const std::string& text) { engine::Log::Info("AppRecommend: " + text); }
void Warn(const std::string& text) { engine::Log::Warning("AppRecommend: " + text); }

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Slashes and colons are refused, so a server with a port or a path has to be configured as a
// whole http(s) address. 253 is the longest a DNS name can be.
bool IsHostName(const std::string& host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

// A value from the server in a log line: printable and short.
std::string Printable(const std::string& text) {
    std::string shown = text.substr(0, 80);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) c = '?';
    }
    return "\"" + shown + (text.size() > shown.size() ? "...\"" : "\"");
}

// The picture name for the screen: bg lists the IPad, IPhoneSE and IPhoneX pictures.
std::size_t PictureSlot(DeviceModel model) {
    switch (model) {
        case DeviceModel::IPhoneSE: return 1;
        case DeviceModel::IPhoneX: return 2;
        case DeviceModel::IPad: return 0;
    }
    return 1;
}

}  // namespace

std::optional<std::string> AppRecommend::BaseAddress(const std::string& server) {
    std::string base;
    if (StartsWithNoCase(server, "http://") || StartsWithNoCase(server, "https://")) {
        if (server.find("://") + 3 >= server.size()) return std::nullopt;
        for (const char c : server) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte <= 0x20 || byte == 0x7f) return std::nullopt;
        }
        base = server;
    } else {
        if (!IsHostName(server)) return std::nullopt;
        base = "https://" + server;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::filesystem::path AppRecommend::CacheFolder() { return engine::Files::DataFolder() / kCacheFolder; }

void AppRecommend::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "appKey", appKey);
}

void AppRecommend::Awake() {
    Instance = this;
    isLoaded = false;
    // This game has one scene: the component lives as long as the run.
    uiRecommend = gameObject().GetComponentInChildren<UIRecommend>(true);
    if (!uiRecommend) Warn("no view among the children; nothing can be shown");
    // The count starts over whenever the component awakes, so the read on the next line yields 0.
    engine::Prefs::SetInt("RecommendTimes", 0);
    showTimes = engine::Prefs::GetInt("RecommendTimes", 0);
    platform = Platform::android;

    const nuvel::IDConfig& config = nuvel::Config::ID();
    // A key set on the component wins; the configuration only fills in an empty one.
    if (appKey.empty()) appKey = config.GetValue(kAppKeyKey).value_or("");
    const std::string server = config.GetValue(kServerKey).value_or("");
    const std::optional<std::string> base = BaseAddress(server);
    // Without an address no loading starts, so isLoaded stays false and ShowRecommand never opens
    // the view.
    if (!base) {
        if (server.empty()) Info("no referral server configured (" + std::string(kServerKey) + "); nothing to promote");
        else Warn("the configured referral server is not a host name or an http(s) address; nothing to promote");
        return;
    }
    base_ = *base;
    // Pictures whose writing a kill cut short left only their temporary files.
    std::error_code error;
    // With the error code, a folder that does not exist yet gives false instead of an exception.
    if (std::filesystem::is_directory(CacheFolder(), error)) engine::Files::RemoveStaleTemporaries(CacheFolder());
    StartLoading();
}

void AppRecommend::OnDestroy() {
    // If a newer component has already taken over Instance, the end of the older one must not
    // clear it.
    if (Instance == this) Instance = nullptr;
}

void AppRecommend::StartLoading() {
    const engine::SequenceHandle handle = StartSequence(Loading());
    if (engine::World* world = gameObject().world()) world->sequences().SetBackground(handle);
}

std::string AppRecommend::ListAddress() const {
    return base_ + "/referral/list?appkey=" + engine::Http::Escape(appKey) + "&p=" + engine::Http::Escape(Name(platform)) +
           "&uuid=" + engine::Http::Escape(engine::Device::UniqueIdentifier());
}

engine::Sequence AppRecommend::Fetch(std::string address, std::uint64_t* serial) {
    engine::HttpCallback keepAnswer;
    *serial = inbox_.Expect(keepAnswer);
    // Expect has to come first: it supplies the serial to wait for and the callback that stores
    // the answer under it.
    engine::Http::Get(address, {}, std::move(keepAnswer));
    // The wait uses its own copy because *serial belongs to the caller, which reuses the variable
    // for each fetch.
    const std::uint64_t waitingFor = *serial;
    co_await engine::Until([this, waitingFor] { return inbox_.Arrived(waitingFor); });
}

engine::Sequence AppRecommend::Loading() {
    if (!Util::HasNetwork()) {
        co_await engine::Wait(kNetworkRetrySeconds);
        // Starts a fresh sequence and ends this one, so offline attempts follow one another every
        // 60 seconds without nesting.
        StartLoading();
        co_return;
    }
    std::uint64_t serial = 0;
    co_await Fetch(ListAddress(), &serial);
    const engine::HttpResponse list = inbox_.Take(serial);
    if (!list.ok) {
        Warn("the list could not be fetched (" + list.error + "); nothing to promote in this run");
        co_return;
    }
    // The last argument turns exceptions off; bad input gives a discarded value, which the next
    // line tests.
    const nlohmann::json document = nlohmann::json::parse(list.body, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Warn("the list answer is not JSON; nothing to promote in this run");
        co_return;
    }
    recommendData = document.get<RecommendData>();
    appData = recommendData.data;
    if (recommendData.status != RecommendData::kSuccess || appData.status == 0) {
        Info("nothing to promote: " + Printable(recommendData.msg));
        co_return;
    }
    const DeviceModel device = Util::GetDevice();
    const std::size_t slot = PictureSlot(device);
    // A list shorter than the slot is refused before indexing: slot 2 needs at least three entries
    // in bg.
    if (slot >= appData.bg.size() || appData.bg[slot].empty()) {
        Warn("the list names no picture for this screen; nothing to promote in this run");
        co_return;
    }
    const std::string picture = appData.bg[slot];
    std::error_code error;
    // The error is not looked at here; the directory test that follows decides, and it also
    // accepts a folder that was there before.
    std::filesystem::create_directories(CacheFolder(), error);
    if (!std::filesystem::is_directory(CacheFolder(), error)) {
        Warn("the picture cache " + CacheFolder().string() + " cannot be made; nothing to promote in this run");
        co_return;
    }
    for (const AppConfig& game : appData.config) {
        if (!Util::IsPlainName(game.id)) {
            Warn("skipping a game whose id " + Printable(game.id) + " is not a plain name");
            continue;
        }
        const std::string name = game.id + "_" + Name(device);
        // Both lists grow together and before the download, so one index serves both even when a
        // picture fails. ShowRecommand checks for the file itself.
        fileNames.push_back(name);
        games_.push_back(game);
        const std::filesystem::path file = CacheFolder() / (name + ".jpg");
        if (engine::Files::Exists(file)) continue;
        // The picture name is the same for all games, and only the folder, named by the id,
        // differs. In the cache the id moves into the file name to keep the pictures apart.
        co_await Fetch(appData.url + game.id + "/" + picture, &serial);
        const engine::HttpResponse bytes = inbox_.Take(serial);
        if (!bytes.ok) {
            Warn("the picture of " + game.id + " could not be fetched (" + bytes.error + "); trying again next run");
            // One failed picture does not stop the rest of the list from loading.
            continue;
        }
        // Cached pictures are rebuilt anyway when lost, so one flush fewer is fine.
        if (!engine::Files::WriteAtomic(file, bytes.body, engine::Files::AfterPowerCut::OldOrNewFile))
            Warn("the picture of " + game.id + " could not be cached; trying again next run");
    }
    // Must precede the replay below; otherwise ShowRecommand would answer none again and merely
    // queue the request once more.
    isLoaded = true;
    Info("loaded " + std::to_string(fileNames.size()) + " promoted game(s)");
    if (hasRequest) ShowRecommand(_callback);
}

void AppRecommend::ShowRecommand(Callback callback) {
    // A tap leaves isClick set, so the next request only closes the view and resets the flag. Its
    // callback is not called.
    if (isClick) {
        // The player comes back from the store.
        if (uiRecommend) uiRecommend->CloseRecommend();
        isClick = false;
        return;
    }
    // A request made while the view is open also ends here, without a call to its callback.
    if (isShow || engine::Prefs::GetInt("Recommand", 0) == 0) {
        // The very first request on an installation only arms the promotion.
        engine::Prefs::SetInt("Recommand", 1);
        return;
    }
    _callback = callback;
    if (!isLoaded) {
        // The caller hears none at once, yet the request stays pending: when loading succeeds, the
        // view opens with this same callback, which can then be called again.
        if (callback) callback(RecommendResult::none);
        hasRequest = true;
        return;
    }
    if (fileNames.empty() || !uiRecommend) {
        Info("nothing to show");
        if (callback) callback(RecommendResult::none);
        hasRequest = false;
        return;
    }
    const std::size_t index = Util::RecommendIndex(showTimes, fileNames.size());
    const std::filesystem::path picture = CacheFolder() / (fileNames[index] + ".jpg");
    if (!engine::Files::Exists(picture)) {
        // Its download failed this run; the show is not counted, so the game keeps its five shows.
        Info("the picture of " + games_[index].id + " is not cached; nothing shown");
        if (callback) callback(RecommendResult::none);
        hasRequest = false;
        return;
    }
    recommendIndex = static_cast<std::int32_t>(index);
    // Counted only after the picture has been chosen and found, so the first show picks its index
    // with a count of 0.
    ++showTimes;
    uiRecommend->SetGameName(games_[index].name);
    // The view receives two callbacks: the caller's own, and one that keeps this component's flags
    // and statistics up to date.
    uiRecommend->Init(picture.string(), games_[index].click_url, callback,
                      [this](RecommendResult result) { RecommendCallback(result); });
    isShow = true;
    hasRequest = false;
}

void AppRecommend::RecommendCallback(RecommendResult result) {
    switch (result) {
        case RecommendResult::click:
            // isShow stays set after a tap; it is cleared only when the view reports close.
            isClick = true;
            showTimes = Util::ShowTimesAfterClick(showTimes);
            SendStatistics("click");
            break;
        case RecommendResult::close:
            isShow = false;
            if (uiRecommend) uiRecommend->ReleasePicture();
            break;
        case RecommendResult::show:
            SendStatistics("show");
            break;
        case RecommendResult::none:
            break;
    }
}

void AppRecommend::SendStatistics(const char* result) {
    const std::string rkey = appData.config.empty() ? std::string() : appData.config.front().id;
    // The answer handler owns a copy of result and holds no pointer to the component, so it can
    // still run after the component is gone. A failed report is dropped without a retry.
    engine::Http::PostForm(base_ + "/referral/statistics",
                           {{"appkey", appKey},
                            {"rkey", rkey},
                            {"p", Name(platform)},
                            {"uuid", engine::Device::UniqueIdentifier()},
                            {"t", result}},
                           {}, [result = std::string(result)](const engine::HttpResponse& response) {
                               if (response.ok) Info("statistics \"" + result + "\" answered " + std::to_string(response.status));
                           });
}

}  // namespace Recommend
