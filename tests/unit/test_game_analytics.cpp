// Analytics records: every item's event name, and the "value" parameter built from the preference
// "uuid" and the caller's text, sent through the manager to the attribution service.
#include <sstream>

#include "services/telemetry/game_analytics.h"
#include "services/telemetry/record_item.h"
#include "services_support.h"

namespace services_test {
namespace {

TEST(RecordItems, NamesFollowTheDeclarationOrderAndReadBack) {
    // The items run from 0 to 63. Pinning a few positions as well as the count makes an item
    // inserted or moved in between show up here.
    EXPECT_EQ(kRecordItemCount, 64);
    EXPECT_EQ(RecordItemName(RecordItem::BombAdNum), "BombAdNum");
    EXPECT_EQ(static_cast<int>(RecordItem::TwiceLoginPlayer), 8);
    EXPECT_EQ(RecordItemName(RecordItem::TwiceLoginPlayer), "TwiceLoginPlayer");
    EXPECT_EQ(static_cast<int>(RecordItem::IntChallengeFailedRestartNum), 53);
    EXPECT_EQ(RecordItemName(RecordItem::Eliminate3LinesNum), "Eliminate3LinesNum");
    EXPECT_EQ(RecordItemName(RecordItem::DailyRestartNum), "DailyRestartNum");
    EXPECT_EQ(static_cast<int>(RecordItem::DailyRestartNum), 63);
    // Going from item to name and back also proves the names distinct: if two items shared one,
    // the lookup could return just one of them.
    for (int i = 0; i < kRecordItemCount; ++i) {
        const auto item = static_cast<RecordItem>(i);
        const std::string_view name = RecordItemName(item);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(RecordItemFromName(name), item) << name;
    }
    EXPECT_EQ(RecordItemFromName("gamenum"), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(RecordItemFromName(""), std::nullopt);
    // One past the last item must give an empty name instead of reading beyond the names.
    EXPECT_EQ(RecordItemName(static_cast<RecordItem>(64)), "");
}

class Analytics : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Starting the manager may record events of its own, so the list is cleared afterwards and
        // each test begins with an empty one. The pointer is not deleted here.
        manager_ = &StartManager(AnalyticsConfig());
        engine::EventLog::Clear();
    }
    SDKManager* manager_ = nullptr;
};

TEST_F(Analytics, TheValueIsTheUuidAnUnderscoreAndTheText) {
    struct Case {
        const char* what;
        // No value means the preference is deleted before the send, rather than set to an empty
        // text.
        std::optional<std::string> uuid;
        RecordItem item;
        std::string text;
        std::string event;
        std::string value;
    };
    // The underscore is there even when both sides are empty: no uuid and no text give "_", while
    // "5f0c" with "1 3 5" gives "5f0c_1 3 5".
    const std::vector<Case> cases = {
        {"no uuid, no text", std::nullopt, RecordItem::GameNum, "", "GameNum", "_"},
        {"no uuid, a score", std::nullopt, RecordItem::DailyFailedScore, "1234", "DailyFailedScore", "_1234"},
        {"a uuid, no text", "5f0c", RecordItem::Arrive500Player, "", "Arrive500Player", "5f0c_"},
        {"a uuid and a text", "5f0c", RecordItem::ThreeExitTiming, "1 3 5", "ThreeExitTiming", "5f0c_1 3 5"},
    };
    // One object serves all cases while the preference changes between them, so the uuid has to be
    // read at each send and not kept from construction.
    GameAnalytics analytics(manager_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.uuid) {
            engine::Prefs::SetString("uuid", *c.uuid);
        } else {
            engine::Prefs::DeleteKey("uuid");
        }
        analytics.SendAnalyticsString(c.item, c.text);
        const auto events = Take("analytics");
        ASSERT_EQ(events.size(), 1u);
        // Compares the whole event, so an additional parameter would fail the case as well.
        EXPECT_EQ(events[0], (Json{{"analytics", c.event}, {"params", {{"value", c.value}}}}));
    }
}

TEST_F(Analytics, EventsInARowCarryOnlyTheirOwnValue) {
    GameAnalytics analytics(manager_);
    analytics.SendAnalyticsString(RecordItem::DailyFailedScore, "880");
    analytics.SendAnalyticsString(RecordItem::UseHoldNum, "");
    const auto lines = engine::Files::ReadText(dataFolder() / engine::Attribution::kFileName);
    ASSERT_TRUE(lines);
    std::vector<Json> written;
    std::istringstream in(*lines);
    for (std::string line; std::getline(in, line);) written.push_back(Json::parse(line));
    // Other lines may come before these two, so the test looks at the end of the file. The check
    // must come first, because size() - 2 on a shorter list would wrap around to a huge index.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[written.size() - 2]["params"], (Json{{"value", "_880"}}));
    EXPECT_EQ(written.back()["event"], "UseHoldNum");
    // A bare "_" shows that the "880" of the record before was not carried over.
    EXPECT_EQ(written.back()["params"], (Json{{"value", "_"}}));
}

TEST_F(Analytics, WithoutAnAnalyticsPluginTheRecordIsDroppedSilently) {
    // This configuration holds an ad key and nothing for analytics, so the manager runs without a
    // receiver for the record.
    SDKManager& bare = StartManager(MakeConfig({}, {{"IronSourceAppKey", "ad-key"}}));
    engine::EventLog::Clear();
    GameAnalytics analytics(&bare);
    analytics.SendAnalyticsString(RecordItem::GameNum, "");
    EXPECT_TRUE(Take("analytics").empty());
    // A missing plugin is a normal setup, so the dropped record must not be logged as an error
    // either.
    EXPECT_TRUE(log_.errors.empty());
}

}  // namespace
}  // namespace services_test
