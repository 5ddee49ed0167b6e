// The tutorial as a new player meets it: two guided placements on prepared boards, the finger that shows
// the way, the skip button, the 10 coins at the end; restarts in the middle of it; and the two hints the
// same pointer gives later in play (the hold box for a stuck last piece, the rotate switch for a piece a
// turn would free).
#include <algorithm>
#include <string>
#include <vector>

#include "modes/finger_control.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "screens/setting.h"
#include "stored_runs.h"
#include "tool_panel_world.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using engine::Vector3;
using Json = nlohmann::ordered_json;

// A '1' is a taken cell, whether or not a block is drawn there. The only opening between the walls
// is column 5, rows 3 to 6, and the '1' at (2,5) and at (7,5) closes it above and below. The bar
// therefore fits with its anchor at (3,5) and nowhere else in that column.
const std::vector<std::string> kStep0Board = {
    "0000000000", "0000000000", "0000010000", "1111101111", "1111101111",
    "1111101111", "1111101111", "0000010000", "0000000000", "0000000000",
};
// The hole is two by two, rows 4 and 5 in columns 4 and 5, with taken cells on all four sides. The
// anchor that fits is its upper left cell, (4,4).
const std::vector<std::string> kStep1Board = {
    "0000110000", "0110110110", "0110110110", "0000110000", "1111001111",
    "1111001111", "0000110000", "0110110110", "0110110110", "0000110000",
};
// The parentheses matter: they ask for ten copies of the row, where braces would ask for a list of
// elements.
const std::vector<std::string> kEmptyBoard(10, "0000000000");
constexpr const char* kSkipButton = "Canvas/Guide/skipGuidance/Skip";
constexpr const char* kGiftCollectButton = "Canvas/GetItems/getitemsBG/Collect";

// Gives the parameterised tests readable names. It is a template so that any case struct with a
// `name` member can use it; GoogleTest wants these names unique within a suite and made of
// letters, digits and underscores.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// Events without an "analytics" key are passed over. The contains() test has to come first,
// because reading a missing key of a const Json is not allowed.
int Count(const std::vector<Json>& events, const std::string& analytics) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Json& e) {
        return e.contains("analytics") && e["analytics"] == analytics;
    }));
}

// The daily gift of a first start opens over the first step; a player collects it first.
std::string CollectGiftLines() {
    // Gives script text instead of clicking itself, so that TutorialRuns can feed it to its own
    // session. With the panel absent or hidden there is nothing to press and the script stays
    // without a click, which also lets a second start use the same path.
    const Setting* setting = Setting::Instance;
    if (!setting || !setting->getitemsBG || !setting->getitemsBG->activeInHierarchy()) return "";
    return std::string("click ") + kGiftCollectButton + "\nsettle\n";
}

class FreshTutorial : public ScenarioWorld {
protected:
    bool FreshInstall() const override { return true; }

    // The order counts. An ASSERT that fails in the base SetUp leaves only that function, hence
    // the check after it. The coins are read after the gift, so that the later +10 measures the
    // tutorial alone, and TakeEvents then drops what was sent up to here, including the event of
    // step 0 opening.
    void SetUp() override {
        ScenarioWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(CollectDailyGift());
        coinsAtStart_ = Prefs::GetInt("Coin");
        TakeEvents();
    }

    Json Tutorial() { return Dump()["tutorial"]; }
    FingerControl& finger() { return *FingerControl::Instance; }
    // Looks at what is drawn, the cell's second child, and not at the grid code. The two differ on
    // purpose in the tutorial boards.
    bool BlockShown(int row, int col) { return Cell(row, col)->transform().GetChild(1)->gameObject().activeSelf(); }
    // An empty slot is null in the dump and comes back as 0, so 0 means "no piece". The tray is
    // copied because the dump it is taken from is a temporary.
    int TrayTemplate(int slot) {
        const Json tray = Dump()["tray"];
        return tray[slot].is_null() ? 0 : tray[slot]["template"].get<int>();
    }
    // Lays step 0's bar into its column and lets the next step come in.
    void PlayStep0() {
        // The ASSERTs here return from this helper only, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. The stored "Guidance" goes from 0 to 1 with this placement, and
        // to 3 once the tutorial has ended.
        ASSERT_EQ(Drag("1", 3, 5), std::nullopt);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Prefs::GetInt("Guidance"), 1);
    }

    int coinsAtStart_ = 0;
};

// ---- the steps --------------------------------------------------------------------------------------

TEST_F(FreshTutorial, AFreshInstallOpensStepZeroWithTheSkipButtonAndTheFinger) {
    const Json dump = Dump();
    EXPECT_EQ(dump["screen"], "game");
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_EQ(BoardRows(), kStep0Board);
    EXPECT_EQ(TrayTemplate(0), 0);
    // Only the middle slot holds a piece during a step, which is why the tutorial drags all name
    // slot "1".
    EXPECT_EQ(TrayTemplate(1), 14);
    EXPECT_EQ(TrayTemplate(2), 0);
    const Json tutorial = dump["tutorial"];
    EXPECT_EQ(tutorial["guidance"], 0);
    EXPECT_EQ(tutorial["hint"], "step");
    EXPECT_TRUE(tutorial["skip"].get<bool>());
    EXPECT_FALSE(tutorial["arrows"].get<bool>());
    // The hold box is grey while the tutorial runs.
    const engine::Material* box = engine::Resources::LoadMaterial("Material/Box");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->color.r, 0.5f);
}

struct BlockedCase {
    const char* name;
    bool step1;
    int row, col;  // where the anchor of the step's piece is dropped
};
// GoogleTest finds this by its name and prints the case name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class TutorialBlockedPlace : public FreshTutorial, public ::testing::WithParamInterface<BlockedCase> {};

// The open place is walled by cells that look empty and hold code 1: one row off is no place.
TEST_P(TutorialBlockedPlace, APieceDroppedBesideTheOpenPlaceReturnsAndTheFingerStartsOver) {
    const BlockedCase& c = GetParam();
    if (c.step1) {
        ASSERT_NO_FATAL_FAILURE(PlayStep0());
    }
    // A refused drop must leave the board as it was, so the prepared board of the step is also the
    // expected result.
    const std::vector<std::string> board = c.step1 ? kStep1Board : kStep0Board;
    if (!c.step1) {
        // These are the two end cells of the gap. The checks show that the grid holds 1 there
        // while no block is drawn, so it is the grid code that refuses the drop.
        for (const auto& [row, col] : {std::pair{2, 5}, std::pair{7, 5}}) {
            EXPECT_EQ(builder().gridstate[row][col]->gridblockdata, 1) << row << "," << col;
            EXPECT_FALSE(BlockShown(row, col)) << row << "," << col << " looks empty";
        }
    }
    // Let the finger get well into its drag, so that a restart shows.
    auto dragging = [&] {
        // Being more than one unit from its start proves the finger is under way. Without that,
        // the later check that it stands at its start could pass with no restart at all.
        return finger().finger->activeSelf() &&
               (finger().finger->transform().position() - finger().initial).Magnitude() > 1.0f;
    };
    // The cap of 600 frames turns a finger that never moves into a failure at the next line
    // instead of an endless loop.
    for (int i = 0; i < 600 && !dragging(); ++i) Frames(1);
    ASSERT_TRUE(dragging());
    const Vector3 rest = Prop(Piece(1)).initialpos;

    // The empty result only says that the gesture was carried out, not that the piece was laid;
    // the board and the stored step below decide that.
    ASSERT_EQ(Drag("1", c.row, c.col), std::nullopt);
    EXPECT_EQ(BoardRows(), board) << "nothing laid";
    EXPECT_EQ(Prefs::GetInt("Guidance"), c.step1 ? 1 : 0);
    ASSERT_NE(Piece(1), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_LT((Piece(1)->transform().position() - rest).Magnitude(), 0.01f) << "back in its slot";
    // The finger's loop from its first stage: away for a second, then pressing at the slot.
    EXPECT_FALSE(Tutorial()["finger"].get<bool>());
    // The wait is just over the second the finger stays away, and short enough that it has not yet
    // left the slot when its position is compared.
    ASSERT_EQ(Script("wait 1.05"), std::nullopt);
    EXPECT_TRUE(Tutorial()["finger"].get<bool>());
    EXPECT_LT((finger().finger->transform().position() - finger().initial).Magnitude(), 0.01f);
    EXPECT_EQ(Tutorial()["hint"], "step");
}

// In step 0 the anchor at (2,5) lands on a taken cell, while at (4,5) it lands on a free one but
// the bar of four reaches row 7, which is taken. In step 1 both anchors, (1,1) and (4,3), land on
// a '1' themselves.
INSTANTIATE_TEST_SUITE_P(Steps, TutorialBlockedPlace,
                         ::testing::Values(BlockedCase{"Step0OneRowHigher", false, 2, 5},
                                           BlockedCase{"Step0OneRowLower", false, 4, 5},
                                           BlockedCase{"Step1OnABlockingSquare", true, 1, 1},
                                           BlockedCase{"Step1OneColumnOff", true, 4, 3}),
                         CaseName());

TEST_F(FreshTutorial, TwoPlacementsLeadToTheEndlessGameWithTenCoins) {
    ASSERT_NO_FATAL_FAILURE(PlayStep0());
    EXPECT_EQ(BoardRows(), kStep1Board);
    EXPECT_EQ(TrayTemplate(1), 12);
    EXPECT_TRUE(Tutorial()["skip"].get<bool>());

    ASSERT_EQ(Drag("1", 4, 4), std::nullopt);
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
    EXPECT_EQ(Prefs::GetInt("GuideFinish"), 1);
    // Compared with the balance after the gift, so neither placement may add coins beyond the ten.
    EXPECT_EQ(dump["coin"], coinsAtStart_ + 10);
    EXPECT_EQ(dump["score"], 0) << "the endless game starts from nothing";
    EXPECT_EQ(BoardRows(), kEmptyBoard);
    for (const auto& slot : dump["tray"]) EXPECT_FALSE(slot.is_null()) << "the first endless tray is dealt";
    EXPECT_EQ(dump["tutorial"]["hint"], "none");
    EXPECT_FALSE(dump["tutorial"]["skip"].get<bool>());
    EXPECT_FALSE(dump["tutorial"]["finger"].get<bool>());
    // The grey of the running tutorial has to give way to the look the builder keeps in
    // guidanceBoxLook.
    EXPECT_FLOAT_EQ(engine::Resources::LoadMaterial("Material/Box")->color.r, builder().guidanceBoxLook.r);

    const std::vector<Json> events = TakeEvents();
    EXPECT_EQ(Count(events, "GuideEnter1Player"), 0) << "sent when step 0 opened";
    EXPECT_EQ(Count(events, "GuideEnter2Player"), 1);
    EXPECT_EQ(Count(events, "GuideFinishPlayer"), 1);
}

struct SkipCase {
    const char* name;
    bool inStep1;
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class TutorialSkip : public FreshTutorial, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(TutorialSkip, SkippingEndsTheTutorialWithTenCoinsAndItsFinishStored) {
    if (GetParam().inStep1) {
        ASSERT_NO_FATAL_FAILURE(PlayStep0());
    }
    // Read again here and not taken from coinsAtStart_, so that the difference covers the skip
    // alone even when step 0 was played first.
    const int coins = Prefs::GetInt("Coin");
    TakeEvents();
    ASSERT_EQ(Script(std::string("click ") + kSkipButton + "\nsettle"), std::nullopt);
    const Json dump = Dump();
    EXPECT_EQ(dump["coin"], coins + 10);
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
    EXPECT_EQ(Prefs::GetInt("GuideFinish"), 1) << "stored with the end, so the challenges can unlock";
    EXPECT_EQ(Prefs::GetInt("GuidanceEnd"), 1);
    EXPECT_EQ(BoardRows(), kEmptyBoard);
    for (const auto& slot : dump["tray"]) EXPECT_FALSE(slot.is_null());
    EXPECT_FALSE(dump["tutorial"]["skip"].get<bool>());
    EXPECT_EQ(Count(TakeEvents(), "GuideFinishPlayer"), 1);
}

// A skip while step 1 slides in: the step stands down, and no finger comes back over the endless game.
TEST_F(FreshTutorial, ASkipWhileAStepSlidesInLeavesTheEndlessGameWithoutTheFinger) {
    // PlayStep0 cannot be used here: it settles, and the slide this test has to interrupt would be
    // over.
    ASSERT_EQ(Drag("1", 3, 5), std::nullopt);
    // The second step slides in a second after the placement.
    for (int i = 0; i < 600 && !builder().guidancelaying; ++i) Frames(1);
    ASSERT_TRUE(builder().guidancelaying);
    // The two extra seconds give a delayed stage of the step time to show itself, should one have
    // survived the skip.
    ASSERT_EQ(Script(std::string("click ") + kSkipButton + "\nsettle\nwait 2"), std::nullopt);
    const Json tutorial = Tutorial();
    EXPECT_EQ(tutorial["guidance"], 3);
    EXPECT_EQ(tutorial["hint"], "none");
    EXPECT_FALSE(tutorial["finger"].get<bool>());
    EXPECT_FALSE(builder().guidancelaying);
    const Json dump = Dump();
    for (const auto& slot : dump["tray"]) EXPECT_FALSE(slot.is_null());
}

INSTANTIATE_TEST_SUITE_P(Steps, TutorialSkip,
                         ::testing::Values(SkipCase{"InStep0", false}, SkipCase{"InStep1", true}),
                         CaseName());

// Calls the pointer's entry directly with the step's own piece, without any stuck position. The
// running step must keep its hint, and the wait shows that the arrows do not turn up late either.
TEST_F(FreshTutorial, TheHoldBoxHintNeverRunsBeforeTheTutorialEnds) {
    finger().FingerMove(Piece(1));
    EXPECT_EQ(Tutorial()["hint"], "step");
    ASSERT_EQ(Script("wait 1"), std::nullopt);
    EXPECT_FALSE(Tutorial()["arrows"].get<bool>());
}

// ---- restarts ---------------------------------------------------------------------------------------

class TutorialRuns : public StoredRuns {
protected:
    bool FreshInstall() const override { return true; }

    // The gift lines are built only after the scene has settled, because they depend on whether
    // the panel is open at that moment. Run and Launch report through fatal failures, so each call
    // is wrapped to stop at the first one.
    void Start(std::uint32_t seed) {
        ASSERT_NO_FATAL_FAILURE(Launch(seed));
        ASSERT_NO_FATAL_FAILURE(Run("settle"));
        ASSERT_NO_FATAL_FAILURE(Run(CollectGiftLines()));
    }
    std::vector<Json> Events() {
        std::vector<Json> events;
        // The dump is kept in a named variable because the loop walks an array inside it; looping
        // over a temporary's member would leave that array dangling.
        const Json dump = session_->Dump();
        for (const auto& event : dump["events"]) events.push_back(event);
        return events;
    }
    std::vector<std::string> Board() {
        std::vector<std::string> rows;
        const Json dump = session_->Dump();
        for (const auto& row : dump["board"]) rows.push_back(row.get<std::string>());
        return rows;
    }
    void DragLine(int row, int col) { Run("drag 1 " + std::to_string(row) + " " + std::to_string(col)); }
};

TEST_F(TutorialRuns, AKillDuringStepOneRestartsStepOneAndReportsNothingTwice) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    ASSERT_NO_FATAL_FAILURE(DragLine(3, 5));
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    ASSERT_EQ(Prefs::GetInt("Guidance"), 1);
    const std::vector<Json> first = Events();
    EXPECT_EQ(Count(first, "GuideEnter1Player"), 1);
    EXPECT_EQ(Count(first, "GuideEnter2Player"), 1);
    // The second start uses another seed on the same store, so the step and its board must come
    // from what was stored and not from the random deal.
    Kill();

    ASSERT_NO_FATAL_FAILURE(Start(4));
    EXPECT_EQ(Prefs::GetInt("Guidance"), 1);
    EXPECT_EQ(session_->Dump()["screen"], "game");
    EXPECT_EQ(Board(), kStep1Board);
    const std::vector<Json> again = Events();
    EXPECT_EQ(Count(again, "GuideEnter1Player"), 0);
    EXPECT_EQ(Count(again, "GuideEnter2Player"), 0) << "once ever";
    ASSERT_NO_FATAL_FAILURE(DragLine(4, 4));
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
    EXPECT_EQ(Count(Events(), "GuideFinishPlayer"), 1);
}

// The end of the tutorial and its finish flag used to be stored a second apart; a kill between them
// kept the challenges locked for good.
TEST_F(TutorialRuns, AKillJustAfterTheLastPlacementKeepsTheEndTheFinishAndTheCoins) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    ASSERT_NO_FATAL_FAILURE(DragLine(3, 5));
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    // Taken after step 0, so the ten coins checked after the restart can only come from the last
    // placement.
    const int coins = Prefs::GetInt("Coin");
    ASSERT_NO_FATAL_FAILURE(DragLine(4, 4));
    // Two frames and no settle: the kill has to come while the closing stages are still to run, so
    // only what was stored at once with the placement survives.
    ASSERT_NO_FATAL_FAILURE(Run("frames 2"));
    ASSERT_EQ(Prefs::GetInt("Guidance"), 3);
    Kill();

    ASSERT_NO_FATAL_FAILURE(Launch(4));
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
    EXPECT_EQ(Prefs::GetInt("GuideFinish"), 1);
    EXPECT_EQ(Prefs::GetInt("Coin"), coins + 10);
    EXPECT_EQ(Prefs::GetInt("GuideFinishPlayer"), 1);
}

TEST_F(TutorialRuns, AStoreThatEndedTheTutorialWithoutItsFinishGetsItAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    // Step 0 is still open at this point; the two writes make by hand a store whose tutorial has
    // ended but whose finish is not set. The next Launch must mend it on its own, as no settle or
    // input follows.
    Prefs::SetInt("Guidance", 3);
    Prefs::SetInt("GuideFinish", 0);
    Quit();
    ASSERT_NO_FATAL_FAILURE(Launch(4));
    EXPECT_EQ(Prefs::GetInt("GuideFinish"), 1);
}

// ---- the hints in play ------------------------------------------------------------------------------

// Every third column is full: nothing three cells wide fits, a single cell does.
std::vector<std::string> NoThreeAcross() {
    // Columns 2, 5 and 8 are filled, so each row reads "0010010010" and its widest free run is two
    // cells.
    std::vector<std::string> rows(10, std::string(10, '0'));
    for (auto& row : rows)
        for (int c = 2; c < 10; c += 3) row[c] = '1';
    return rows;
}

class PlayHints : public ToolPanelWorld {
protected:
    Json Tutorial() { return Dump()["tutorial"]; }
    float ArrowY() { return FingerControl::Instance->arrows->transform().position().y; }
};

TEST_F(PlayHints, TheHoldBoxArrowBobsUntilTheStuckPieceIsInTheBox) {
    SetBoard(NoThreeAcross());
    // Zeros leave the other two slots empty, which makes this the last piece, and it has no place
    // on the board.
    SetTray({25, 0, 0});
    EXPECT_EQ(Tutorial()["hint"], "holdbox");
    ASSERT_TRUE(Tutorial()["arrows"].get<bool>());
    const float top = ArrowY();
    ASSERT_EQ(Script("wait 0.5"), std::nullopt);
    EXPECT_LT(ArrowY(), top - 0.2f) << "it bobs down";

    // Drag aims at a board cell, but the hold box lies off the board, so the gesture is made in
    // steps and the anchor is moved to a world position.
    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    ASSERT_EQ(drag.MoveAnchorTo(Vector3{4.0f, -3.6f, 0}), std::nullopt);
    ASSERT_EQ(drag.Release(), std::nullopt);
    ASSERT_EQ(Script("wait 1.2"), std::nullopt);
    ASSERT_GT(builder().box->transform().childCount(), 0) << "held";
    EXPECT_FALSE(Tutorial()["arrows"].get<bool>());
    const float still = ArrowY();
    // Longer than the half second in which the arrow moved by more than 0.2 before, so the same
    // height now shows it is at rest.
    ASSERT_EQ(Script("wait 0.6"), std::nullopt);
    EXPECT_FLOAT_EQ(ArrowY(), still) << "no more bobbing";
}

TEST_F(PlayHints, TheRotationGuideLeadsThroughTheSwitchAndEndsForGoodWithAFittingTurn) {
    Prefs::SetInt("OpenRotate", 1);
    // Only a column of four is free: the lying bar of four fits nowhere until it stands.
    std::vector<std::string> rows(10, "1111111111");
    // The gap is one cell wide and four high, rows 3 to 6 of column 0. The lying bar needs four
    // cells side by side and finds one; after a quarter turn it fills the gap exactly.
    for (int r = 3; r <= 6; ++r) rows[r][0] = '0';
    SetBoard(rows);
    SetTray({13, 0, 0});
    Json tutorial = Tutorial();
    EXPECT_EQ(tutorial["hint"], "rotation");
    EXPECT_TRUE(tutorial["coinFinger"].get<bool>()) << "the switch first";
    EXPECT_EQ(Prefs::GetInt("RotateRulling"), 1);
    EXPECT_EQ(Prefs::GetInt("UnClick"), 1) << "the piece cannot be tapped yet";

    // Tests the order of the guide: until the switch is on, taps on the piece are barred, and
    // afterwards tapping is allowed but moving is not. SwitchOn also asserts that the switch was
    // off before.
    SwitchOn();
    ASSERT_EQ(Script("wait 0.6"), std::nullopt);
    tutorial = Tutorial();
    EXPECT_FALSE(tutorial["coinFinger"].get<bool>());
    EXPECT_TRUE(tutorial["finger"].get<bool>()) << "now at the piece";
    EXPECT_EQ(Prefs::GetInt("UnMove"), 1) << "it can only be turned";
    EXPECT_EQ(Prefs::GetInt("UnClick"), 0);

    Tap("0");
    EXPECT_TRUE(Prop(Piece(0)).isusable);
    EXPECT_EQ(Prefs::GetInt("RotateRull"), 1);
    // These flags bar taps and moves while the guide runs. One left at 1 would go on restricting
    // the player after the guide has ended.
    for (const char* key : {"RotateRulling", "UnMove", "UnClick"}) EXPECT_EQ(Prefs::GetInt(key), 0) << key;
    ASSERT_EQ(Script("wait 1.1"), std::nullopt);
    tutorial = Tutorial();
    EXPECT_EQ(tutorial["hint"], "none");
    EXPECT_FALSE(tutorial["finger"].get<bool>());

    // Never again: the next piece a turn would free gets the hold-box hint instead.
    ASSERT_EQ(PressSwitch(), std::nullopt);
    // Board and piece are the same as at the start of the test, so the different hint comes from
    // the guide having been completed, recorded in "RotateRull".
    SetTray({13, 0, 0});
    EXPECT_EQ(Tutorial()["hint"], "holdbox");
    EXPECT_EQ(Prefs::GetInt("RotateRulling"), 0);
}

}  // namespace
}  // namespace brevora::scenario
