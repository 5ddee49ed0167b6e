// A calendar day's result as a player meets it: the loss banner and the result panel with its ring and
// counted percentage, the loss messages in turn, the restart that lays the level out again, the win
// banner and panel, the way back with the stamp, the coins of a date's first win, the month's trophy
// upgraded at its first, fifteenth and last won date, a replayed win that pays and upgrades nothing,
// and the trophy collection. The day is chosen on the month grid and started with its play button; its
// board and tray are then set up the way a saved day would bring them back, so that one placement wins
// (the score one short of the target) or nothing fits (a loss once the bomb's count-down runs out).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "modes/calendar.h"
#include "modes/calendar_day.h"
#include "platform/clock.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "screens/setting.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using Json = nlohmann::ordered_json;

// Every 3 x 3 window holds a block and no line is full: a tray of 3 x 3 pieces fits nowhere.
const std::vector<std::string> kNoRoomForSquares = {
    "0000000000", "0101010101", "0000000000", "0101010101", "0000000000",
    "0101010101", "0000000000", "0101010101", "0000000000", "0101010101",
};
const std::vector<std::string> kEmptyBoard(10, "0000000000");
constexpr const char* kGiftCollect = "Canvas/GetItems/getitemsBG/Collect";
constexpr int kSingle = 1;
constexpr int kSquare = 25;

std::string DateKey(int y, int m, int d) {
    return std::to_string(y) + ":" + std::to_string(m) + ":" + std::to_string(d);
}

// The scene path of an object, as `click` takes it.
std::string PathOf(const GameObject* object) {
    std::string path = object->name();
    for (const engine::Transform* up = object->transform().parent(); up; up = up->parent())
        path = up->gameObject().name() + "/" + path;
    return path;
}

class CalendarResults : public ScenarioWorld {
protected:
    // Today is the 10th of March 2025; a test of whole months starts at the end of the year.
    virtual const char* Today() const { return "2025-03-10T10:00:00"; }
    SessionOptions Options() const override {
        SessionOptions options = ScenarioWorld::Options();
        options.date = Today();
        return options;
    }
    bool StaysOnStartScreen() const override { return true; }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        ASSERT_NE(Calendar::Instance, nullptr);
        // The day's gift greets the first start of a day; it is taken before the calendar is opened.
        if (GameObject* gift = FindUi(kGiftCollect); gift && gift->activeInHierarchy()) {
            ASSERT_NO_FATAL_FAILURE(Click(gift));
        }
        Prefs::SetInt("Coin", 5);
        ASSERT_NO_FATAL_FAILURE(Click(calendar().btn.at(1)));
    }

    Calendar& calendar() { return *Calendar::Instance; }
    GameObject* FindUi(const std::string& path) { return calendar().gameObject().world()->Find(path); }
    Json State() { return Dump()["calendar"]; }
    std::string ScoreKey() const { return "Score" + std::to_string(Calendar::Instance->totalLevel); }

    // A tap where a player would tap the object.
    void Tap(GameObject* object) {
        ASSERT_NE(object, nullptr);
        const auto centre = engine::UiInput::ClickPoint(object);
        ASSERT_TRUE(centre) << PathOf(object) << " is hidden or not interactable";
        const engine::Vector2 at = ScreenToReference(*centre);
        const auto problem = Script("tap " + std::to_string(at.x) + " " + std::to_string(at.y));
        ASSERT_FALSE(problem) << *problem;
    }
    void Click(GameObject* object, bool settle = true) {
        ASSERT_NE(object, nullptr);
        const auto problem = Script("click " + PathOf(object) + (settle ? "\nsettle" : ""));
        ASSERT_FALSE(problem) << *problem;
    }

    // Browses back to the month m of the year shown.
    void ShowMonth(int m) {
        while (calendar().month > m) ASSERT_NO_FATAL_FAILURE(Click(calendar().btnLR.at(0)));
        ASSERT_EQ(calendar().month, m);
    }
    // Marks dates of the shown month won as earlier wins left them: their marks, the month's count and
    // their coins paid; the grid is built again to show them.
    void WinEarlier(const std::vector<int>& days) {
        const int y = calendar().year, m = calendar().month;
        for (int d : days) {
            Prefs::SetInt("CalendarSwitch" + DateKey(y, m, d), 1);
            Prefs::SetInt("Repetition" + DateKey(y, m, d), 1);
        }
        Prefs::SetInt("CalendarBar" + std::to_string(y) + ":" + std::to_string(m), static_cast<int>(days.size()));
        calendar().CalendarGenerate(y, m);
    }
    // Chooses day d on the grid and plays it; the day's target panel has closed again.
    void PlayDay(int d) {
        engine::Transform& grid = calendar()._dateParent->transform();
        ASSERT_LE(d, grid.childCount());
        GameObject* cell = engine::ChildAt(&grid.GetChild(d - 1)->gameObject(), 0);
        ASSERT_NO_FATAL_FAILURE(Tap(cell));
        ASSERT_EQ(calendar().day, d);
        ASSERT_NO_FATAL_FAILURE(Click(calendar().calendarPlay));
        ASSERT_EQ(Dump()["mode"], "Calendar");
    }
    // One single block laid with the score one short of the target wins the day.
    void WinByOnePlacement(bool settle = true) {
        ASSERT_NO_FATAL_FAILURE(SetBoard(kEmptyBoard));
        ASSERT_NO_FATAL_FAILURE(SetTray({kSingle, 0, 0}));
        Prefs::SetInt(ScoreKey(), calendar().targetScore - 1);
        const auto problem = Drag("0", 4, 4);
        ASSERT_FALSE(problem) << *problem;
        if (settle) {
            ASSERT_TRUE(Settle());
        }
    }
    // At score, nothing on hand fits; the bomb's count-down runs out and the day is lost.
    void LoseAt(int score) {
        Prefs::SetInt(ScoreKey(), score);
        ASSERT_NO_FATAL_FAILURE(SetBoard(kNoRoomForSquares));
        ASSERT_NO_FATAL_FAILURE(SetTray({kSquare, kSquare, kSquare}));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(State()["account"]["buttons"], "defeat");
    }
    // Continue on the win's panel: the success animation starts.
    void ContinueAfterWin() {
        ASSERT_EQ(State()["account"]["buttons"], "victory");
        ASSERT_NO_FATAL_FAILURE(Click(calendar().returnCalendar_Success, false));
    }
    // Runs frames until pred holds (at most limit frames); false if it never did.
    template <class Pred>
    bool FramesUntil(Pred pred, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }
    int CountSounds(const std::vector<std::string>& sounds, const std::string& name) {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }
};

// ---- a loss -------------------------------------------------------------------------------------------

TEST_F(CalendarResults, LossAt600ShowsTheBannerThenARingAtThreeQuartersAndSixtyPercentCountedInTenSteps) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(9));
    const int n = calendar().totalLevel;
    Prefs::SetInt(ScoreKey(), 600);
    ASSERT_NO_FATAL_FAILURE(SetBoard(kNoRoomForSquares));
    ASSERT_NO_FATAL_FAILURE(SetTray({kSquare, kSquare, kSquare}));
    TakeEvents();

    ASSERT_TRUE(FramesUntil([&] { return State()["banner"] == "noPlaceLeft"; }, 60 * 30)) << "the loss banner";
    EXPECT_EQ(State()["account"]["shown"], false);
    ASSERT_TRUE(FramesUntil([&] { return State()["account"]["shown"] == true; }, 120));
    EXPECT_EQ(State()["banner"], nullptr) << "the banner goes as the panel comes";
    EXPECT_EQ(State()["account"]["buttons"], "defeat");
    EXPECT_EQ(State()["account"]["win"], false);

    // The percentage steps once every 0.1 s (6 frames) from 6 % to 60 %.
    std::vector<std::string> shown;
    std::vector<int> at;
    for (int frame = 0; frame < 120; ++frame) {
        const Json percentage = State()["account"]["percentage"];
        const std::string text = percentage.is_string() ? percentage.get<std::string>() : "";
        if (shown.empty() || shown.back() != text) {
            shown.push_back(text);
            at.push_back(frame);
        }
        Frames(1);
    }
    std::vector<std::string> expected = {"0%"};
    for (int k = 1; k <= 10; ++k) expected.push_back(std::to_string(6 * k) + "%");
    if (!shown.empty() && shown.front() != "0%") expected.erase(expected.begin());
    EXPECT_EQ(shown, expected);
    for (std::size_t i = 2; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 6) << "step " << i;
    EXPECT_DOUBLE_EQ(State()["account"]["ring"].get<double>(), 0.75);

    ASSERT_TRUE(Settle());
    EXPECT_EQ(State()["isAccount"], true);
    EXPECT_EQ(State()["isSuccess"], false);
    EXPECT_EQ(Prefs::GetInt("First" + std::to_string(n)), 0) << "the day starts from its level next time";
    EXPECT_EQ(Prefs::GetInt("CalendarSwitch" + DateKey(2025, 3, 9)), 0);
    bool failed = false, failedScore = false;
    for (const Json& event : TakeEvents()) {
        if (!event.contains("analytics")) continue;
        failed = failed || event["analytics"] == "DailyFailedNum";
        failedScore = failedScore || (event["analytics"] == "DailyFailedScore" && event["params"].dump().find("600") !=
                                                                                      std::string::npos);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(failedScore);
}

TEST_F(CalendarResults, LossMessagesComeInTurnAndTheRestartLaysTheLevelOutAfresh) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(4));
    const std::vector<std::string> laidOut = BoardRows();
    ASSERT_NE(laidOut, kEmptyBoard) << "the day's level has blocks";
    TakeEvents();
    for (int expected : {0, 1, 2, 0}) {
        SCOPED_TRACE("loss with message " + std::to_string(expected));
        ASSERT_NO_FATAL_FAILURE(LoseAt(100));
        EXPECT_EQ(State()["account"]["lossMessage"], expected);
        EXPECT_EQ(State()["serial"], (expected + 1) % 3);
        ASSERT_NO_FATAL_FAILURE(Click(calendar().defeatRestart));
        EXPECT_EQ(Dump()["mode"], "Calendar");
        EXPECT_EQ(State()["account"]["shown"], false);
        EXPECT_EQ(State()["isAccount"], false);
        EXPECT_EQ(BoardRows(), laidOut) << "the level again, not the stuck board";
        EXPECT_EQ(Prefs::GetInt(ScoreKey()), 0);
    }
    // The first restart passes the interstitial moment; its cool-down lets the others straight through.
    int moments = 0;
    for (const Json& event : TakeEvents())
        moments += event.contains("analytics") && event["analytics"] == "IntDailyFailedRestartNum" ? 1 : 0;
    EXPECT_EQ(moments, 1);
}

TEST_F(CalendarResults, AResultTurnsTheRotationToolOff) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(2));
    // The tool panel as a player who has met it finds it.
    builder().RotaterFade(true);
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(Click(FindUi("Canvas/prop/rotatorbtn")));
    ASSERT_EQ(Dump()["rotator"]["on"], true);
    ASSERT_NO_FATAL_FAILURE(LoseAt(200));
    const Json rotator = Dump()["rotator"];
    EXPECT_EQ(rotator["on"], false);
    EXPECT_EQ(rotator["icons"], Json({false, false, false, false}));
}

TEST_F(CalendarResults, BackAfterALossShowsTheCalendarPageWithTheDayUnwon) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(8));
    ASSERT_NO_FATAL_FAILURE(LoseAt(300));
    ASSERT_NO_FATAL_FAILURE(Click(calendar().returnCalendar));
    EXPECT_EQ(Dump()["mode"], "Start");
    const Json state = State();
    EXPECT_EQ(state["page"], true);
    EXPECT_EQ(state["account"]["shown"], false);
    EXPECT_EQ(BoardRows(), kEmptyBoard);
    const Json cell = state["grid"][7];
    EXPECT_EQ(cell["won"], false);
    EXPECT_EQ(cell["done"], false);
}

// ---- a win --------------------------------------------------------------------------------------------

TEST_F(CalendarResults, AWinShowsItsBannerAndPanelAndASecondResultInTheSamePlayShowsNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(6));
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement(false));
    ASSERT_TRUE(FramesUntil([&] { return State()["banner"] == "challengeSuccess"; }, 120));
    EXPECT_EQ(State()["isSuccess"], true);
    EXPECT_EQ(Prefs::GetInt("CalendarSwitch" + DateKey(2025, 3, 6)), 1);
    EXPECT_EQ(Prefs::GetInt("CalendarBar2025:3"), 1);

    // The game-over step ends the same play a second time (as when the tray is stuck at the win).
    calendar().CalendarFail();
    bool lossBanner = false;
    ASSERT_TRUE(FramesUntil([&] {
        lossBanner = lossBanner || State()["banner"] == "noPlaceLeft";
        return !Dump()["busy"].get<bool>();
    }, 60 * 30));
    EXPECT_FALSE(lossBanner);
    int wins = 0, losses = 0;
    for (const Json& event : TakeEvents()) {
        if (!event.contains("analytics")) continue;
        wins += event["analytics"] == "DailyWinNum" ? 1 : 0;
        losses += event["analytics"] == "DailyFailedNum" ? 1 : 0;
    }
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 1) << "the second result is counted, and shows nothing";
    const Json state = State();
    EXPECT_EQ(state["isSuccess"], true);
    EXPECT_EQ(state["account"]["buttons"], "victory");
    EXPECT_EQ(state["account"]["win"], true);
    EXPECT_EQ(state["account"]["percentage"], nullptr);
    EXPECT_EQ(state["account"]["ring"], 1.0);
    EXPECT_EQ(state["account"]["winMessage"], "You complete the daily challenge for March 6!");
    EXPECT_EQ(state["serial"], 0) << "no loss message was taken";
    EXPECT_EQ(Prefs::GetInt("First" + std::to_string(calendar().totalLevel)), 1) << "the won board is kept";
    EXPECT_EQ(Prefs::GetInt("CalendarBar2025:3"), 1) << "one win counts once";
}

TEST_F(CalendarResults, TheCoinCounterCountsEachArrivingCoinWhileTheTotalRoseByTwoOrThree) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(7));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
    ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
    TakeEvents();
    const int before = 5;
    std::vector<std::string> counts;
    bool stampSeen = false;
    for (int frame = 0; frame < 60 * 6; ++frame) {
        const Json success = State()["success"];
        stampSeen = stampSeen || success["stamp"] == true;
        if (success["counter"].is_string() && (counts.empty() || counts.back() != success["counter"]))
            counts.push_back(success["counter"].get<std::string>());
        Frames(1);
    }
    const int paid = Prefs::GetInt("Coin") - before;
    ASSERT_TRUE(paid == 2 || paid == 3) << paid;
    std::vector<std::string> expected;
    for (int k = 0; k <= paid; ++k) expected.push_back(std::to_string(before + k));
    EXPECT_EQ(counts, expected);
    EXPECT_TRUE(stampSeen);
    EXPECT_EQ(CountSounds(TakeSounds(), "calendar_coin"), paid);
    const Json state = State();
    EXPECT_EQ(state["success"]["shown"], false);
    EXPECT_EQ(state["grid"][6]["done"], true) << "the stamp has landed on the 7th";
    EXPECT_EQ(state["isPlay"], true);
}

TEST_F(CalendarResults, AWinPaysThePlayedDateEvenWhenTheSelectionMovesToAnotherDay) {
    // Today is the 10th: after the 5th is won the selection moves to the 10th before the coins are
    // paid. The coins belong to the 5th alone.
    ASSERT_NO_FATAL_FAILURE(PlayDay(5));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
    ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calendar().day, 10);
    EXPECT_EQ(Prefs::GetInt("Repetition" + DateKey(2025, 3, 5)), 1);
    EXPECT_FALSE(Prefs::HasKey("Repetition" + DateKey(2025, 3, 10))) << "the 10th has not been won";
    const int afterFirst = Prefs::GetInt("Coin");
    EXPECT_GE(afterFirst, 7);

    // The 10th's own first win pays it; winning the 5th again pays nothing.
    ASSERT_NO_FATAL_FAILURE(PlayDay(10));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
    ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
    ASSERT_TRUE(Settle());
    const int afterSecond = Prefs::GetInt("Coin");
    EXPECT_TRUE(afterSecond - afterFirst == 2 || afterSecond - afterFirst == 3) << afterSecond - afterFirst;
    EXPECT_EQ(Prefs::GetInt("Repetition" + DateKey(2025, 3, 10)), 1);

    ASSERT_NO_FATAL_FAILURE(PlayDay(5));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
    ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("Coin"), afterSecond);
}

TEST_F(CalendarResults, AReplayedWinShowsBannerPanelAndStampButPaysAndUpgradesNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayDay(3));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
    ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(State()["trophyShown"], "copper");
    const int coins = Prefs::GetInt("Coin");

    ASSERT_NO_FATAL_FAILURE(PlayDay(3));
    ASSERT_NO_FATAL_FAILURE(WinByOnePlacement(false));
    EXPECT_TRUE(FramesUntil([&] { return State()["banner"] == "challengeSuccess"; }, 120));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(State()["account"]["buttons"], "victory");
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(calendar().returnCalendar_Success, false));
    EXPECT_EQ(State()["isPlay"], false) << "the play button rests while the stamp flies";
    EXPECT_TRUE(FramesUntil([&] { return State()["success"]["stamp"] == true; }, 60));
    bool effect = false;
    EXPECT_TRUE(FramesUntil([&] {
        effect = effect || State()["effect"] == true;
        return !Dump()["busy"].get<bool>();
    }, 60 * 10));
    EXPECT_FALSE(effect) << "no trophy upgrade";
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(CountSounds(sounds, "calendar_coin"), 0);
    EXPECT_EQ(CountSounds(sounds, "box_UP"), 0);
    EXPECT_EQ(Prefs::GetInt("Coin"), coins);
    EXPECT_EQ(Prefs::GetInt("CalendarBar2025:3"), 1);
    const Json state = State();
    EXPECT_EQ(state["success"]["shown"], false);
    EXPECT_EQ(state["markers"], 1);
    EXPECT_EQ(state["isPlay"], true);

    // The play button works again.
    ASSERT_NO_FATAL_FAILURE(PlayDay(2));
}

// ---- the month's trophy -------------------------------------------------------------------------------

class CalendarTrophies : public CalendarResults {
protected:
    const char* Today() const override { return "2025-12-31T10:00:00"; }
};

struct TrophyCase {
    int month;
    int wonBefore;            // dates won earlier, from the 1st up
    const char* tierBefore;   // the trophy shown before the win
    const char* upgrade;      // the tier the win plays, or "" for none (the glint only)
    int markers;              // tier markers reached after the win
};

TEST_F(CalendarTrophies, TheFirstFifteenthAndLastWonDateUpgradeTheMonthsTrophy) {
    // Months are taken from December backwards, one case each.
    const TrophyCase cases[] = {
        {12, 0, "none", "copper", 1},   // the first won date
        {11, 14, "copper", "silver", 2},  // the 15th
        {10, 15, "silver", "", 2},        // the 16th: the glint only
        {9, 29, "silver", "gold", 3},     // the last of 30
        {8, 29, "silver", "", 2},         // the 30th of 31 is not the last
        {7, 30, "silver", "gold", 3},     // a month of 31 days needs all 31
        {2, 27, "silver", "gold", 3},     // February 2025 has 28 days
        {1, 14, "copper", "silver", 2},   // silver at 15, also in January
    };
    for (const TrophyCase& c : cases) {
        SCOPED_TRACE("month " + std::to_string(c.month) + " with " + std::to_string(c.wonBefore) + " won");
        ASSERT_NO_FATAL_FAILURE(ShowMonth(c.month));
        std::vector<int> won;
        for (int d = 1; d <= c.wonBefore; ++d) won.push_back(d);
        ASSERT_NO_FATAL_FAILURE(WinEarlier(won));
        EXPECT_EQ(State()["trophyShown"], c.tierBefore);
        ASSERT_NO_FATAL_FAILURE(PlayDay(c.wonBefore + 1));
        ASSERT_NO_FATAL_FAILURE(WinByOnePlacement());
        ASSERT_NO_FATAL_FAILURE(ContinueAfterWin());
        TakeEvents();
        bool effect = false;
        EXPECT_TRUE(FramesUntil([&] {
            effect = effect || State()["effect"] == true;
            return !Dump()["busy"].get<bool>();
        }, 60 * 10));
        const int upgrades = CountSounds(TakeSounds(), "box_UP");
        const Json state = State();
        EXPECT_EQ(state["monthWon"], c.wonBefore + 1);
        EXPECT_EQ(state["trophyShown"], *c.upgrade ? c.upgrade : c.tierBefore);
        EXPECT_EQ(state["trophy"], *c.upgrade ? c.upgrade : c.tierBefore) << "the keys agree with the picture";
        EXPECT_EQ(state["markers"], c.markers);
        EXPECT_EQ(effect, *c.upgrade != 0);
        EXPECT_EQ(upgrades, *c.upgrade ? 1 : 0);
        EXPECT_EQ(state["isPlay"], true);
        EXPECT_EQ(calendar().month, c.month) << "the grid still shows the month";
    }
}

TEST_F(CalendarTrophies, TheCollectionShowsEachMonthsTierOfTheShownYear) {
    // Won dates per month: gold takes all the month's days, silver 15, copper 1.
    const std::pair<int, const char*> months[] = {
        {0, "none"}, {28, "gold"}, {15, "silver"}, {14, "copper"}, {1, "copper"}, {30, "gold"},
        {30, "silver"}, {0, "none"}, {29, "silver"}, {31, "gold"}, {0, "none"}, {31, "gold"},
    };
    std::vector<std::string> expected;
    for (int m = 1; m <= 12; ++m) {
        Prefs::SetInt("CalendarBar2025:" + std::to_string(m), months[m - 1].first);
        expected.push_back(months[m - 1].second);
    }
    ASSERT_NO_FATAL_FAILURE(Click(calendar().collectBtn));
    Json state = State();
    EXPECT_EQ(state["collection"]["shown"], true);
    EXPECT_EQ(state["collection"]["months"], Json(expected));

    // A year without wins shows the sketches again.
    ASSERT_NO_FATAL_FAILURE(Click(calendar().collectReturnBtn));
    EXPECT_EQ(State()["collection"]["shown"], false);
    for (int m = 1; m <= 12; ++m) Prefs::DeleteKey("CalendarBar2025:" + std::to_string(m));
    ASSERT_NO_FATAL_FAILURE(Click(calendar().collectBtn));
    EXPECT_EQ(State()["collection"]["months"], Json(std::vector<std::string>(12, "none")));
}

}  // namespace
}  // namespace brevora::scenario
