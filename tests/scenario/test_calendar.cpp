// The daily calendar as a player meets it: the calendar tab, the month grid with its locked future days,
// browsing from January to the current month, the choice of the day, the level every day plays, playing,
// winning and losing a day, a day resumed after a restart, and the way in from the settlement.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "modes/calendar.h"
#include "modes/level_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "screens/setting.h"
#include "stored_runs.h"

namespace brevora::scenario {
namespace {

using engine::Prefs;

constexpr const char* kPage = "Canvas/StartPanel/CalendarPage";
constexpr const char* kCalendarTab = "Canvas/StartPanel/CalendarTabs/CalendarTab";
constexpr const char* kHomeTab = "Canvas/StartPanel/CalendarTabs/HomeTab";
constexpr const char* kPrevious = "Canvas/StartPanel/CalendarPage/MonthRow/Previous";
constexpr const char* kNext = "Canvas/StartPanel/CalendarPage/MonthRow/Next";
constexpr const char* kPlay = "Canvas/StartPanel/CalendarPage/PlayGroup/calendarPlay";
constexpr const char* kDailyGift = "Canvas/GetItems/getitemsBG/Collect";

std::string DayPath(int d) { return std::string(kPage) + "/_dateParent/Day" + std::to_string(d) + "/Button"; }
std::string Date(int y, int m, int d) { return Calendar::DateKey(y, m, d); }

// The level of day N that a play lays out ("CalendarLevel" + N holds it 0-based).
int AssignedLevel(int n) { return Prefs::GetInt("CalendarLevel" + std::to_string(n)) + 1; }

class CalendarTest : public ScenarioWorld {
protected:
    bool StaysOnStartScreen() const override { return true; }
    // Today, for the tests that need another one; the default is Sunday 9 March 2025.
    virtual std::string Today() const { return ""; }
    SessionOptions Options() const override {
        SessionOptions options = ScenarioWorld::Options();
        if (!Today().empty()) options.date = Today();
        return options;
    }

    nlohmann::ordered_json Calendar() { return Dump()["calendar"]; }
    nlohmann::ordered_json Cell(int d) {
        const nlohmann::ordered_json grid = Calendar()["grid"];
        for (const auto& cell : grid)
            if (cell["day"] == d) return cell;
        return nullptr;
    }
    void Click(const std::string& path) {
        const auto problem = Script("click " + path + "\nsettle");
        ASSERT_FALSE(problem) << path << ": " << *problem;
    }
    // The day's gift greets the first start of a day; it is taken before the calendar is opened.
    void TakeDailyGift() {
        const nlohmann::ordered_json panels = Dump()["panels"];
        if (std::find(panels.begin(), panels.end(), "getitemsBG") == panels.end()) return;
        ASSERT_NO_FATAL_FAILURE(Click(kDailyGift));
    }
    void OpenCalendar() {
        ASSERT_NO_FATAL_FAILURE(TakeDailyGift());
        ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    }
    // Picks a date of the shown month and plays it, as far as the board is laid out.
    void PlayDay(int d) {
        ASSERT_NO_FATAL_FAILURE(Click(DayPath(d)));
        ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    }
    int Events(const std::string& analytics) {
        int count = 0;
        for (const auto& event : TakeEvents())
            if (event.contains("analytics") && event["analytics"] == analytics) ++count;
        return count;
    }
    // A board with row 0 full but for its first cell and a single-cell piece in slot 0: one drag clears.
    void OneDragClearsARow() {
        std::vector<std::string> rows(10, "0000000000");
        rows[0] = "0111111111";
        ASSERT_NO_FATAL_FAILURE(SetBoard(rows));
        ASSERT_NO_FATAL_FAILURE(SetTray({1, 1, 1}));
    }
};

// ---- the month grid -----------------------------------------------------------------------------------

TEST_F(CalendarTest, AMonthStartingOnASaturdayHasDayOneInTheLastColumnAndLocksTheDaysToCome) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    const nlohmann::ordered_json calendar = Calendar();
    ASSERT_TRUE(calendar["page"].get<bool>());
    EXPECT_EQ(calendar["title"], "March 2025");
    ASSERT_EQ(calendar["grid"].size(), 31u);
    struct Place {
        int day, column, row;
    };
    // 1 March 2025 is a Saturday.
    for (const Place place : {Place{1, 6, 0}, Place{2, 0, 1}, Place{8, 6, 1}, Place{9, 0, 2}, Place{31, 1, 5}}) {
        const nlohmann::ordered_json cell = Cell(place.day);
        EXPECT_EQ(cell["column"], place.column) << "day " << place.day;
        EXPECT_EQ(cell["row"], place.row) << "day " << place.day;
    }
    // Today is the 9th: it and the days before are playable, the rest are locked.
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(Cell(d)["locked"].get<bool>(), d > 9) << "day " << d;
    EXPECT_EQ(calendar["day"], 9);
    EXPECT_EQ(calendar["totalLevel"], 0) << "no day chosen yet";
    EXPECT_EQ(calendar["target"], 800);
    EXPECT_EQ(calendar["trophy"], "none");
}

TEST_F(CalendarTest, ADayThatHasNotComeCannotBeChosenOrPlayed) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    EXPECT_TRUE(Script("click " + DayPath(12)).has_value()) << "a future day took the tap";
    EXPECT_EQ(Calendar()["day"], 9);
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    EXPECT_EQ(Dump()["mode"], "Calendar");
    EXPECT_EQ(Calendar()["day"], 9);
}

TEST_F(CalendarTest, BrowsingRunsFromJanuaryToTheCurrentMonth) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    struct Step {
        const char* button;
        const char* title;
        bool previous, next;
        std::size_t days;
        bool lastLocked;
    };
    const Step steps[] = {
        {kPrevious, "February 2025", true, true, 28, false},
        {kPrevious, "January 2025", false, true, 31, false},
        {kNext, "February 2025", true, true, 28, false},
        {kNext, "March 2025", true, false, 31, true},
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(Click(step.button));
        const nlohmann::ordered_json calendar = Calendar();
        EXPECT_EQ(calendar["title"], step.title);
        EXPECT_EQ(calendar["grid"].size(), step.days) << step.title;
        EXPECT_EQ(calendar["previous"].get<bool>(), step.previous) << step.title;
        EXPECT_EQ(calendar["next"].get<bool>(), step.next) << step.title;
        EXPECT_EQ(Cell(static_cast<int>(step.days))["locked"].get<bool>(), step.lastLocked) << step.title;
    }
    // A hidden button takes no tap.
    EXPECT_TRUE(Script(std::string("click ") + kNext).has_value());
}

TEST_F(CalendarTest, TheTabsSwitchBetweenTheStartPageAndTheCalendar) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    EXPECT_TRUE(Calendar()["page"].get<bool>());
    EXPECT_TRUE(Script("click Canvas/StartPanel/StartButtons/Continue").has_value()) << "the start page shows";
    ASSERT_NO_FATAL_FAILURE(Click(kHomeTab));
    EXPECT_FALSE(Calendar()["page"].get<bool>());
    ASSERT_FALSE(Script("click Canvas/StartPanel/StartButtons/Continue\nsettle"));
    EXPECT_EQ(Dump()["mode"], "Normal");
}

// ---- the choice of the day --------------------------------------------------------------------------------

class CalendarOnTheTenth : public CalendarTest {
protected:
    std::string Today() const override { return "2025-03-10T10:00:00"; }
};

TEST_F(CalendarOnTheTenth, FocusSelectsTheLatestDayNotYetWon) {
    struct Case {
        std::vector<int> won;
        int selected;
    };
    const Case cases[] = {
        {{}, 10},
        {{8, 9, 10}, 7},
        {{10}, 9},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
        {{3, 7}, 10},
    };
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    for (const Case& c : cases) {
        for (int d = 1; d <= 31; ++d) Prefs::DeleteKey("CalendarSwitch" + Date(2025, 3, d));
        for (const int d : c.won) Prefs::SetInt("CalendarSwitch" + Date(2025, 3, d), 1);
        // The grid is made again when the player comes back to the month.
        ASSERT_NO_FATAL_FAILURE(Click(kPrevious));
        ASSERT_NO_FATAL_FAILURE(Click(kNext));
        const nlohmann::ordered_json calendar = Calendar();
        EXPECT_EQ(calendar["day"], c.selected) << "won " << c.won.size();
        EXPECT_TRUE(Cell(c.selected)["selected"].get<bool>());
        for (const int d : c.won) EXPECT_TRUE(Cell(d)["done"].get<bool>()) << "day " << d;
    }
}

TEST_F(CalendarOnTheTenth, TappingADaySelectsItAlone) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(4)));
    const nlohmann::ordered_json calendar = Calendar();
    EXPECT_EQ(calendar["day"], 4);
    EXPECT_EQ(calendar["totalLevel"], 63);
    int selected = 0;
    for (const auto& cell : calendar["grid"]) selected += cell["selected"].get<bool>() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(Cell(4)["selected"].get<bool>());
}

// ---- the level of every day ----------------------------------------------------------------------------

TEST_F(CalendarTest, EveryBlockOfCDaysPlaysEachLevelOnce) {
    ASSERT_NE(LevelManager::Instance, nullptr);
    const int c = static_cast<int>(LevelManager::Instance->asscalendar.size());
    ASSERT_GE(c, 31);
    EXPECT_EQ(Prefs::GetInt("CalendarInit"), 1);
    const int days = engine::Clock::DayOfYear(2025, 12, 31);
    for (int start = 1; start <= days; start += c) {
        std::set<int> levels;
        const int end = std::min(start + c - 1, days);
        for (int n = start; n <= end; ++n) {
            const int level = AssignedLevel(n);
            EXPECT_GE(level, 1);
            EXPECT_LE(level, c);
            levels.insert(level);
        }
        EXPECT_EQ(levels.size(), static_cast<std::size_t>(end - start + 1)) << "days " << start << " to " << end;
    }
}

TEST_F(CalendarTest, TheFirstTwoDaysPlayedGetLevelsOneAndTwo) {
    // Whatever the assignment says, the first day ever played lays out level 1, the next different day
    // level 2; later days play their own.
    Prefs::SetInt("CalendarLevel" + std::to_string(66), 20);
    Prefs::SetInt("CalendarLevel" + std::to_string(60), 20);
    Prefs::SetInt("CalendarLevel" + std::to_string(62), 7);
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    struct Step {
        int day;
        int level;
    };
    for (const Step step : {Step{7, 1}, Step{1, 2}, Step{3, 8}}) {
        ASSERT_NO_FATAL_FAILURE(PlayDay(step.day));
        const nlohmann::ordered_json dump = Dump();
        EXPECT_EQ(dump["mode"], "Calendar");
        EXPECT_EQ(dump["calendar"]["level"], step.level) << "day " << step.day;
        ASSERT_TRUE(dump["level"].is_object());
        EXPECT_EQ(dump["level"]["levelId"], step.level) << "day " << step.day;
        ASSERT_FALSE(Script("click Canvas/GamePanel/GameButtons/Menu\nsettle\nclick Canvas/Menu/normalpanel/Home\nsettle"));
        ASSERT_TRUE(Calendar()["page"].get<bool>()) << "home from a day leads back to the calendar";
    }
}

TEST_F(CalendarTest, ADayLaysOutItsLevelAndShowsItsDateAndScore) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(PlayDay(5));
    const nlohmann::ordered_json dump = Dump();
    EXPECT_EQ(dump["mode"], "Calendar");
    EXPECT_EQ(dump["screen"], "game");
    EXPECT_EQ(dump["calendar"]["totalLevel"], 64);
    EXPECT_EQ(Prefs::GetInt("First64"), 1);
    EXPECT_EQ(Prefs::GetInt("CalendarChallenge"), 0);
    EXPECT_EQ(Builder::Instance->scoretext, "Score64");
    ASSERT_NE(Builder::Instance->calendarGameTime, nullptr);
    EXPECT_EQ(Builder::Instance->calendarGameTime->text, "March 5");
    // The first deal of a new board fits: three pieces that can all be laid.
    int usable = 0;
    for (const auto& slot : dump["tray"])
        if (slot.is_object() && slot["usable"].get<bool>()) ++usable;
    EXPECT_EQ(usable, 3);
}

// ---- winning and losing -------------------------------------------------------------------------------

TEST_F(CalendarTest, ReachingTheTargetWinsOncePerPlay) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(PlayDay(9));
    ASSERT_NO_FATAL_FAILURE(OneDragClearsARow());
    // One cell reaches 800 and its row's bonus passes it again in the same placement.
    Prefs::SetInt("Score68", 799);
    TakeEvents();
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(Settle());
    EXPECT_GE(Prefs::GetInt("Score68"), 800);
    EXPECT_EQ(Prefs::GetInt("CalendarChallenge"), 1);
    EXPECT_EQ(Events("DailyWinNum"), 1);
}

TEST_F(CalendarTest, BelowTheTargetNothingIsWon) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(PlayDay(9));
    ASSERT_NO_FATAL_FAILURE(OneDragClearsARow());
    Prefs::SetInt("Score68", 500);
    TakeEvents();
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(Settle());
    EXPECT_LT(Prefs::GetInt("Score68"), 800);
    EXPECT_EQ(Prefs::GetInt("CalendarChallenge"), 0);
    EXPECT_EQ(Events("DailyWinNum"), 0);
}

TEST_F(CalendarTest, ALostFirstDayPlaysLevelOneAgainAndTheNextDayLevelTwo) {
    Prefs::SetInt("CalendarLevel" + std::to_string(66), 20);
    Prefs::SetInt("CalendarLevel" + std::to_string(61), 20);
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(PlayDay(7));
    EXPECT_EQ(Calendar()["level"], 1);
    const std::vector<std::string> laidOut = BoardRows();
    // The tray fits nowhere and the bombs have run out: the game over of a calendar day is its loss.
    ASSERT_NO_FATAL_FAILURE(SetBoard({"1111111110", "1111111101", "1111111011", "1111110111", "1111101111",
                                      "1111011111", "1110111111", "1101111111", "1011111111", "0111111111"}));
    ASSERT_NO_FATAL_FAILURE(SetTray({12, 12, 12}));
    Setting::Instance->ResurgenceOpen();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("First66"), 0) << "a lost day starts from its level next time";
    EXPECT_FALSE(Calendar()["won"].get<bool>());
    ASSERT_NO_FATAL_FAILURE(Click("Canvas/CalendarResult/calendarAccount/defeatbtn/returnCalendar"));
    ASSERT_TRUE(Calendar()["page"].get<bool>());

    ASSERT_NO_FATAL_FAILURE(PlayDay(7));
    EXPECT_EQ(Calendar()["level"], 1);
    EXPECT_EQ(BoardRows(), laidOut) << "the level laid out afresh, not the lost board";
    ASSERT_FALSE(Script("click Canvas/GamePanel/GameButtons/Menu\nsettle\nclick Canvas/Menu/normalpanel/Home\nsettle"));
    ASSERT_NO_FATAL_FAILURE(PlayDay(2));
    EXPECT_EQ(Calendar()["level"], 2);
}

// ---- a level file that cannot be laid out ---------------------------------------------------------

TEST_F(CalendarTest, ADamagedOrMissingLevelFileIsNamedInTheLogAndItsDayPlaysOnAnEmptyBoard) {
    // Three files: 1 sound, 2 cut off in the middle of its text, 3 with a board of 40 cells.
    ASSERT_NE(LevelManager::Instance, nullptr);
    LevelManager::Instance->calendarFolder = BREVORA_SOURCE_DIR "/tests/fixtures/levels/calendar_damaged";
    LevelManager::Instance->ListSets();
    ASSERT_EQ(LevelManager::Instance->asscalendar.size(), 3u);
    Prefs::SetInt("Fixation", 2);  // the first days played keep their own levels
    struct Case {
        int day;
        int level;
        const char* named;  // what the log names; empty: nothing to log
    };
    const Case cases[] = {
        {1, 1, ""},
        {2, 2, "2.json"},
        {3, 3, "3.json"},
        {4, 10, "level 10"},
    };
    std::vector<std::string> errors;
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& message) {
        if (message.level == engine::LogLevel::Error) errors.push_back(message.text);
    });
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    const std::vector<std::string> empty(10, "0000000000");
    for (const Case& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day));
        Prefs::SetInt("CalendarLevel" + std::to_string(engine::Clock::DayOfYear(2025, 3, c.day)), c.level - 1);
        errors.clear();
        ASSERT_NO_FATAL_FAILURE(PlayDay(c.day));
        EXPECT_EQ(Dump()["mode"], "Calendar");
        const std::string named = c.named;
        if (named.empty()) {
            EXPECT_NE(BoardRows(), empty);  // the other files are logged again as the set is read
        } else {
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                    [&](const std::string& line) { return line.find(named) != std::string::npos; }))
                << "no error names " << named;
            EXPECT_EQ(BoardRows(), empty);
        }
        ASSERT_FALSE(Script("click Canvas/GamePanel/GameButtons/Menu\nsettle\nclick Canvas/Menu/normalpanel/Home\nsettle"));
    }
    engine::Log::Unsubscribe(token);
}

// ---- days across the years ---------------------------------------------------------------------------

class CalendarInALeapYear : public CalendarTest {
protected:
    std::string Today() const override { return "2024-03-02T10:00:00"; }
};

TEST_F(CalendarInALeapYear, TwentyNinthOfFebruaryIsDaySixty) {
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(Click(kPrevious));
    EXPECT_EQ(Calendar()["grid"].size(), 29u);
    ASSERT_NO_FATAL_FAILURE(PlayDay(29));
    EXPECT_EQ(Calendar()["totalLevel"], 60);
    EXPECT_EQ(Prefs::GetInt("First60"), 1);
    EXPECT_EQ(Builder::Instance->calendarGameTime->text, "February 29");
}

TEST(CalendarDays, DayNumbersOfLeapAndCommonYears) {
    struct Case {
        int y, m, d, n;
    };
    for (const Case c : {Case{2024, 2, 29, 60}, Case{2024, 3, 1, 61}, Case{2025, 3, 1, 60}, Case{2024, 12, 31, 366},
                         Case{2025, 12, 31, 365}, Case{2025, 1, 1, 1}})
        EXPECT_EQ(engine::Clock::DayOfYear(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(CalendarTest, ADayWonInAnotherYearKeepsThisYearsSameDayUnwon) {
    // 1 March 2025 is day 60, as 29 February 2024 was: a mark of 2024 belongs to its date only.
    Prefs::SetInt("CalendarSwitch" + Date(2024, 2, 29), 1);
    Prefs::SetInt("CalendarSwitch" + Date(2025, 3, 2), 1);
    ASSERT_NO_FATAL_FAILURE(OpenCalendar());
    ASSERT_NO_FATAL_FAILURE(Click(kPrevious));
    ASSERT_NO_FATAL_FAILURE(Click(kNext));
    EXPECT_FALSE(Cell(1)["won"].get<bool>());
    EXPECT_TRUE(Cell(2)["won"].get<bool>());
    EXPECT_TRUE(Cell(2)["done"].get<bool>());
}

// ---- the way in from the settlement -----------------------------------------------------------------

TEST_F(CalendarTest, TheSettlementsCalendarButtonOpensTheCalendar) {
    ASSERT_NO_FATAL_FAILURE(TakeDailyGift());
    ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
    Prefs::SetInt("Reel", 3);  // not the first game: the end goes to the settlement
    Prefs::SetInt("CurState", 1);
    Prefs::SetInt("Score", 420);
    Prefs::SetInt("BestScore", 1000);  // no new best: the settlement comes straight away
    Prefs::SetInt("FailedPlayerIndex", 1);  // the second settlement: the daily-puzzle ribbon slides out
    ASSERT_NO_FATAL_FAILURE(SetBoard({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
                                      "1111111111", "1111111111", "1111111111", "1111111111", "1111111110"}));
    ASSERT_NO_FATAL_FAILURE(SetTray({12, 12, 12}));
    ASSERT_TRUE(runner().Settle());
    Setting::Instance->ResurgenceOpen();
    ASSERT_TRUE(Settle());
    const nlohmann::ordered_json panels = Dump()["panels"];
    ASSERT_NE(std::find(panels.begin(), panels.end(), "settlement"), panels.end()) << panels.dump();
    ASSERT_NO_FATAL_FAILURE(Click("Canvas/Settlement/DailyPuzzle/settleJumpCalendar"));
    const nlohmann::ordered_json dump = Dump();
    EXPECT_EQ(dump["mode"], "Start");
    EXPECT_TRUE(dump["calendar"]["page"].get<bool>());
    EXPECT_EQ(Prefs::GetInt("FisrtJump"), 1);
    EXPECT_EQ(Prefs::GetInt("Afresh"), 1);
    const nlohmann::ordered_json after = dump["panels"];
    EXPECT_EQ(std::find(after.begin(), after.end(), "settlement"), after.end()) << after.dump();
    // The next endless game starts afresh and can end again: its settlement comes back.
    ASSERT_NO_FATAL_FAILURE(Click(kHomeTab));
    ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
    EXPECT_EQ(Dump()["board"], nlohmann::ordered_json(std::vector<std::string>(10, "0000000000")));
    Prefs::SetInt("CurState", 1);
    ASSERT_NO_FATAL_FAILURE(SetBoard({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
                                      "1111111111", "1111111111", "1111111111", "1111111111", "1111111110"}));
    ASSERT_NO_FATAL_FAILURE(SetTray({12, 12, 12}));
    Setting::Instance->ResurgenceOpen();
    ASSERT_TRUE(Settle());
    const nlohmann::ordered_json again = Dump()["panels"];
    EXPECT_NE(std::find(again.begin(), again.end(), "settlement"), again.end()) << again.dump();
    ASSERT_NE(Builder::Instance->unlockScore, nullptr);
    EXPECT_EQ(Builder::Instance->unlockScore->text, "420/1000");
}

// ---- a day's board after a restart ------------------------------------------------------------------

class CalendarRuns : public StoredRuns {
protected:
    // today: a "date" line's date and time, read by the calendar at its first frame; empty keeps the run's.
    void Start(std::uint32_t seed, const std::string& today = "") {
        ASSERT_NO_FATAL_FAILURE(Launch(seed));
        if (!today.empty()) {
            ASSERT_NO_FATAL_FAILURE(Run("date " + today));
        }
        // A player who has finished the tutorial.
        Prefs::SetInt("Guidance", 3);
        Prefs::SetInt("GuideFinish", 1);
        runner_->Frames(1);
        ASSERT_TRUE(runner_->Settle());
        const nlohmann::ordered_json panels = session_->Dump()["panels"];
        if (std::find(panels.begin(), panels.end(), "getitemsBG") != panels.end()) {
            ASSERT_NO_FATAL_FAILURE(Click(kDailyGift));
        }
    }
    void Click(const std::string& path) { ASSERT_NO_FATAL_FAILURE(Run("click " + path + "\nsettle")); }
    std::vector<std::string> Board() {
        std::vector<std::string> rows;
        const nlohmann::ordered_json dump = session_->Dump();
        for (const auto& row : dump["board"]) rows.push_back(row.get<std::string>());
        return rows;
    }
};

TEST_F(CalendarRuns, ADayInProgressComesBackAfterARestartAndALostDayStartsAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(11));
    ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(4)));
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    // One piece laid: the board is the level's and the saved board is what the next run must find.
    const std::vector<std::string> laidOut = Board();
    ASSERT_NO_FATAL_FAILURE(Run("drag 0 3 3\nsettle"));
    const std::vector<std::string> played = Board();
    ASSERT_NE(played, laidOut);
    const int score = Prefs::GetInt("Score63");
    ASSERT_EQ(Prefs::GetInt("First63"), 1);

    ASSERT_NO_FATAL_FAILURE(Start(12));
    ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(4)));
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    EXPECT_EQ(Board(), played);
    EXPECT_EQ(Prefs::GetInt("Score63"), score);

    // A lost day lays its level out afresh: the saved board is not brought back.
    ASSERT_NO_FATAL_FAILURE(Start(13));
    Prefs::SetInt("First63", 0);
    ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(4)));
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    EXPECT_EQ(Board(), laidOut);
    EXPECT_EQ(Prefs::GetInt("Score63"), 0);
}

TEST_F(CalendarRuns, ADayNumberLeftInProgressLastYearComesBackOnTheSameDayNumberThisYear) {
    // 29 February 2024 and 1 March 2025 are both day 60: they share the day's board, not its won mark.
    ASSERT_NO_FATAL_FAILURE(Start(21, "2024-03-10 10:00:00"));
    ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    ASSERT_NO_FATAL_FAILURE(Click(kPrevious));
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(29)));
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    const std::vector<std::string> laidOut = Board();
    ASSERT_NO_FATAL_FAILURE(Run("drag 0 3 3\nsettle"));
    const std::vector<std::string> played = Board();
    ASSERT_NE(played, laidOut);

    ASSERT_NO_FATAL_FAILURE(Start(22, "2025-03-09 10:00:00"));
    ASSERT_NO_FATAL_FAILURE(Click(kCalendarTab));
    ASSERT_NO_FATAL_FAILURE(Click(DayPath(1)));
    ASSERT_NO_FATAL_FAILURE(Click(kPlay));
    EXPECT_EQ(session_->Dump()["calendar"]["totalLevel"], 60);
    EXPECT_EQ(Board(), played);
    EXPECT_EQ(Prefs::GetInt("CalendarSwitch" + Date(2025, 3, 1)), 0);
}

}  // namespace
}  // namespace brevora::scenario
