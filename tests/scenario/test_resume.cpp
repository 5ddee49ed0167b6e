// Saving and resuming the board as a player meets it: a game is played with pointer events, the program
// quits and starts again on the same data folder (the SQLite store, a different seed, so that only the
// store can bring anything back), and the board, tray, hold box, stars and score are where they were.
// Calendar days are resumed the way the calendar's play button does, through Normal.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "board/seams.h"
#include "modes/calendar.h"
#include "modes/record.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "stored_runs.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using Json = nlohmann::ordered_json;

const std::vector<std::string> kEmpty(10, "0000000000");

// Names parameterised cases after their case.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// The first game's first tray is fixed: a 3 x 3 square, a five-bar and a 3 x 3 square.
const std::vector<int> kFirstTray = {25, 23, 25};

class Resume : public StoredRuns {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StoredRuns::SetUp());
        ASSERT_NO_FATAL_FAILURE(Start(/*settle=*/true));
    }

    void TearDown() override {
        if (Calendar::Instance) Calendar::Instance->totalLevel = 0;
        StoredRuns::TearDown();
    }

    void Start(bool settle) {
        // Every start draws differently: what comes back must come from the store.
        ASSERT_NO_FATAL_FAILURE(Launch(++seed_));
        // The game opens on the start screen: the stored game comes back through its continue button,
        // once the first frame has taken the loading cover away (an unfinished tutorial opens the game
        // by itself).
        runner_->Frames(1);
        if (session_->Dump()["screen"] == "start") {
            ASSERT_NO_FATAL_FAILURE(Run("click Canvas/StartPanel/StartButtons/Continue"));
        }
        if (settle) {
            ASSERT_TRUE(runner_->Settle());
        }
        session_->Dump();
    }

    void Stop() { Quit(); }

    // Quits and starts again on the same data folder. Unsettled, the first frames of the resume run
    // by hand.
    void Restart(bool settle = true) {
        Stop();
        ASSERT_NO_FATAL_FAILURE(Start(settle));
    }

    // ---- acting ----------------------------------------------------------------------------------

    bool Settle() { return runner_->Settle(); }
    void Frames(int n) { runner_->Frames(n); }
    void Drag(int slot, int row, int col) {
        const auto problem = DragPiece(*host_, std::to_string(slot), row, col);
        ASSERT_FALSE(problem) << *problem;
        ASSERT_TRUE(Settle());
    }
    void Hold(int slot) {
        const auto problem = HoldPiece(*host_, std::to_string(slot));
        ASSERT_FALSE(problem) << *problem;
        ASSERT_TRUE(Settle());
        ASSERT_NE(Held(), nullptr) << "the hold box did not take the piece of slot " << slot;
    }

    // ---- reading ---------------------------------------------------------------------------------

    Json Dump() { return session_->Dump(); }
    Builder& builder() { return *Builder::Instance; }
    BlockControl& control() { return *BlockControl::Instance; }
    GameObject* Cell(int row, int col) { return builder().Cell(row, col); }
    GameObject* Slot(int slot) { return &builder().blockbuilder->transform().GetChild(slot)->gameObject(); }
    GameObject* Piece(int slot) {
        engine::Transform& holder = Slot(slot)->transform();
        return holder.childCount() > 0 ? &holder.GetChild(0)->gameObject() : nullptr;
    }
    GameObject* Held() {
        engine::Transform& box = builder().box->transform();
        return box.childCount() > 0 ? &box.GetChild(0)->gameObject() : nullptr;
    }
    static BlockProp& Prop(GameObject* piece) { return *piece->GetComponent<BlockProp>(); }
    static GameObject* PieceCell(GameObject* piece, int index) {
        return &piece->transform().GetChild(0)->GetChild(index)->gameObject();
    }
    static std::string MaterialName(GameObject* object) {
        auto* renderer = object ? object->GetComponent<engine::MeshRenderer>() : nullptr;
        return renderer && renderer->material ? renderer->material->name : "";
    }
    // Body and top material of a block (a piece cell, or a board cell's block body).
    static std::string Look(GameObject* body) {
        return MaterialName(body) + "/" + MaterialName(&body->transform().GetChild(0)->gameObject());
    }
    GameObject* BlockVisual(int row, int col) { return &Cell(row, col)->transform().GetChild(1)->gameObject(); }
    std::vector<int> TrayTemplates() {
        std::vector<int> templates;
        const Json dump = Dump();
        for (const auto& entry : dump["tray"]) templates.push_back(entry.is_null() ? 0 : entry["template"].get<int>());
        return templates;
    }
    // What a player sees of the game: everything but the frame, the time and the events.
    Json Game() {
        Json dump = Dump();
        for (const char* key : {"frame", "time", "busy", "events"}) dump.erase(key);
        // The count-down to midnight follows the clock, which runs on while the game restarts.
        if (dump.contains("challenges")) dump["challenges"].erase("countdown");
        return dump;
    }

    // ---- setting up ------------------------------------------------------------------------------

    // Ten rows of ten digits (cell codes), with their block visuals, then the no-move detection (which
    // saves the board in the endless modes).
    void SetBoard(const std::vector<std::string>& rows) {
        ASSERT_EQ(rows.size(), 10u);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const int code = rows[r][c] - '0';
                Grid* grid = builder().gridstate[r][c];
                grid->gridblockdata = code;
                grid->isstar = false;
                GameObject* visual = BlockVisual(r, c);
                visual->SetActive(code > 0);
                Builder::SetLook(&visual->transform().GetChild(0)->gameObject(), builder().looks().underBlock);
                if (visual->transform().childCount() > 2) engine::DestroyImmediate(&visual->transform().GetChild(2)->gameObject());
                if (code >= 2) {
                    GameObject* lock = engine::Instantiate(*engine::Resources::LoadTemplate(code == 3 ? "Prefabs/DoubleLock" : "Prefabs/Lock"),
                                                           &visual->transform());
                    lock->transform().SetPosition(Cell(r, c)->transform().position());
                }
            }
        control().DetectionResidue();
    }
    // A star on a laid block, as a star piece leaves it.
    void StarCell(int row, int col) {
        builder().gridstate[row][col]->isstar = true;
        Builder::SetLook(&BlockVisual(row, col)->transform().GetChild(0)->gameObject(), builder().looks().star);
    }
    // A star on a piece on hand, as the star bar's dealing gives it.
    void StarPiece(GameObject* piece, int cell) {
        Prop(piece).isstar = true;
        Prop(piece).starpos = cell;
        control().ColorChange(piece);
    }
    // The board, tray and hold box emptied, as leaving a mode leaves them for the next one.
    void ClearBoard() {
        Builder& b = builder();
        auto recycle = [&](GameObject* piece) {
            if (!piece) return;
            piece->SetActive(false);
            piece->transform().SetParent(&b.underblockcycle->transform(), true);
        };
        for (int slot = 0; slot < 3; ++slot) recycle(Piece(slot));
        recycle(Held());
        BoxProp::Instance->isuse = false;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                GameObject* visual = BlockVisual(r, c);
                if (visual->transform().childCount() > 2) engine::DestroyImmediate(&visual->transform().GetChild(2)->gameObject());
                visual->SetActive(false);
                b.gridstate[r][c]->gridblockdata = 0;
                b.gridstate[r][c]->isstar = false;
            }
    }
    // Enters the calendar day as its play button does, on a cleared board.
    void PlayCalendarDay(int day) {
        ClearBoard();
        builder().mode = Mode::Calendar;
        Calendar::Instance->totalLevel = day;
        builder().Normal();
        ASSERT_TRUE(Settle());
    }
    // Writes the snapshot the way every saving moment does.
    void Save() { Record::recordall(); }

private:
    std::uint32_t seed_ = 6;
};

// ---- quitting and starting again -----------------------------------------------------------------------

TEST_F(Resume, APlayedGameComesBackWithItsBoardTrayHoldBoxStarsAndScore) {
    Drag(0, 0, 0);
    Drag(2, 0, 3);
    Hold(1);
    Prefs::SetInt("Coin", 4);
    StarCell(1, 1);
    // The second tray (a vertical five, a four-bar, a square): one more placement, and the four-bar
    // gets a star.
    ASSERT_EQ(TrayTemplates(), (std::vector<int>{24, 13, 25}));
    Drag(0, 5, 9);
    StarPiece(Piece(1), 2);
    control().DetectionResidue();
    const Json before = Game();
    ASSERT_GT(before["score"].get<int>(), 0);
    ASSERT_FALSE(before["box"].is_null());

    Restart();
    EXPECT_EQ(Game(), before);
    EXPECT_TRUE(BoxProp::Instance->isuse);
    EXPECT_EQ(Look(&BlockVisual(1, 1)->transform().GetChild(0)->gameObject()), "Star/Star 1");
    EXPECT_EQ(Look(PieceCell(Piece(1), 2)), "Star/Star 1");
    EXPECT_TRUE(control().isuse);
    // And the game goes on from there.
    Drag(2, 5, 0);
    EXPECT_EQ(Dump()["board"][5].get<std::string>().substr(0, 1), "1");
}

// A tutorial step outside 0..3 is read as the nearest step, so a finished tutorial stays finished and
// the game comes back ready to play.
TEST_F(Resume, AStoredTutorialStepOutsideItsRangeIsReadAsTheNearest) {
    for (const auto& [stored, read] : {std::pair{7, 3}, std::pair{2147483647, 3}, std::pair{-2, 0}}) {
        Prefs::SetInt("Guidance", stored);
        Restart();
        EXPECT_EQ(Prefs::GetInt("Guidance"), read) << "stored " << stored;
        if (read == 3) {
            EXPECT_TRUE(control().isuse) << "stored " << stored;
            EXPECT_EQ(TrayTemplates().size(), 3u) << "stored " << stored;
        }
    }
}

TEST_F(Resume, AnEmptyBoardResumesWithItsTrayReevaluatedAndSavedAtOnce) {
    ASSERT_EQ(TrayTemplates(), kFirstTray);
    // The saved tray says no piece fits; on the empty board every one does.
    for (int k = 0; k < 3; ++k) Prefs::SetInt("UnderBlockState" + std::to_string(k), 0);

    Restart(/*settle=*/false);
    Frames(2);
    EXPECT_EQ(TrayTemplates(), kFirstTray);
    EXPECT_FALSE(control().isuse) << "no picks while the tray slides in";
    EXPECT_FALSE(Prop(Piece(0)).isusable) << "the tray comes back as it was saved";
    EXPECT_EQ(Look(PieceCell(Piece(0), 0)), "UnderBlockGray/UnderBlockGray 1");
    EXPECT_GT(Slot(0)->transform().localPosition().x, -14.0f);
    EXPECT_LT(Slot(0)->transform().localPosition().x, -4.0f) << "the tray is still sliding in";

    ASSERT_TRUE(Settle());
    EXPECT_TRUE(control().isuse);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(Slot(k)->transform().localPosition().x, 2.5f * static_cast<float>(k) - 4.0f);
        EXPECT_TRUE(Prop(Piece(k)).isusable) << "slot " << k;
        EXPECT_EQ(Prefs::GetInt("UnderBlockState" + std::to_string(k)), 1) << "saved again at once, slot " << k;
        EXPECT_FLOAT_EQ(Prop(Piece(k)).initialpos.x, Piece(k)->transform().position().x);
        EXPECT_FLOAT_EQ(Piece(k)->transform().localScale().x, builder().zoom);
    }
    EXPECT_EQ(Dump()["board"], Json(kEmpty));
    EXPECT_EQ(Look(PieceCell(Piece(0), 0)), "UnderBlock/UnderBlock 1");
}

TEST_F(Resume, ATrayWithOnePieceLeftResumesItInTheSameSlot) {
    Drag(0, 0, 0);
    Drag(2, 0, 3);
    ASSERT_EQ(TrayTemplates(), (std::vector<int>{0, 23, 0}));
    EXPECT_EQ(Prefs::GetString("UnderBlock0"), "0");
    EXPECT_EQ(Prefs::GetString("UnderBlock1"), "23");
    EXPECT_EQ(Prefs::GetString("UnderBlock2"), "0");
    const Json board = Dump()["board"];

    Restart();
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{0, 23, 0}));
    EXPECT_EQ(Dump()["board"], board);
    EXPECT_EQ(Slot(1)->transform().childCount(), 1);
    EXPECT_EQ(Piece(1)->name(), "23(Clone)");
    // It is picked and laid like any tray piece; the next fixed tray follows.
    Drag(1, 5, 0);
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{24, 13, 25}));
}

struct HeldStarCase {
    const char* name;
    bool fits;
    const char* look;
};

void PrintTo(const HeldStarCase& c, std::ostream* os) { *os << c.name; }

class HeldStar : public Resume, public ::testing::WithParamInterface<HeldStarCase> {};

TEST_P(HeldStar, AHeldStarPieceResumesWithItsStarGreyWhenItFitsNowhere) {
    Hold(1);
    StarPiece(Held(), 2);
    // No five free cells in a row or column: the five-bar fits nowhere.
    std::vector<std::string> rows = kEmpty;
    if (!GetParam().fits) rows = std::vector<std::string>(10, "0110110110");
    ASSERT_NO_FATAL_FAILURE(SetBoard(rows));
    ASSERT_EQ(Prop(Held()).isusable, GetParam().fits);
    EXPECT_EQ(Prefs::GetString("Box"), "23");
    EXPECT_EQ(Prefs::GetInt("BoxStarPos"), 2);
    EXPECT_EQ(Prefs::GetInt("BoxState"), 1);
    EXPECT_EQ(Prefs::GetInt("BoxBlockState"), GetParam().fits ? 1 : 0);

    Restart(/*settle=*/false);
    Frames(1);
    GameObject* held = Held();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(BoxProp::Instance->isuse);
    EXPECT_TRUE(Prop(held).isstar);
    EXPECT_EQ(Prop(held).starpos, 2);
    EXPECT_EQ(Look(PieceCell(held, 2)), GetParam().look);
    EXPECT_FLOAT_EQ(held->transform().localScale().x, builder().zoom);
    EXPECT_EQ(Prop(held).initialpos, held->transform().position());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Look(PieceCell(Held(), 2)), GetParam().look) << "and so after the tray is re-evaluated";
    EXPECT_EQ(Look(PieceCell(Held(), 0)), GetParam().fits ? "UnderBlock/UnderBlock 1" : "UnderBlockGray/UnderBlockGray 1");
}

INSTANTIATE_TEST_SUITE_P(Looks, HeldStar,
                         ::testing::Values(HeldStarCase{"Fits", true, "Star/Star 1"},
                                           HeldStarCase{"FitsNowhere", false, "StarGray/StarGray 1"}),
                         CaseName());

TEST_F(Resume, ACalendarDayKeepsItsLocksAndADoubleLockHitOnceComesBackAsOneLock) {
    builder().mode = Mode::Calendar;
    Calendar::Instance->totalLevel = 45;
    // Row 9 lacks the three cells of the fixed square's bottom row; (9, 5) holds a double lock.
    std::vector<std::string> rows = kEmpty;
    rows[2] = "2100000000";
    rows[9] = "0001131111";
    ASSERT_NO_FATAL_FAILURE(SetBoard(rows));
    StarCell(2, 1);
    Drag(0, 7, 0);  // the square fills rows 7 to 9, columns 0 to 2: row 9 clears
    const Json board = Dump()["board"];
    ASSERT_EQ(board[9], "0000020000") << "the double lock was hit once";
    ASSERT_EQ(board[2], "2100000000");
    EXPECT_EQ(Prefs::GetInt("Grid9545"), 2);
    EXPECT_EQ(Prefs::GetInt("Grid2045"), 2);
    EXPECT_EQ(Prefs::GetInt("GridStar2145"), 1);
    EXPECT_EQ(Prefs::GetString("UnderBlock045"), "0");
    EXPECT_EQ(Prefs::GetString("UnderBlock145"), "23");
    EXPECT_EQ(Prefs::GetString("UnderBlock245"), "25");
    EXPECT_EQ(Prefs::GetString("Box45"), "0");
    EXPECT_EQ(Prefs::GetInt("Grid95"), 0) << "the endless game's keys are its own";

    PlayCalendarDay(45);
    EXPECT_EQ(Dump()["board"], board);
    for (const auto& [row, col, name] : {std::tuple{9, 5, "Lock(Clone)"}, std::tuple{2, 0, "Lock(Clone)"}}) {
        engine::Transform& visual = BlockVisual(row, col)->transform();
        ASSERT_EQ(visual.childCount(), 3) << "one lock visual on (" << row << ", " << col << ")";
        EXPECT_EQ(visual.GetChild(2)->gameObject().name(), name);
        EXPECT_EQ(MaterialName(&visual.GetChild(2)->GetChild(0)->gameObject()), "Lock");
    }
    EXPECT_EQ(BlockVisual(2, 1)->transform().childCount(), 2);
    EXPECT_TRUE(builder().gridstate[2][1]->isstar);
    EXPECT_EQ(Look(&BlockVisual(2, 1)->transform().GetChild(0)->gameObject()), "Star/Star 1");
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{0, 23, 25}));
}

struct LockedRowCase {
    const char* name;
    int day;              // the calendar day played, 0 for the endless game (resumed by a restart)
    int row;
    const char* laid;     // the row's cell codes as set
    std::vector<std::pair<const char*, int>> stored;  // its keys in the store
    const char* resumed;  // the row when the game is back
    const char* lock;     // the lock visual on the row's first cell then, null for none
};

void PrintTo(const LockedRowCase& c, std::ostream* os) { *os << c.name; }

class LockedRow : public Resume, public ::testing::WithParamInterface<LockedRowCase> {};

TEST_P(LockedRow, ARowWithLocksComesBackAsItsModeKeepsIt) {
    const LockedRowCase& c = GetParam();
    if (c.day > 0) {
        builder().mode = Mode::Calendar;
        Calendar::Instance->totalLevel = c.day;
    }
    std::vector<std::string> rows = kEmpty;
    rows[static_cast<std::size_t>(c.row)] = c.laid;
    ASSERT_NO_FATAL_FAILURE(SetBoard(rows));
    for (const auto& [key, value] : c.stored) EXPECT_EQ(Prefs::GetInt(key), value) << key;

    if (c.day > 0) {
        ASSERT_NO_FATAL_FAILURE(PlayCalendarDay(c.day));
    } else {
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
    EXPECT_EQ(Dump()["board"][c.row], c.resumed);
    engine::Transform& visual = BlockVisual(c.row, 0)->transform();
    if (!c.lock) {
        EXPECT_EQ(visual.childCount(), 2) << "no lock visual";
    } else {
        ASSERT_EQ(visual.childCount(), 3);
        EXPECT_EQ(visual.GetChild(2)->gameObject().name(), c.lock);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LockedRow,
    ::testing::Values(
        LockedRowCase{"EndlessSavesNoLocks", 0, 3, "1230000000", {{"Grid30", 1}, {"Grid31", 0}, {"Grid32", 0}}, "1000000000",
                      nullptr},
        LockedRowCase{"CalendarDoubleLockComesBackDouble", 200, 0, "3000000000", {{"Grid00200", 3}, {"Grid00", 0}},
                      "3000000000", "DoubleLock(Clone)"}),
    CaseName());

TEST_F(Resume, CalendarDaysOneAndElevenKeepTheirBoardsApart) {
    builder().mode = Mode::Calendar;
    // Run together without a separator, (1, 1) of day 1 and (0, 1) of day 11 would both be "Grid111".
    std::vector<std::string> dayOne = kEmpty;
    dayOne[1] = "0100000000";
    std::vector<std::string> dayEleven = kEmpty;
    dayEleven[0] = "0100000000";
    Calendar::Instance->totalLevel = 1;
    ASSERT_NO_FATAL_FAILURE(SetBoard(dayOne));
    Calendar::Instance->totalLevel = 11;
    ASSERT_NO_FATAL_FAILURE(SetBoard(dayEleven));
    EXPECT_EQ(Prefs::GetInt("Grid111"), 1);
    EXPECT_EQ(Prefs::GetInt("Grid011"), 0);
    EXPECT_EQ(Prefs::GetInt("Grid0111"), 1);
    EXPECT_EQ(Prefs::GetInt("Grid1111"), 0);

    PlayCalendarDay(1);
    EXPECT_EQ(Dump()["board"], Json(dayOne));
    PlayCalendarDay(11);
    EXPECT_EQ(Dump()["board"], Json(dayEleven));
    PlayCalendarDay(1);
    EXPECT_EQ(Dump()["board"], Json(dayOne));
}

struct EndedCase {
    const char* name;
    int best;  // the best score before; the played score is above 0 and below 1000
    bool bestFromScore;
};

void PrintTo(const EndedCase& c, std::ostream* os) { *os << c.name; }

class EndedGame : public Resume, public ::testing::WithParamInterface<EndedCase> {};

TEST_P(EndedGame, AStoredGameThatEndedStartsAfreshAndKeepsTheBestScore) {
    Drag(0, 0, 0);
    Drag(1, 5, 0);
    const int played = Prefs::GetInt("Score");
    ASSERT_GT(played, 0);
    // The game ended (its revive offer opened); the program was left there.
    Prefs::SetInt("CurState", 2);
    Prefs::SetInt("BestScore", GetParam().best);
    for (const char* key : {"ClickBoom", "Level2", "Level3", "Level4", "Probability", "Afresh", "LevelDifficulty"}) Prefs::SetInt(key, 1);
    const int reel = Prefs::GetInt("Reel");

    Restart();
    EXPECT_EQ(Dump()["board"], Json(kEmpty)) << "the stored board is not read";
    EXPECT_EQ(Held(), nullptr);
    const int best = GetParam().bestFromScore ? played : GetParam().best;
    EXPECT_EQ(Prefs::GetInt("BestScore"), best);
    EXPECT_EQ(Prefs::GetInt("Score"), 0);
    EXPECT_EQ(builder().score->text, "0");
    EXPECT_EQ(builder().bestscore->text, std::to_string(best));
    EXPECT_EQ(Prefs::GetInt("Reel"), reel + 1);
    for (const char* key : {"CurState", "ClickBoom", "Level2", "Level3", "Level4", "Probability", "Afresh", "LevelDifficulty"})
        EXPECT_EQ(Prefs::GetInt(key), 0) << key;
    // The fixed trays of the first game still count: its second tray is dealt, and saved.
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{24, 13, 25}));
    EXPECT_EQ(Prefs::GetString("UnderBlock0"), "24");
    EXPECT_EQ(Prefs::GetInt("Grid00"), 0);
    EXPECT_TRUE(control().isuse);
}

INSTANTIATE_TEST_SUITE_P(Best, EndedGame,
                         ::testing::Values(EndedCase{"BelowTheScore", 5, true}, EndedCase{"AboveTheScore", 5000, false}),
                         CaseName());

// ---- what survives a stop at any moment ----------------------------------------------------------------

struct BrokenTrayCase {
    const char* name;
    std::vector<const char*> names;  // per slot: a saved name, or null for a missing key
};

void PrintTo(const BrokenTrayCase& c, std::ostream* os) { *os << c.name; }

class BrokenTray : public Resume, public ::testing::WithParamInterface<BrokenTrayCase> {};

// Stopped between the placement that emptied the tray and the refill that follows it, a game saved an
// empty tray; a damaged store may lose keys or hold names that are no pieces. Each resumes into a game
// that can be played on.
TEST_P(BrokenTray, ATrayWithNothingToPlayIsDealtAfresh) {
    Hold(1);
    Drag(0, 0, 0);
    const Json board = Dump()["board"];
    for (int k = 0; k < 3; ++k) {
        const char* name = GetParam().names[static_cast<std::size_t>(k)];
        if (name) Prefs::SetString("UnderBlock" + std::to_string(k), name);
        else Prefs::DeleteKey("UnderBlock" + std::to_string(k));
    }

    Restart();
    EXPECT_EQ(Dump()["board"], board);
    ASSERT_NE(Held(), nullptr) << "the hold box is read as it was";
    EXPECT_EQ(Held()->name(), "23(Clone)");
    const std::vector<int> tray = TrayTemplates();
    EXPECT_EQ(std::count(tray.begin(), tray.end(), 0), 0) << "a fresh tray of three";
    EXPECT_TRUE(control().isuse);
    for (int k = 0; k < 3; ++k) EXPECT_NE(Prefs::GetString("UnderBlock" + std::to_string(k)), "0");
}

INSTANTIATE_TEST_SUITE_P(Trays, BrokenTray,
                         ::testing::Values(BrokenTrayCase{"Emptied", {"0", "0", "0"}},
                                           BrokenTrayCase{"KeysMissing", {nullptr, nullptr, nullptr}},
                                           BrokenTrayCase{"NoPieceNames", {"Lock", "../1", "0"}}),
                         CaseName());

TEST_F(Resume, ANameThatIsNoPieceLeavesItsSlotEmptyAndTheOthersResume) {
    Prefs::SetString("UnderBlock0", "Grid");
    Restart();
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{0, 23, 25}));
    EXPECT_TRUE(control().isuse);
}

struct UnsavedModeCase {
    const char* name;
    Mode mode;
};

void PrintTo(const UnsavedModeCase& c, std::ostream* os) { *os << c.name; }

class UnsavedMode : public Resume, public ::testing::WithParamInterface<UnsavedModeCase> {};

TEST_P(UnsavedMode, NothingIsSavedOutsideTheEndlessModes) {
    const Json stored = Record::Stored(SnapshotKeys::ForEndless());
    builder().mode = GetParam().mode;
    std::vector<std::string> rows = kEmpty;
    rows[0] = "1111000000";
    ASSERT_NO_FATAL_FAILURE(SetBoard(rows));
    Save();
    EXPECT_EQ(Record::Stored(SnapshotKeys::ForEndless()), stored);
    EXPECT_EQ(Record::Stored(SnapshotKeys::ForDay(0)), Json::object());
}

INSTANTIATE_TEST_SUITE_P(Modes, UnsavedMode,
                         ::testing::Values(UnsavedModeCase{"Start", Mode::Start}, UnsavedModeCase{"Common", Mode::Common},
                                           UnsavedModeCase{"Flower", Mode::Flower}),
                         CaseName());

TEST_F(Resume, TheSnapshotHoldsEveryCellAndTheNamesOfTheTrayAndTheHoldBox) {
    Drag(0, 3, 5);
    const Json stored = Record::Stored(SnapshotKeys::ForEndless());
    // 100 cells with their stars; five slot names (the challenge slots stay "0"); the two pieces left
    // and the slot emptied keep their state and star keys; the empty hold box has only its name.
    EXPECT_EQ(stored.size(), 200u + 5u + 2u * 3u + 1u);
    EXPECT_EQ(stored["Grid37"], 1);
    EXPECT_EQ(stored["GridStar37"], 0);
    EXPECT_EQ(stored["Grid34"], 0);
    EXPECT_EQ(stored["UnderBlock0"], "0");
    EXPECT_EQ(stored["UnderBlock2"], "25");
    EXPECT_EQ(stored["UnderBlockState2"], 1);
    EXPECT_EQ(stored["UnderBlockStarPos2"], -1);
    EXPECT_EQ(stored["UnderBlock4"], "0");
    EXPECT_EQ(stored["Box"], "0");
    EXPECT_FALSE(stored.contains("BoxState"));
}

// ---- the script commands of long runs ----------------------------------------------------------------

TEST_F(Resume, HoldAndPlayParkAPieceAndLayTheGreedyMove) {
    std::vector<ScriptError> errors;
    ParseScript("hold 5\nhold box\nplay 1\n", errors);
    EXPECT_EQ(errors.size(), 3u) << "slots are 0..4; play takes nothing";

    auto script = [&](const std::string& text) {
        const auto commands = ParseScript(text, errors);
        ScriptError error;
        return runner_->Run(commands, error) ? std::string() : error.message;
    };
    EXPECT_EQ(script("hold 1\nsettle\n"), "");
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->name(), "23(Clone)");
    // The box is taken: the next piece comes back to its slot.
    EXPECT_EQ(script("hold\nsettle\n"), "");
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{25, 0, 25}));
    EXPECT_EQ(script("play\nsettle\n"), "");
    EXPECT_EQ(Dump()["board"][0], "1110000000") << "the first square at the first place, as the bot plays";
    EXPECT_EQ(script("hold 0\n"), "hold: tray slot 0 is empty");
}

}  // namespace
}  // namespace brevora::scenario
