// The attribution plug-in (daily activity, the run count and its play-time events, the toggle that
// passes events on) and the log capture (the file of the run, the recent error texts).
#include <fstream>
#include <thread>

#include "services/plugins/apps_flyer_analytics_sdk.h"
#include "services/plugins/debug_log_sdk.h"
#include "services_support.h"

namespace services_test {
namespace {

using namespace nuvel::sdk;
using Strings = std::vector<std::string>;

// Line ends are stripped, and a file that is missing or cannot be opened gives an empty list
// rather than a failure.
Strings Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    Strings lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines, not parts of them, so a match also shows that the text was written with
// nothing before or after it.
bool Contains(const Strings& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

using Attribution = ServicesTest;

TEST_F(Attribution, DailyActivityIsSentOnTheFirstLaunchOfEachCalendarDay) {
    StartManager(AnalyticsConfig());
    EXPECT_EQ(TakeNames("analytics"), Strings{"DAU"});
    // The day is marked by a preference whose key is the date itself; a later launch finds the
    // mark and sends no DAU.
    EXPECT_EQ(engine::Prefs::GetInt("03/09/2025"), 1);

    // One second before midnight, and below one second after it: the launches are two seconds
    // apart, so the calendar day decides and not the hours passed.
    engine::Clock::Override(engine::Clock::Make(2025, 3, 9, 23, 59, 59));
    StartManager(AnalyticsConfig());
    EXPECT_TRUE(TakeNames("analytics").empty()) << "a second launch the same day";

    engine::Clock::Override(engine::Clock::Make(2025, 3, 10, 0, 0, 1));
    StartManager(AnalyticsConfig());
    EXPECT_EQ(TakeNames("analytics"), Strings{"DAU"});
    EXPECT_TRUE(engine::Prefs::HasKey("03/09/2025")) << "the days played are kept";
}

TEST_F(Attribution, TheFirstThreeRunsReportTheirPlayTimeAtQuitAndTheSecondItsLogin) {
    struct Run {
        Strings atLaunch;
        const char* atQuit;  // null: none
    };
    // The clock stays on one day, so DAU belongs to the first run alone. The fourth run shows that
    // the play-time reports stop after the third.
    const std::vector<Run> runs = {
        {{"DAU"}, "FirstGameTime"},
        {{"TwiceLoginPlayer"}, "SecondGameTime"},
        {{}, "ThirdGameTime"},
        {{}, nullptr},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        engine::World run;  // a run of its own, whose time starts at 0
        // The new World has its own clock and device, so what SetUp fixed on the fixture's World
        // has to be set again here.
        engine::Clock::Override(kToday);
        engine::Device::SetNetworkOverride(true);
        SDKManager& manager = StartManager(AnalyticsConfig());
        EXPECT_EQ(TakeNames("analytics"), runs[i].atLaunch);
        for (int frame = 0; frame < 90; ++frame) engine::Time::Advance(1.0 / 60);
        // 90 frames of 1/60 s make 1.5 s, and this brings the total to 1.504 s, which is reported
        // with two decimals as "1.50s".
        engine::Time::Advance(0.004);
        // This stands for quitting: the play-time event is sent here, so the events are taken
        // afterwards.
        manager.OnDestroy();
        const auto events = Take("analytics");
        if (runs[i].atQuit) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]["analytics"], runs[i].atQuit);
            EXPECT_EQ(events[0]["params"], (Json{{"PlayTime", "1.50s"}}));
        } else {
            EXPECT_TRUE(events.empty());
        }
        // The stored number is that of the coming run: 2 after the first (i = 0) and 5 after the
        // fourth, so it goes on counting when the reports have ended.
        EXPECT_EQ(engine::Prefs::GetInt("startUpTimes"), static_cast<int>(i) + 2);
    }
}

TEST_F(Attribution, EventsGoToTheAnalyticsFileWithTheirParameters) {
    SDKManager& manager = StartManager(AnalyticsConfig());
    manager.SendEvent("GameNum", {{"value", "_"}});
    const Strings lines = Lines(dataFolder() / engine::Attribution::kFileName);
    // The launch's DAU is the first line and GameNum the second, one JSON object to a line. The
    // assertion also guards the lines[1] below.
    ASSERT_EQ(lines.size(), 2u);
    const Json last = Json::parse(lines[1]);
    EXPECT_EQ(last["event"], "GameNum");
    EXPECT_EQ(last["params"], (Json{{"value", "_"}}));
    EXPECT_EQ(last["time"], "2025-03-09T10:00:00");
    EXPECT_TRUE(engine::Attribution::Instance().started());
    EXPECT_EQ(engine::Attribution::Instance().appId(), "com.example.brevora");
}

TEST_F(Attribution, WithTheToggleOffEveryEventIsDroppedItsOwnIncluded) {
    auto config = AnalyticsConfig();
    // Replaces the toggle list instead of adding to it, so no enabled entry of the same name is
    // left. The keys stay configured.
    config.toggle = {{"AppsFlyerAdvanced", false}};
    SDKManager& manager = StartManager(config);
    manager.SendEvent("GameNum", {{"value", "_"}});
    manager.OnDestroy();
    // Covers the launch's DAU and the quit's FirstGameTime as well as the GameNum sent by hand.
    EXPECT_TRUE(Take("analytics").empty());
    EXPECT_FALSE(engine::Files::Exists(dataFolder() / engine::Attribution::kFileName));
    // The run still counts, and the day is still marked as played.
    EXPECT_EQ(engine::Prefs::GetInt("startUpTimes"), 2);
    EXPECT_EQ(engine::Prefs::GetInt("03/09/2025"), 1);
}

TEST_F(Attribution, TheDeveloperKeyIsNeverLogged) {
    std::vector<std::string> lines;
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) { lines.push_back(m.text); });
    auto config = AnalyticsConfig();
    config.kv.push_back({"AppsFlyerKey", "s3cr3t-dev-key"});
    config.kv.push_back({"IronSourceAppKey", "s3cr3t-ad-key"});
    SDKManager& manager = StartManager(config);
    manager.OnPause();
    manager.OnResume();
    manager.OnDestroy();
    // The subscriber writes to the local list by reference, so it has to be removed before that
    // list goes out of scope.
    engine::Log::Unsubscribe(token);
    // Without this, a run that logged nothing would pass the loop below unchecked.
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    manager.OnUpdate();
    for (const std::string& line : Lines(dataFolder() / "OutLog.txt"))
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST(AttributionDates, TheDayKeyIsTheShortDate) {
    // Month first, with both month and day padded to two digits. The same text is the preference
    // key for a day played, so another format would make days already marked look new.
    EXPECT_EQ(ShortDateText(engine::Clock::Make(2025, 3, 9)), "03/09/2025");
    EXPECT_EQ(ShortDateText(engine::Clock::Make(2024, 12, 31)), "12/31/2024");
}

// --- log capture ---

class LogFile : public ServicesTest {
protected:
    DebugLogSDK& DebugLog() { return debugLog_; }

private:
    // A separate instance from the plug-in a manager installs. It can still report what the static
    // Log() received, because the recent texts are shared by the class and not held by one object.
    DebugLogSDK debugLog_;
};

TEST_F(LogFile, TwentyFiveTextsKeepTheLastTwentyOneInOrder) {
    for (int i = 1; i <= 25; ++i) DebugLogSDK::Log("text" + std::to_string(i));
    const Strings recent = DebugLogSDK::RecentLines();
    // The limit is 21, so of 25 texts the four oldest, text1 to text4, have been dropped.
    ASSERT_EQ(recent.size(), 21u);
    EXPECT_EQ(recent.front(), "text5");
    EXPECT_EQ(recent.back(), "text25");
    std::string expected;
    // The separator stands before each text, the first included, so the result begins with "||".
    for (int i = 5; i <= 25; ++i) expected += "||text" + std::to_string(i);
    EXPECT_EQ(DebugLog().GetRunTimeLogText(), expected);
}

TEST_F(LogFile, NoRecentTextGivesTheEmptyTextAndValuesAreJoinedWithCommas) {
    EXPECT_EQ(DebugLog().GetRunTimeLogText(), "");
    DebugLogSDK::Log("A");
    DebugLogSDK::Log("B", 2, 0.5);
    // One call makes one entry however many values it has: the second call adds "||" once and
    // joins its three values with commas.
    EXPECT_EQ(DebugLog().GetRunTimeLogText(), "||A||B, 2, 0.5");
}

TEST_F(LogFile, EveryLineGoesToAFreshFileAndOnlyErrorsAreKeptInMemory) {
    // The temporary stream closes at the end of this statement, so the old line is on disk before
    // the manager starts.
    std::ofstream(dataFolder() / "OutLog.txt") << "last run\n";
    SDKManager& manager = StartManager(AnalyticsConfig());
    // No frame has run yet, so the old content goes at set-up and not with the first write.
    EXPECT_FALSE(Contains(Lines(dataFolder() / "OutLog.txt"), "last run"));
    engine::Log::Info("an info line");
    engine::Log::Warning("a warning line");
    engine::Log::Error("an error line");
    // Errors are in memory as soon as they are logged, before a frame. Comparing the complete list
    // also shows that the start logged no error.
    EXPECT_EQ(DebugLogSDK::RecentLines(), Strings{"an error line"});
    // Lines wait for the frame; the file gets them then.
    manager.OnUpdate();
    manager.OnDestroy();
    const Strings lines = Lines(dataFolder() / "OutLog.txt");
    EXPECT_TRUE(Contains(lines, "an info line"));
    EXPECT_TRUE(Contains(lines, "a warning line"));
    EXPECT_TRUE(Contains(lines, "an error line"));
    // Both lines were found above, so comparing their positions shows that the file keeps the
    // order of logging.
    EXPECT_LT(std::find(lines.begin(), lines.end(), "an info line"), std::find(lines.begin(), lines.end(), "an error line"));
}

TEST_F(LogFile, LinesFromOtherThreadsAreWrittenByTheFrame) {
    SDKManager& manager = StartManager(AnalyticsConfig());
    std::thread worker([] {
        for (int i = 0; i < 200; ++i) engine::Log::Info("worker " + std::to_string(i));
    });
    // Frames run while the worker may still be logging, so adding lines and writing them out can
    // overlap.
    for (int i = 0; i < 50; ++i) manager.OnUpdate();
    worker.join();
    // Lines logged after the last of the 50 frames are still waiting. With the worker joined no
    // more can come, and this frame writes the rest.
    manager.OnUpdate();
    manager.OnDestroy();
    const Strings lines = Lines(dataFolder() / "OutLog.txt");
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(Contains(lines, "worker " + std::to_string(i))) << i;
}

TEST_F(LogFile, AFileThatCannotBeOpenedIsALogLine) {
    // A folder in the file's place, and not an empty one, so it cannot be removed either.
    std::filesystem::create_directory(dataFolder() / "OutLog.txt");
    std::ofstream(dataFolder() / "OutLog.txt" / "keep") << "x";
    SDKManager& manager = StartManager(AnalyticsConfig());
    // Has to stop the test on failure, since back() on an empty list is undefined.
    ASSERT_FALSE(log_.errors.empty());
    EXPECT_NE(log_.errors.back().find("DebugLogSDK: cannot open"), std::string::npos) << log_.errors.back();
    // The run goes on without its file: the frame and the shutdown below must cope with that, and
    // the error still reaches the recent texts.
    engine::Log::Error("still kept in memory");
    manager.OnUpdate();
    manager.OnDestroy();
    EXPECT_EQ(DebugLogSDK::RecentLines().back(), "still kept in memory");
}

TEST_F(LogFile, ALaterRunStartsItsOwnFile) {
    SDKManager& first = StartManager(AnalyticsConfig());
    engine::Log::Info("first run");
    // Puts the line into the file before the second run starts, so its absence at the end comes
    // from the new file and not from a line left unwritten.
    first.OnUpdate();
    first.OnDestroy();
    SDKManager& second = StartManager(AnalyticsConfig());
    engine::Log::Info("second run");
    second.OnUpdate();
    second.OnDestroy();
    const Strings lines = Lines(dataFolder() / "OutLog.txt");
    EXPECT_FALSE(Contains(lines, "first run"));
    EXPECT_TRUE(Contains(lines, "second run"));
}

}  // namespace
}  // namespace services_test
