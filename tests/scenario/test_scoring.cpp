// Line clearing and scoring, played with pointer drags on small boards: placement points, the line
// bonus times the streak, locks at crossings, the clear-board bonus, level-ups, and the drag preview.
#include <algorithm>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;

// Ten rows of ten cells, row 0 first. It serves both as a starting board and as the expected
// result when a test checks that nothing is left.
const std::vector<std::string> kEmpty(10, "0000000000");

class Scoring : public ScenarioWorld {
protected:
    // Drag returns a problem text or nothing. A failed ASSERT returns from this helper only, so a
    // caller that must not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Place(int slot, int row, int col) {
        const auto problem = Drag(std::to_string(slot), row, col);
        ASSERT_FALSE(problem) << *problem;
    }
    // Lets the animations end before returning. Tests that look at something short-lived, such as
    // popups, panels or the shaking board, call Place and count frames instead, because these are
    // over once the game has settled.
    void PlaceAndSettle(int slot, int row, int col) {
        ASSERT_NO_FATAL_FAILURE(Place(slot, row, col));
        ASSERT_TRUE(Settle());
    }
    int Score() { return Dump()["score"].get<int>(); }
    std::vector<std::string> Board() {
        const auto dump = Dump();
        std::vector<std::string> rows;
        for (const auto& row : dump["board"]) rows.push_back(row.get<std::string>());
        return rows;
    }
    // The first placement after the tutorial only notes that the tutorial ended; these tests start later.
    static void TutorialLongDone() {
        // The two flags are what a first scored placement would set itself. Without them that
        // placement gives no clear-board bonus: the ClearBoard cases expect 23 points without the
        // flags and 1023 with them.
        Prefs::SetInt("EndGuidance", 1);
        Prefs::SetInt("GuidanceEnd", 1);
    }
    // The three helpers follow the nesting of a cell by child index: the visual is child 1 of the
    // cell, the body is child 0 of the visual, and the top is child 0 of the body. A change in the
    // order of the children breaks them.
    GameObject* BlockVisual(int row, int col) { return &Cell(row, col)->transform().GetChild(1)->gameObject(); }
    GameObject* BlockBody(int row, int col) { return &BlockVisual(row, col)->transform().GetChild(0)->gameObject(); }
    GameObject* BlockTop(int row, int col) { return &BlockBody(row, col)->transform().GetChild(0)->gameObject(); }
    // A lock overlay as levels and saved boards bring it: the third child of the block visual.
    void AddLock(int row, int col, int code) {
        // Code 3 takes the double lock and any other code the single one, so callers pass only 2
        // or 3. SetBoard comes first, and this adds the overlay to the visual of the cell.
        const GameObject* lock = engine::Resources::LoadTemplate(code == 3 ? "Prefabs/DoubleLock" : "Prefabs/Lock");
        ASSERT_NE(lock, nullptr);
        engine::Instantiate(*lock, &BlockVisual(row, col)->transform());
    }
    std::vector<std::string> Analytics(const std::vector<nlohmann::ordered_json>& events) {
        std::vector<std::string> names;
        for (const auto& event : events)
            if (event.contains("analytics")) names.push_back(event["analytics"].get<std::string>());
        return names;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    static std::vector<std::string> Sounds(const std::vector<nlohmann::ordered_json>& events) {
        std::vector<std::string> sounds;
        for (const auto& event : events)
            if (event.contains("sound")) sounds.push_back(event["sound"].get<std::string>());
        return sounds;
    }
};

TEST_F(Scoring, APieceThatClearsNothingScoresItsCellsAndEndsTheStreak) {
    // A stored streak above zero makes the reset visible; from 0 the check below would pass even
    // if nothing were reset.
    Prefs::SetInt("SteakNormal", 4);
    SetBoard(kEmpty);
    SetTray({4});  // ###
    TakeEvents();
    // The piece's three cells fall on columns 3 to 5 of an empty row. They complete no line, so
    // the score is 3, one point for each cell.
    PlaceAndSettle(0, 5, 3);
    const auto dump = Dump();
    EXPECT_EQ(dump["score"], 3);
    EXPECT_EQ(dump["streak"], 0);
    EXPECT_EQ(dump["board"][5], "0001110000");
    const auto sounds = Sounds(TakeEvents());
    EXPECT_TRUE(Has(sounds, "block_remove0"));
    EXPECT_EQ(builder().score->text, "3");
}

// A 2 x 2 piece laid on the bottom-right corner completes row 9 and column 9 (n = 2, bonus 50).
const std::vector<std::string> kRowAndColumn = {
    "0000000001", "0000000001", "0000000001", "0000000001", "0000000001",
    "0000000001", "0000000001", "0000000001", "0000000000", "1111111100",
};

// One clearing placement per case. The stored streak is raised by one before it multiplies: with 2
// stored it becomes 3, so the bonus is 50 x 3 = 150 and the score 4 + 150 = 154.
struct StreakCase {
    int storedStreak;       // clearing placements in a row before this one
    int score;              // 4 cells + 50 x streak
    int streak;
    const char* wordPopup;  // the template the word popup was made from
    const char* points;
    const char* sound;
    bool vibrates;
};

class StreakBonus : public Scoring, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(StreakBonus, LineBonusIsMultipliedByTheStreak) {
    const StreakCase& c = GetParam();
    Prefs::SetInt("SteakNormal", c.storedStreak);
    // The piece covers (8, 8), (8, 9), (9, 8) and (9, 9). The cell at (8, 8) lies in neither
    // completed line and stays, so the board is not emptied and no clear-board bonus can mix into
    // the score.
    SetBoard(kRowAndColumn);
    SetTray({12});
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Place(0, 8, 8));
    Frames(12);  // the popups come 0.1 s after the clear and stay for 4 s
    ASSERT_NE(builder().greatPanelObj, nullptr);
    EXPECT_EQ(builder().greatPanelObj->name(), std::string(c.wordPopup) + "(Clone)");
    ASSERT_NE(builder().scorePanelObj, nullptr);
    // The points popup is made from the template named 50 in each of these cases, whatever the
    // streak; the multiplied bonus appears only in its text, which is read below.
    EXPECT_EQ(builder().scorePanelObj->name(), "50(Clone)");
    auto* points = builder().scorePanelObj->transform().GetChild(0)->gameObject().GetComponent<engine::Text>();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->text, c.points);
    ASSERT_TRUE(Settle());

    const auto dump = Dump();
    EXPECT_EQ(dump["score"], c.score);
    EXPECT_EQ(dump["streak"], c.streak);
    EXPECT_EQ(dump["board"][9], "0000000000");
    EXPECT_EQ(dump["board"][0], "0000000000");
    EXPECT_EQ(builder().score->text, std::to_string(c.score));
    EXPECT_EQ(builder().greatPanelObj, nullptr) << "the popups are gone after their fall";
    const auto events = TakeEvents();
    EXPECT_TRUE(Has(Sounds(events), c.sound));
    // A vibration is an event of its own beside the sound. The cases expect none at streak 1 and
    // one at streaks 3 and 9.
    const bool vibrated = std::any_of(events.begin(), events.end(), [](const auto& e) { return e.contains("vibrate"); });
    EXPECT_EQ(vibrated, c.vibrates);
}

INSTANTIATE_TEST_SUITE_P(
    Streaks, StreakBonus,
    ::testing::Values(StreakCase{0, 4 + 50, 1, "cool", "+50", "block_remove2", false},
                      StreakCase{2, 4 + 150, 3, "Streak3", "+150", "box_combo3", true},
                      StreakCase{8, 4 + 450, 9, "Streak9", "+450", "box_combo8", true},
                      // The tenth clearing placement in a row still multiplies by 9.
                      StreakCase{9, 4 + 450, 9, "Streak9", "+450", "box_combo8", true}));

// A clear made at an edge or a corner of the board shows its popups whole on the screen, the points
// under the word without touching it.
struct EdgeCase {
    int row, col;
    int storedStreak;
};

class PopupAtEdge : public Scoring, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PopupAtEdge, PopupsStayWholeAndApart) {
    const EdgeCase& c = GetParam();
    Prefs::SetInt("SteakNormal", c.storedStreak);
    std::vector<std::string> rows = kEmpty;
    rows[static_cast<std::size_t>(c.row)] = std::string(10, '1');
    // The only gap in an otherwise full row is the cell under test, so the single block laid there
    // completes the row at the chosen edge. The clear also empties the board, but the tutorial
    // flags are not set, so the clear-board panel does not join the popups.
    rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.col)] = '0';
    SetBoard(rows);
    SetTray({1});
    ASSERT_NO_FATAL_FAILURE(Place(0, c.row, c.col));
    Frames(40);  // grown and risen, not yet falling
    ASSERT_NE(builder().greatPanelObj, nullptr);
    ASSERT_NE(builder().scorePanelObj, nullptr);
    // The three rectangles are in canvas coordinates, so they can be compared directly although
    // the popups have different parents or scales. Here y grows upwards: y is the lower edge and
    // yMax the upper one.
    const engine::Rect screen = builder().greatemploy->rectTransform()->CanvasRect();
    const engine::Rect word = builder().greatPanelObj->rectTransform()->CanvasRect();
    const engine::Rect points = builder().scorePanelObj->rectTransform()->CanvasRect();
    for (const engine::Rect& popup : {word, points}) {
        EXPECT_GE(popup.x, screen.x);
        EXPECT_LE(popup.xMax(), screen.xMax());
        EXPECT_GE(popup.y, screen.y);
        EXPECT_LE(popup.yMax(), screen.yMax());
    }
    // The upper edge of the points may touch the lower edge of the word but not pass it.
    EXPECT_LE(points.yMax(), word.y) << "the points sit under the word";
}

INSTANTIATE_TEST_SUITE_P(Edges, PopupAtEdge,
                         ::testing::Values(EdgeCase{9, 0, 0}, EdgeCase{9, 9, 0}, EdgeCase{0, 0, 1},
                                           EdgeCase{0, 9, 1}, EdgeCase{5, 0, 4}));

// Stored values at the ends of their range: the score stops at the top instead of wrapping negative,
// and a streak outside 0..9 counts as the nearest end.
struct StoredCase {
    int score;
    int storedStreak;
    bool clears;  // the single cell completes row 5
    int expectedScore;
    int expectedStreak;
};

class StoredLimits : public Scoring, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredLimits, ScoresAndStreaksStayInRange) {
    const StoredCase& c = GetParam();
    Prefs::SetInt("Score", c.score);
    Prefs::SetInt("SteakNormal", c.storedStreak);
    std::vector<std::string> rows = kEmpty;
    // Only column 5 is missing, so the single cell at (5, 5) completes the row. In a case that
    // does not clear, the board is empty and the cell scores 1.
    if (c.clears) rows[5] = "1111101111";
    SetBoard(rows);
    SetTray({1});
    ASSERT_NO_FATAL_FAILURE(PlaceAndSettle(0, 5, 5));
    const auto dump = Dump();
    EXPECT_EQ(dump["score"], c.expectedScore);
    EXPECT_EQ(dump["streak"], c.expectedStreak);
    EXPECT_EQ(builder().score->text, std::to_string(c.expectedScore));
}

// The largest signed 32-bit value, where one more point would overflow.
constexpr int kTop = 2147483647;

// With 5 points of room and a stored streak of 8, the placement is worth 1 + 20 x 9 = 181 and the
// score stops at the top. A stored streak at the top counts as 9 and stays 9 after the clear; the
// lowest value counts as 0 and becomes 1, giving 1 + 20. That lowest value is written as a
// subtraction because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(Limits, StoredLimits,
                         ::testing::Values(StoredCase{kTop, 0, false, kTop, 0}, StoredCase{kTop - 1, 0, true, kTop, 1},
                                           StoredCase{kTop - 5, 8, true, kTop, 9},
                                           StoredCase{0, kTop, true, 1 + 20 * 9, 9},
                                           StoredCase{0, -2147483647 - 1, true, 1 + 20, 1}));

// Clears in quick succession shake the board again while it shakes: it still comes to rest in its
// place, and a piece dragged onto a cell of the shaking board lands there.
TEST_F(Scoring, QuickClearsLeaveTheBoardInItsPlace) {
    // Taken before the first clear, while the board is still at rest.
    const engine::Vector3 rest = builder().gridall->transform().localPosition();
    std::vector<std::string> rows = kEmpty;
    rows[3] = rows[6] = "0111111111";
    SetBoard(rows);
    SetTray({1, 1, 1});
    // There is no Settle between the two placements: the second drag has to start while the shake
    // of the first clear is running, and its target cell moves with the board.
    ASSERT_NO_FATAL_FAILURE(Place(0, 3, 0));
    ASSERT_NO_FATAL_FAILURE(Place(1, 6, 0));
    EXPECT_EQ(Board(), kEmpty) << "the second piece landed on the shaking board";
    ASSERT_TRUE(Settle());
    // An exact comparison. If a second shake took the displaced position as its place of rest, the
    // board would end up off by that amount.
    EXPECT_EQ(builder().gridall->transform().localPosition(), rest);
}

TEST_F(Scoring, ConsecutiveClearsBuildTheStreakAndAMissResetsIt) {
    // The lone block in row 9 lies in none of the cleared lines. Without it the second clear would
    // empty the board and could add the 1000 points of the clear-board bonus.
    SetBoard({"1111111000", "1111111000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "1000000000"});
    SetTray({4, 4, 1});
    PlaceAndSettle(0, 0, 7);  // row 0: 3 + 20 x 1
    EXPECT_EQ(Score(), 23);
    PlaceAndSettle(1, 1, 7);  // row 1: 3 + 20 x 2
    EXPECT_EQ(Score(), 23 + 43);
    EXPECT_EQ(Dump()["streak"], 2);
    PlaceAndSettle(2, 5, 5);  // nothing: 1, streak back to 0
    EXPECT_EQ(Score(), 23 + 43 + 1);
    EXPECT_EQ(Dump()["streak"], 0);
}

// The piece has as many cells as there are rows to complete, so each case adds that number to the
// bonus: 20 for one line, 100 for three, 200 for four and 400 for five. The bonus for two lines,
// 50, is covered by StreakBonus.
struct LinesCase {
    int templateId;  // a vertical bar laid at column 9 from row 0
    int rows;        // rows 0..rows-1 lack only column 9
    int score;
    const char* word;
    std::vector<std::string> records;
};

class LineCount : public Scoring, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LineCount, BonusWordAndRecordsFollowTheNumberOfLines) {
    const LinesCase& c = GetParam();
    std::vector<std::string> rows = kEmpty;
    // Each of these rows lacks only column 9, which the bar fills in one placement, so the lines
    // clear together and the streak is 1.
    for (int r = 0; r < c.rows; ++r) rows[static_cast<std::size_t>(r)] = "1111111110";
    SetBoard(rows);
    SetTray({c.templateId});
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Place(0, 0, 9));
    Frames(12);
    ASSERT_NE(builder().greatPanelObj, nullptr);
    EXPECT_EQ(builder().greatPanelObj->name(), std::string(c.word) + "(Clone)");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Score(), c.score);
    const auto records = Analytics(TakeEvents());
    // Checks the missing records as well as the expected ones. The records add up: four lines give
    // those for three and four, but not the one for five.
    for (const char* name : {"Eliminate3LinesNum", "Eliminate4LinesNum", "Eliminate5LinesNum"})
        EXPECT_EQ(Has(records, name), Has(c.records, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineCount,
    ::testing::Values(LinesCase{1, 1, 1 + 20, "boom", {}},
                      LinesCase{5, 3, 3 + 100, "good", {"Eliminate3LinesNum"}},
                      LinesCase{14, 4, 4 + 200, "excllt", {"Eliminate3LinesNum", "Eliminate4LinesNum"}},
                      LinesCase{24, 5, 5 + 400, "amj",
                                {"Eliminate3LinesNum", "Eliminate4LinesNum", "Eliminate5LinesNum"}}));

// A diagonal pair laid at (0, 0) and (1, 1) completes row 1 and column 0, which cross at (1, 0).
struct CrossingCase {
    // Codes in these tests: 0 is an empty cell, 1 a plain block, 2 a locked one and 3 a doubly
    // locked one. A line lowers a locked cell by one, and a crossing cell lies in two lines, so 3
    // goes to 1 and 2 goes to 0. A plain block goes to 0 and is not lowered again.
    int code;       // the code of the crossing cell before the clear
    int after;      // and after it
    bool locked;    // a lock overlay is left on it
};

class Crossing : public Scoring, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(Crossing, ACrossingCellIsLoweredOncePerLineUnlessItIsAPlainBlock) {
    const CrossingCase& c = GetParam();
    std::vector<std::string> rows(10, "1000000000");
    rows[0] = "0000000000";
    // Builds row 1 with the code as its first digit: code 3 gives "3011111111". The gap at column
    // 1 is filled by the lower cell of the pair, and the gap at (0, 0) by the upper one.
    rows[1] = std::string(1, static_cast<char>('0' + c.code)) + "011111111";
    rows[5] = "1000010000";  // keeps the board from emptying
    SetBoard(rows);
    // A plain block has no overlay. For the locked codes the overlay is added separately, after
    // the board is set.
    if (c.code >= 2) {
        ASSERT_NO_FATAL_FAILURE(AddLock(1, 0, c.code));
    }
    SetTray({33});
    PlaceAndSettle(0, 0, 0);
    const auto board = Board();
    EXPECT_EQ(board[1], std::string(1, static_cast<char>('0' + c.after)) + "000000000");
    EXPECT_EQ(board[5], "0000010000");
    EXPECT_EQ(board[0], "0000000000");
    // The visual is shown as long as any code is left, so the doubly locked cell is still visible
    // as a plain block.
    EXPECT_EQ(BlockVisual(1, 0)->activeSelf(), c.after > 0);
    // The visual has two children of its own, so a third one is the lock.
    const bool lockLeft = BlockVisual(1, 0)->transform().childCount() > 2;
    EXPECT_EQ(lockLeft, c.locked);
    EXPECT_EQ(Score(), 2 + 50);
}

INSTANTIATE_TEST_SUITE_P(Codes, Crossing,
                         ::testing::Values(CrossingCase{1, 0, false}, CrossingCase{2, 0, false},
                                           CrossingCase{3, 1, false}));

TEST_F(Scoring, ALockOutsideACrossingLosesOneLevelAndTurnsIntoALock) {
    // The cell at column 0 lies in row 0 only, so it is lowered once, from 3 to 2, and stays on
    // the board while the rest of the row goes.
    SetBoard({"3111111000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"});
    ASSERT_NO_FATAL_FAILURE(AddLock(0, 0, 3));
    SetTray({4});
    PlaceAndSettle(0, 0, 7);
    EXPECT_EQ(Board()[0], "2000000000");
    // Three children means one overlay: the double lock has been replaced or changed, not joined
    // by a second lock.
    ASSERT_EQ(BlockVisual(0, 0)->transform().childCount(), 3);
    const GameObject& lock = BlockVisual(0, 0)->transform().GetChild(2)->gameObject();
    EXPECT_EQ(MaterialName(&lock.transform().GetChild(0)->gameObject()), "Lock") << "the double lock became a lock";
}

// The same placement in both cases: three cells and one line make 3 + 20 = 23, and emptying the
// board adds 1000 only when the tutorial flags were set beforehand.
struct ClearBoardCase {
    bool tutorialLongDone;
    int score;
    bool panel;
};

class ClearBoard : public Scoring, public ::testing::WithParamInterface<ClearBoardCase> {};

TEST_P(ClearBoard, EmptyingTheBoardGivesAThousandAndThePanel) {
    const ClearBoardCase& c = GetParam();
    if (c.tutorialLongDone) TutorialLongDone();
    SetBoard({"1111111000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"});
    SetTray({4, 1});
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Place(0, 0, 7));
    // The panel closes by itself, so it is looked for after a few frames and again, hidden, after
    // Settle.
    Frames(20);
    EXPECT_EQ(builder().clearTheScreen->activeSelf(), c.panel);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(builder().clearTheScreen->activeSelf());
    EXPECT_FALSE(builder().isClear);
    EXPECT_EQ(Score(), c.score);
    EXPECT_EQ(builder().score->text, std::to_string(c.score));
    EXPECT_EQ(Has(Sounds(TakeEvents()), "box_Clear"), c.panel);
    // Holds in both cases: where the test did not set the flags, the placement has set them.
    EXPECT_EQ(Prefs::GetInt("EndGuidance"), 1);
    EXPECT_EQ(Prefs::GetInt("GuidanceEnd"), 1);
}

INSTANTIATE_TEST_SUITE_P(FirstAndLater, ClearBoard,
                         ::testing::Values(
                             // The first scored placement after the tutorial only notes its end.
                             ClearBoardCase{false, 3 + 20, false}, ClearBoardCase{true, 3 + 20 + 1000, true}));

// The single cell clears nothing and adds 1 point, so 499 becomes 500 and reaches level 1. The
// other levels start at 1000, 2000 and 3000.
struct LevelCase {
    int scoreBefore;  // a single cell is laid on top of it
    int levelBefore;
    int levelAfter;
};

class LevelUp : public Scoring, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelUp, ThresholdsShowTheLevelUpOnce) {
    const LevelCase& c = GetParam();
    TutorialLongDone();
    Prefs::SetInt("Score", c.scoreBefore);
    Prefs::SetInt("LevelDifficulty", c.levelBefore);
    SetBoard(kEmpty);
    SetTray({1});
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Place(0, 4, 4));
    Frames(12);
    // The expectation follows from the case: the panel and its sound come only when the stored
    // level changes.
    const bool shows = c.levelAfter != c.levelBefore;
    EXPECT_EQ(builder().levelUp->activeSelf(), shows);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(builder().levelUp->activeSelf());
    EXPECT_FALSE(builder().isLevel);
    EXPECT_EQ(Prefs::GetInt("LevelDifficulty"), c.levelAfter);
    EXPECT_EQ(Has(Sounds(TakeEvents()), "box_UP"), shows);
}

// The case from 2999 at level 0 goes straight to level 4 with a single panel. 498 becomes 499 and
// stays just short of the first threshold, and 5000 at level 4 has no further level to reach.
INSTANTIATE_TEST_SUITE_P(Thresholds, LevelUp,
                         ::testing::Values(LevelCase{499, 0, 1}, LevelCase{999, 1, 2}, LevelCase{1999, 2, 3},
                                           LevelCase{2999, 3, 4}, LevelCase{2999, 0, 4}, LevelCase{498, 0, 0},
                                           LevelCase{1500, 2, 2}, LevelCase{5000, 4, 4}));

TEST_F(Scoring, OneScoreMilestoneIsRecordedPerPlacement) {
    // One cell brings the score to 1200, past the milestones at 500 and 1000 at once. The first
    // placement records the lower one, the second, at 1201, records the next, and 1500 is not yet
    // reached.
    Prefs::SetInt("Score", 1199);
    SetBoard(kEmpty);
    SetTray({1, 1});
    TakeEvents();
    PlaceAndSettle(0, 4, 4);
    auto records = Analytics(TakeEvents());
    EXPECT_TRUE(Has(records, "Arrive500Player"));
    EXPECT_FALSE(Has(records, "Arrive1000Player")) << "the later milestone waits for the next placement";
    PlaceAndSettle(1, 6, 6);
    records = Analytics(TakeEvents());
    EXPECT_TRUE(Has(records, "Arrive1000Player"));
    EXPECT_FALSE(Has(records, "Arrive500Player"));
    EXPECT_EQ(Prefs::GetInt("Arrive1500Player"), 0);
}

TEST_F(Scoring, PreviewLightsTheLineAndThePieceAndRestoresThemWhenMovedAway) {
    SetBoard({"1111111000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"});
    // A star block in the row gets the star's lit look.
    builder().gridstate[0][2]->isstar = true;
    // SetBoard was given a plain block here, so the test sets both the star flag and the star
    // look. The flag alone would leave the body with the plain material, and the check for the
    // restored look would fail.
    Builder::SetLook(BlockBody(0, 2), builder().looks().star);
    SetTray({4});
    // Unlike Drag, this keeps the piece held between the moves, so the preview can be examined
    // before anything is laid.
    PointerDrag drag(host());
    ASSERT_FALSE(drag.Pick("0"));
    // The anchor at column 7 puts the three cells on columns 7 to 9, which would complete row 0.
    ASSERT_FALSE(drag.MoveAnchorTo(0, 7));
    engine::Transform& pieceCells = CellsOf(drag.piece());

    EXPECT_EQ(MaterialName(BlockBody(0, 0)), "Light");
    EXPECT_EQ(MaterialName(BlockTop(0, 0)), "Light 1");
    EXPECT_EQ(MaterialName(BlockBody(0, 2)), "LightStar");
    // The lit blocks are also moved by half a unit along z, and this has to be undone together
    // with the materials.
    EXPECT_FLOAT_EQ(BlockVisual(0, 0)->transform().localPosition().z, -0.5f);
    for (int i = 0; i < pieceCells.childCount(); ++i)
        EXPECT_EQ(MaterialName(&pieceCells.GetChild(i)->gameObject()), "Light") << "piece cell " << i;

    // At (5, 3) the piece completes no line, so the whole preview has to go. The star block must
    // return to its star look and not to the plain one.
    ASSERT_FALSE(drag.MoveAnchorTo(5, 3));
    EXPECT_EQ(MaterialName(BlockBody(0, 0)), "UnderBlock");
    EXPECT_EQ(MaterialName(BlockTop(0, 0)), "UnderBlock 1");
    EXPECT_EQ(MaterialName(BlockBody(0, 2)), "Star");
    EXPECT_FLOAT_EQ(BlockVisual(0, 0)->transform().localPosition().z, 0.0f);
    for (int i = 0; i < pieceCells.childCount(); ++i)
        EXPECT_EQ(MaterialName(&pieceCells.GetChild(i)->gameObject()), "UnderBlock") << "piece cell " << i;
    ASSERT_FALSE(drag.Release());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Board()[5], "0001110000");
}

// Sets neither board nor tray, so the values are those the game opened with. The best score is
// compared with the dump because its starting value is not fixed here.
TEST_F(Scoring, TheCountersShowTheStoredValuesWhenTheGameOpens) {
    const auto dump = Dump();
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_EQ(builder().score->text, "0");
    EXPECT_EQ(builder().bestscore->text, std::to_string(dump["best"].get<int>()));
    EXPECT_EQ(builder().coin->text, "0");
    EXPECT_TRUE(builder().modetotal[1]->activeSelf());
    EXPECT_FALSE(builder().modetotal[0]->activeSelf());
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
}

TEST_F(Scoring, DeveloperKeysSetTheScoreAndPlayTheClearBoardPanel) {
    // No piece is laid: the first key writes the score directly and the second opens the panel
    // without a clear. Ten frames are enough for it to show, and it closes by itself.
    ASSERT_FALSE(Script("key 1\nkey C\nframes 10"));
    EXPECT_EQ(Prefs::GetInt("Score"), 1000);
    EXPECT_TRUE(builder().clearTheScreen->activeSelf());
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(builder().clearTheScreen->activeSelf());
}

}  // namespace
}  // namespace brevora::scenario
