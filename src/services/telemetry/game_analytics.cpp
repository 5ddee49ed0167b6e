/*
 * Turns a record item and a text into one event, refusing items without a name.
 */
#include "services/telemetry/game_analytics.h"

#include "platform/log.h"
#include "platform/prefs.h"
#include "services/manager/sdk_manager.h"

GameAnalytics& GameAnalytics::Instance() {
    static GameAnalytics _instance;
    return _instance;
}

void GameAnalytics::SendAnalyticsString(RecordItem recordItem, const std::string& recordValue) {
    const std::string_view name = RecordItemName(recordItem);
    if (name.empty()) {
        engine::Log::Error("GameAnalytics: record item " + std::to_string(static_cast<int>(recordItem)) +
                           " has no name; not sent");
        return;
    }
    eventDict.clear();
    // With uuid "ab12" and the text "7" the value is "ab12_7"; without a uuid it is "_7", so the
    // separator is always there.
    eventDict[kValueKey] = engine::Prefs::GetString(kUuidPreference, "") + "_" + recordValue;
    nuvel::sdk::SDKManager& manager = manager_ ? *manager_ : nuvel::sdk::SDKManager::Instance();
    manager.SendEvent(std::string(name), eventDict);
}
