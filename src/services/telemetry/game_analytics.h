#pragma once
// Sends one play statistic as an analytics event: the item's name with the single parameter "value" =
// the preference "uuid" (empty when unset) + "_" + the caller's text. The event goes through
// SDKManager::SendEvent to every installed analytics plug-in; nothing is stored or retried here.
#include <map>
#include <string>

#include "services/telemetry/record_item.h"

namespace nuvel::sdk {
class SDKManager;
}

class GameAnalytics {
public:
    static constexpr const char* kValueKey = "value";
    static constexpr const char* kUuidPreference = "uuid";

    // The process-wide sender, made on first use; it sends to SDKManager::Instance().
    static GameAnalytics& Instance();

    // A sender of its own that sends to the given manager (tests); null means the process-wide one.
    explicit GameAnalytics(nuvel::sdk::SDKManager* manager = nullptr) : manager_(manager) {}
    GameAnalytics(const GameAnalytics&) = delete;
    GameAnalytics& operator=(const GameAnalytics&) = delete;

    void SendAnalyticsString(RecordItem recordItem, const std::string& recordValue);

private:
    nuvel::sdk::SDKManager* manager_;
    // One map for every event, cleared before each: receivers read it before they return.
    std::map<std::string, std::string> eventDict;
};
