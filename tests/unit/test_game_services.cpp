// Game services, review and reminders: play time counted before sign-in and recorded at the first frame
// after it, the review prompt that needs a sign-in first, leaderboard records, and the reminders made
// from the configuration, with the malformed ones skipped.
#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "framework/util/nuvel_util.h"
#include "platform/world.h"
#include "services/plugins/android_five_star.h"
#include "services/plugins/android_game_center.h"
#include "services/plugins/android_push.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace nuvel::sdk;
using Strings = std::vector<std::string>;

class GameCenter : public ServicesTest {
protected:
    void Start(const std::string& gameTimeBoard) {
        auto config = AnalyticsConfig();
        config.kv.push_back({"GameTime", gameTimeBoard});
        config.kv.push_back({"HighScore", "BestScoreBoard"});
        manager_ = &StartManager(config);
        center_ = Plugin<AndroidGameCenter>(*manager_);
        ASSERT_NE(center_, nullptr);
        engine::EventLog::Clear();
    }
    // Frames of a quarter second (exact in binary, so the sums are too), forwarded like the scene root.
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine::Time::Advance(0.25);
            manager_->OnUpdate();
        }
    }

    SDKManager* manager_ = nullptr;
    AndroidGameCenter* center_ = nullptr;
};

TEST_F(GameCenter, TheFirstThresholdIs61SecondsAndLaterOnesAreDrawnFrom30To60) {
    AndroidGameCenter fresh;
    EXPECT_EQ(fresh.Threshold(), 61);
    for (int i = 0; i < 200; ++i) {
        fresh.RandomTimeThresdhold();
        EXPECT_GE(fresh.Threshold(), 30);
        EXPECT_LE(fresh.Threshold(), 60);
        EXPECT_EQ(fresh.Threshold(), std::floor(fresh.Threshold()));
    }
}

TEST_F(GameCenter, PlayTimeBeforeSignInIsAddedAsWholeSecondsAtTheFirstFrameAfterIt) {
    Start("PlayTimeBoard");
    Play(301);  // 75.25 s, beyond any threshold
    EXPECT_EQ(center_->total_time(), 0);
    EXPECT_DOUBLE_EQ(center_->PendingTime(), 75.25);
    EXPECT_TRUE(Take("leaderboard").empty());

    manager_->Login();
    Play(1);
    EXPECT_EQ(center_->total_time(), 75);
    EXPECT_DOUBLE_EQ(center_->PendingTime(), 0.5) << "only the fraction carries over";
    const auto scores = Take("leaderboard");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0], (Json{{"leaderboard", "PlayTimeBoard"}, {"score", 75}}));
    EXPECT_EQ(nuvel::NuvelUtil::Instance().GetItem(GameCenterBase::kTotalTimeKey, 0.0), 75.0);

    // The next recording waits for the next threshold and adds to the total.
    const double threshold = center_->Threshold();
    Play(static_cast<int>(threshold * 4));
    EXPECT_EQ(center_->total_time(), 75 + threshold);
    EXPECT_EQ(Take("leaderboard").back()["score"], 75 + static_cast<int>(threshold));
}

TEST_F(GameCenter, WithoutAPlayTimeBoardTimeIsStoredButNeverRecorded) {
    Start("");
    manager_->Login();
    Play(250);
    EXPECT_GT(center_->total_time(), 0);
    EXPECT_TRUE(Take("leaderboard").empty());
}

TEST_F(GameCenter, FiveStarsBeforeSignInLogsAnErrorAndShowsNothing) {
    engine::World world;
    Start("PlayTimeBoard");
    manager_->FiveStars();
    ASSERT_FALSE(log_.errors.empty());
    EXPECT_NE(log_.errors.back().find("FiveStars"), std::string::npos) << log_.errors.back();
    EXPECT_FALSE(engine::ReviewPrompt::Instance().Prompt().visible);
    EXPECT_EQ(world.Find(AndroidGameCenter::kReviewObjectName), nullptr);
}

TEST_F(GameCenter, AfterSignInFiveStarsAsksForAReviewAndLogsTheAnswer) {
    engine::World world;
    Start("PlayTimeBoard");
    manager_->Login();
    ASSERT_NE(world.Find(AndroidGameCenter::kReviewObjectName), nullptr);
    ASSERT_NE(AndroidFiveStar::Instance, nullptr);
    manager_->Login();
    EXPECT_EQ(world.roots().size(), 1u) << "one review object, however many sign-ins";

    manager_->FiveStars();
    EXPECT_TRUE(engine::ReviewPrompt::Instance().Prompt().visible);
    EXPECT_FALSE(world.Busy()) << "a settling world does not wait for the player";
    Strings lines;
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) { lines.push_back(m.text); });
    engine::ReviewPrompt::Instance().Choose(false);
    world.Step(1.0 / 60);
    engine::Log::Unsubscribe(token);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AndroidFiveStar: review flow finished (later)"), lines.end());
}

TEST_F(GameCenter, RecordsNeedASignInAndReportTheirOutcome) {
    Start("PlayTimeBoard");
    int calls = 0;
    manager_->RecordRank("BestScoreBoard", 300, [&](bool) { ++calls; });
    manager_->RecordAchievement("FirstClear", 100, [&](bool) { ++calls; });
    EXPECT_EQ(calls, 0);
    manager_->Login();
    std::vector<bool> outcomes;
    manager_->RecordRank("BestScoreBoard", 300, [&](bool ok) { outcomes.push_back(ok); });
    manager_->RecordRank("", 300, [&](bool ok) { outcomes.push_back(ok); });
    manager_->RecordAchievement("FirstClear", 100, [&](bool ok) { outcomes.push_back(ok); });
    manager_->RecordAchievement("HalfWay", 50, [&](bool ok) { outcomes.push_back(ok); });
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(engine::GameServices::Instance().IsAchievementUnlocked("FirstClear"));
    EXPECT_FALSE(engine::GameServices::Instance().IsAchievementUnlocked("HalfWay"));
    EXPECT_EQ(engine::GameServices::Instance().BestScore("BestScoreBoard"), 300);
}

TEST_F(GameCenter, TheLeaderboardScreenIsTheBestScoreBoardAndNeedsASignIn) {
    Start("PlayTimeBoard");
    manager_->ShowLeaderboard();
    EXPECT_FALSE(engine::GameServices::Instance().LeaderboardScreen().visible);
    manager_->Login();
    manager_->ShowLeaderboard();
    EXPECT_TRUE(engine::GameServices::Instance().LeaderboardScreen().visible);
    EXPECT_EQ(engine::GameServices::Instance().LeaderboardScreen().leaderboardId, "BestScoreBoard");
}

// --- reminders ---

nuvel::NotificationInfo Reminder(bool needPush, Strings titles, Strings messages, std::string time) {
    nuvel::NotificationInfo info;
    info.needPush = needPush;
    info.title = std::move(titles);
    info.message = std::move(messages);
    info.pushTime = std::move(time);
    return info;
}

using Reminders = ServicesTest;

TEST_F(Reminders, WellFormedRecordsAreScheduledForTomorrowAndTheOthersSkippedWithALogLine) {
    auto config = AnalyticsConfig();
    config.toggle.push_back({"Push", true});
    config.android_push = {
        Reminder(true, {"Morning", "Hello"}, {"Your board waits", "A new day"}, "9:30"),
        Reminder(false, {"Off"}, {"Not asked for"}, "10:00"),
        Reminder(true, {"Bad time"}, {"x"}, "half past nine"),
        Reminder(true, {}, {}, "11:00"),
        Reminder(true, {"One", "Two"}, {"Only one"}, "12:00"),
        Reminder(true, {"Evening"}, {"Play a round"}, "8:15 PM"),
    };
    // Yesterday's reminders are gone at every launch.
    engine::LocalNotifications::Instance().RegisterChannel("old", "Old", "");
    engine::LocalNotifications::Instance().Schedule(99, "old", "Stale", "Stale", kToday);
    StartManager(config);

    const auto scheduled = engine::LocalNotifications::Instance().ScheduledList();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].fireAt, engine::Clock::Make(2025, 3, 10, 9, 30));
    EXPECT_TRUE((scheduled[0].title == "Morning" && scheduled[0].text == "Your board waits") ||
                (scheduled[0].title == "Hello" && scheduled[0].text == "A new day"))
        << scheduled[0].title << " / " << scheduled[0].text;
    EXPECT_EQ(scheduled[1].fireAt, engine::Clock::Make(2025, 3, 10, 20, 15));
    EXPECT_EQ(scheduled[1].title, "Evening");
    for (const auto& reminder : scheduled) EXPECT_EQ(reminder.channelId, "channel_id");
    EXPECT_EQ(log_.warnings.size(), 3u);

    bool channel = false;
    for (const auto& c : engine::LocalNotifications::Instance().Channels())
        if (c.id == "channel_id") {
            channel = true;
            EXPECT_EQ(c.name, "Notification");
            EXPECT_EQ(c.description, "Generic notifications");
            EXPECT_EQ(c.importance, engine::NotificationImportance::High);
        }
    EXPECT_TRUE(channel);
}

TEST_F(Reminders, TheTextIsPickedAtRandomAndStaysPaired) {
    auto config = AnalyticsConfig();
    config.toggle.push_back({"Push", true});
    config.android_push = {Reminder(true, {"A", "B", "C"}, {"a", "b", "c"}, "18:00")};
    std::set<std::string> titles;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        engine::Random::Seed(seed);
        managers_.clear();
        StartManager(config);
        const auto scheduled = engine::LocalNotifications::Instance().ScheduledList();
        ASSERT_EQ(scheduled.size(), 1u);
        std::string lower = scheduled[0].title;
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
        EXPECT_EQ(scheduled[0].text, lower);
        titles.insert(scheduled[0].title);
    }
    EXPECT_EQ(titles.size(), 3u) << "every text can be picked";
}

TEST(TimeOfDay, ReadsTheTimesARecordMayGive) {
    struct Case {
        const char* text;
        std::optional<std::array<int, 3>> expected;
    };
    const std::vector<Case> cases = {
        {"9:30", std::array{9, 30, 0}},     {"09:30", std::array{9, 30, 0}},  {"23:59:59", std::array{23, 59, 59}},
        {"0:00", std::array{0, 0, 0}},      {"12:00 AM", std::array{0, 0, 0}}, {"12:30 PM", std::array{12, 30, 0}},
        {"8:15 pm", std::array{20, 15, 0}}, {"24:00", std::nullopt},           {"9:60", std::nullopt},
        {"9:5", std::nullopt},              {"9", std::nullopt},               {"", std::nullopt},
        {"13:00 PM", std::nullopt},         {"9:30 tomorrow", std::nullopt},   {"-1:30", std::nullopt},
        {"123:00", std::nullopt},           {"9:30:5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = ParseTimeOfDay(c.text);
        ASSERT_EQ(time.has_value(), c.expected.has_value());
        if (!time) continue;
        EXPECT_EQ(time->hour, (*c.expected)[0]);
        EXPECT_EQ(time->minute, (*c.expected)[1]);
        EXPECT_EQ(time->second, (*c.expected)[2]);
    }
}

}  // namespace
}  // namespace services_test
