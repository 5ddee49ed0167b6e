#pragma once
// The cross promotion of the makers' other games. At its creation it fetches the list of promoted games
// from the referral server and keeps one picture per game in the picture cache, the folder "Cahce"
// (spelled so) in the data folder; pictures already there are not fetched again. ShowRecommand opens the
// view with the next game's picture: each game five shows, cycling through the list. Every show and
// every tap is reported to the server's statistics.
//
// The server: the configuration value "ReferralServer", a host name reached over HTTPS, or a whole
// http:// or https:// address used as it is; the list at "/referral/list", the statistics at
// "/referral/statistics". The game's key there: the component's "appKey", else "ReferralAppKey".
//
// Values from the server are checked before use: an id becomes part of a file name only when it is a
// plain name (letters, digits, "-", "_"), otherwise its game is left out of the list with a log line;
// a store address is opened only when it is http, https or market. Query values and form fields are
// escaped. A cached picture is written whole or not at all (a temporary file, then a rename), so a
// download cut short is fetched again at the next run.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"
#include "platform/sequence.h"
#include "services/online/recommend_records.h"
#include "services/online/request_inbox.h"

namespace Recommend {

class UIRecommend;

class AppRecommend : public engine::Behaviour<AppRecommend> {
public:
    static constexpr const char* kTypeName = "AppRecommend";
    using Callback = std::function<void(RecommendResult)>;
    static constexpr const char* kCacheFolder = "Cahce";
    static constexpr const char* kServerKey = "ReferralServer";
    static constexpr const char* kAppKeyKey = "ReferralAppKey";
    static constexpr float kNetworkRetrySeconds = 60;

    // The live component, or null.
    static inline AppRecommend* Instance = nullptr;

    // The server's base address (no trailing slash) for a configuration value, or nothing.
    static std::optional<std::string> BaseAddress(const std::string& server);
    // The picture cache of the current data folder.
    static std::filesystem::path CacheFolder();

    AppRecommend() = default;
    // A copy takes the scene values only.
    AppRecommend(const AppRecommend& other) : engine::Behaviour<AppRecommend>(other), appKey(other.appKey) {}

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    // Shows the next promotion, if it can (name spelled so).
    void ShowRecommand(Callback callback);

    std::string appKey;
    Platform platform = Platform::android;
    RecommendData recommendData;
    AppData appData;
    bool isLoaded = false;
    std::vector<std::string> fileNames;  // cached pictures' base names, in list order
    bool isShow = false;
    bool isClick = false;
    bool hasRequest = false;
    UIRecommend* uiRecommend = nullptr;
    Callback _callback;
    std::int32_t recommendIndex = 0;
    std::int32_t showTimes = 0;

    // The promoted games, in list order, one per entry of fileNames.
    const std::vector<AppConfig>& games() const { return games_; }

private:
    engine::Sequence Loading();
    void StartLoading();
    // GET address; the answer lands in inbox_.
    engine::Sequence Fetch(std::string address, std::uint64_t* serial);
    void RecommendCallback(RecommendResult result);
    void SendStatistics(const char* result);
    std::string ListAddress() const;

    std::string base_;
    std::vector<AppConfig> games_;
    RequestInbox inbox_;
};

}  // namespace Recommend
