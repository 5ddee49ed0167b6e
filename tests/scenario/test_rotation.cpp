// Turning pieces with the rotate switch, as a player does: the switch button, taps on tray pieces, the
// coin charge for laying a turned piece, the switch closing on the last coin, the pieces turning back,
// the coin counter's width, and the tool panel's reveal.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "tool_panel_world.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;

const std::vector<std::string> kEmpty(10, "0000000000");

// Degrees on the circle: 359.99 is near 0.
float AngleGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class RotationTest : public ToolPanelWorld {};

// ---- The switch ---------------------------------------------------------------------------------

TEST_F(RotationTest, TheSwitchTurnsItsImageAndShowsIconsOverPiecesThatMayTurn) {
    SetBoard(kEmpty);
    SetTray({13, 12, 2});  // a bar of four, the square (never turns), a bar of two
    EXPECT_EQ(Icons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(PatternSprite(), UIManager::kUnUseState);

    ASSERT_EQ(Script("click " + std::string(kSwitchButton)), std::nullopt);
    EXPECT_TRUE(ui().rotatorswitch);
    EXPECT_FALSE(ui().swtich) << "the animation runs";
    EXPECT_EQ(Icons(), (std::vector<bool>{true, false, true, false}));
    // Half-way through the first half-turn the image leans; at the end it stands upright, lit.
    Frames(6);
    EXPECT_GT(AngleGap(EulerZ(&ui().rotatorpattern->gameObject()), 0), 20.0f);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ui().swtich);
    EXPECT_LT(AngleGap(EulerZ(&ui().rotatorpattern->gameObject()), 0), 1e-3f);
    EXPECT_EQ(PatternSprite(), UIManager::kUseState);
    EXPECT_FLOAT_EQ(ui().rototeText_m->alpha, 1.0f) << "the hint shows while the switch is on";
    EXPECT_TRUE(Rotator()["on"].get<bool>());

    // The icons spin clockwise while the switch is on.
    GameObject* icon = &builder().rotaterbuilder->transform().GetChild(0)->GetChild(0)->gameObject();
    const float before = EulerZ(icon);
    Frames(30);
    EXPECT_NEAR(AngleGap(EulerZ(icon), before), 10.0f, 0.5f);

    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_FALSE(ui().rotatorswitch);
    EXPECT_EQ(Icons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(PatternSprite(), UIManager::kUnUseState);
    EXPECT_FLOAT_EQ(ui().rototeText_m->alpha, 0.0f);
    EXPECT_TRUE(control().isuse);
}

TEST_F(RotationTest, WithoutCoinsOrDuringTheBombCountDownTheSwitchStaysOff) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    SetCoins(0);
    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_FALSE(ui().rotatorswitch);
    SetCoins(3);
    control().barswitch = true;
    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_FALSE(ui().rotatorswitch);
    ui().ResetSwitch();
    EXPECT_FALSE(control().barswitch);
    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_TRUE(ui().rotatorswitch);
}

TEST_F(RotationTest, ASecondPressDuringTheAnimationIsIgnored) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    ASSERT_EQ(Script("click " + std::string(kSwitchButton) + "\nclick " + kSwitchButton), std::nullopt);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ui().rotatorswitch);
}

// ---- Turning ------------------------------------------------------------------------------------

TEST_F(RotationTest, ATapTurnsAPieceAQuarterClockwiseAndLiftsItForItsNewHeight) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    SwitchOn();
    GameObject* bar = Piece(0);
    TakeSounds();
    Tap("0");
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"block_turn"}));
    EXPECT_EQ(Prop(bar).currotateindex, 1);
    EXPECT_LT(AngleGap(EulerZ(bar), -90), 1e-2f);
    EXPECT_NEAR(WorldY(bar), RestY(bar, 1), 1e-4f);
    EXPECT_NEAR(Prop(bar).initialpos.y, RestY(bar, 1), 1e-4f);
    // The cells stand upright again, and the piece is measured standing: a column of four.
    for (int i = 0; i < CellsOf(bar).childCount(); ++i) EXPECT_LT(AngleGap(EulerZ(&CellsOf(bar).GetChild(i)->gameObject()), 0), 1e-2f);
    EXPECT_EQ(Prop(bar).vector2Ints, (std::vector<rules::CellOffset>{{0, 0}, {0, -1}, {0, -2}, {0, -3}}));
    EXPECT_EQ(Dump()["tray"][0]["rot"], 1);
    EXPECT_TRUE(control().isuse);
    EXPECT_TRUE(control().rotating);
    // Four taps bring it round.
    Taps("0", 3);
    EXPECT_EQ(Prop(bar).currotateindex, 0);
    EXPECT_LT(AngleGap(EulerZ(bar), 0), 1e-2f);
}

TEST_F(RotationTest, ASquareWithoutAStarCannotTurnAndAPressOnItIsADrag) {
    SetBoard(kEmpty);
    SetTray({12, 13, 0});
    SwitchOn();
    EXPECT_EQ(Icons(), (std::vector<bool>{false, true, false, false}));
    GameObject* square = Piece(0);
    TakeSounds();
    Tap("0");
    // The press became a drag on its first frame, so the release sends the square back.
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"block_bug"}));
    EXPECT_EQ(Prop(square).currotateindex, 0);
    EXPECT_LT(AngleGap(EulerZ(square), 0), 1e-3f);
}

TEST_F(RotationTest, ATurnThatFreesAStuckPieceEndsTheRotationGuide) {
    // Only a column of four is free: the lying bar of four fits nowhere until it stands.
    std::vector<std::string> rows(10, "1111111111");
    for (int r = 3; r <= 6; ++r) rows[r][0] = '0';
    SetBoard(rows);
    SetTray({13, 0, 0});
    ASSERT_FALSE(Prop(Piece(0)).isusable);
    // As while the rotation guide holds the piece: it may be turned, not dragged.
    engine::Prefs::SetInt("RotateRulling", 1);
    engine::Prefs::SetInt("UnMove", 1);
    SwitchOn();
    Tap("0");
    EXPECT_TRUE(Prop(Piece(0)).isusable);
    EXPECT_EQ(Prop(Piece(0)).usablearea, 1);
    EXPECT_EQ(Prop(Piece(0)).vec, (rules::CellOffset{0, 3}));
    EXPECT_EQ(engine::Prefs::GetInt("RotateRull"), 1);
    EXPECT_EQ(engine::Prefs::GetInt("RotateRulling"), 0);
    EXPECT_EQ(engine::Prefs::GetInt("UnMove"), 0);
    EXPECT_EQ(MaterialName(&CellsOf(Piece(0)).GetChild(0)->gameObject()), "UnderBlock");
}

// ---- The coin charge ----------------------------------------------------------------------------

struct ChargeCase {
    const char* name;
    int templ;
    int taps;
    bool pays;
    bool centreStar = false;  // the piece carries a star on its centre cell
};

class ChargeTest : public RotationTest, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(ChargeTest, LayingATurnedPiecePaysByHowItsLookRepeats) {
    const ChargeCase& c = GetParam();
    SetBoard(kEmpty);
    SetTray({c.templ, 1, 1});
    if (c.centreStar) {
        Prop(Piece(0)).isstar = true;
        Prop(Piece(0)).starpos = Prop(Piece(0)).centerpos;
    }
    SwitchOn();
    Taps("0", c.taps);
    ASSERT_EQ(Prop(Piece(0)).currotateindex, c.taps % 4);
    TakeEvents();
    ASSERT_EQ(Drag("0", 5, 5), std::nullopt);
    ASSERT_NE(BoardRows(), kEmpty) << "laid";
    const auto events = TakeEvents();
    EXPECT_EQ(engine::Prefs::GetInt("Coin"), c.pays ? 4 : 5);
    EXPECT_EQ(builder().coin->text, c.pays ? "4" : "5");
    EXPECT_EQ(Analytics(events, "UseRotateNum"), c.pays ? 1 : 0);
    EXPECT_TRUE(ui().rotatorswitch) << "coins are left";
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ChargeTest,
    ::testing::Values(ChargeCase{"BarUnturned", 13, 0, false}, ChargeCase{"BarOnce", 13, 1, true},
                      ChargeCase{"BarTwice", 13, 2, false}, ChargeCase{"BarThreeTimes", 13, 3, true},
                      ChargeCase{"CornerOnce", 6, 1, true}, ChargeCase{"CornerTwice", 6, 2, true},
                      ChargeCase{"CornerAllRound", 6, 4, false},
                      // A star on the centre of a piece whose four looks differ: laid while the switch is
                      // on, it always pays, turned or not.
                      ChargeCase{"CentreStarUnturned", 32, 0, true, true},
                      ChargeCase{"CentreStarAllRound", 32, 4, true, true}),
    [](const ::testing::TestParamInfo<ChargeCase>& param) { return std::string(param.param.name); });

TEST_F(RotationTest, TheLastCoinClosesTheSwitchAndTurnsTheTrayBack) {
    SetBoard(kEmpty);
    SetTray({13, 13, 2});
    SetCoins(1);
    SwitchOn();
    Tap("0");
    Tap("1");
    Tap("2");
    GameObject* second = Piece(1);
    GameObject* third = Piece(2);
    ASSERT_EQ(Prop(second).currotateindex, 1);
    ASSERT_EQ(Prop(third).currotateindex, 1);
    TakeEvents();
    ASSERT_EQ(Drag("0", 5, 5), std::nullopt);
    ASSERT_TRUE(Settle());

    EXPECT_EQ(engine::Prefs::GetInt("Coin"), 0);
    EXPECT_FALSE(ui().rotatorswitch);
    EXPECT_FALSE(Rotator()["on"].get<bool>());
    EXPECT_EQ(Icons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(PatternSprite(), UIManager::kUnUseState);
    EXPECT_FLOAT_EQ(ui().rototeText_m->alpha, 0.0f);
    for (GameObject* piece : {second, third}) {
        EXPECT_EQ(Prop(piece).currotateindex, 0);
        EXPECT_LT(AngleGap(EulerZ(piece), 0), 1e-2f);
        EXPECT_NEAR(WorldY(piece), RestY(piece, 0), 1e-4f);
        EXPECT_NEAR(Prop(piece).initialpos.y, RestY(piece, 0), 1e-4f);
    }
    EXPECT_EQ(Prop(second).vector2Ints, (std::vector<rules::CellOffset>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(control().isuse);

    // No coins, no switch; coins earned, it opens again.
    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_FALSE(ui().rotatorswitch);
    SetCoins(2);
    ASSERT_EQ(PressSwitch(), std::nullopt);
    EXPECT_TRUE(ui().rotatorswitch);
}

TEST_F(RotationTest, ClosingWithABarAtThreeQuartersSnapsToOneQuarterAndTurnsBackOneQuarter) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    SwitchOn();
    GameObject* bar = Piece(0);
    Taps("0", 3);
    ASSERT_LT(AngleGap(EulerZ(bar), -270), 1e-2f);

    ASSERT_EQ(Script("click " + std::string(kSwitchButton)), std::nullopt);
    // At once the look of one quarter (a half turn looks the same), then back the short way: a quarter
    // turn counter-clockwise, never through the half or three-quarter positions. The click's frame has
    // already taken the first step of the way: from 270 up, where without the snap it would go from 90
    // down.
    EXPECT_EQ(Prop(bar).currotateindex, 0);
    float last = EulerZ(bar);
    EXPECT_GT(last, 270.0f);
    EXPECT_LT(last, 290.0f);
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        float z = EulerZ(bar);
        if (z < 1) z += 360;  // 0 is the end of the way from 270 up to 360
        EXPECT_GE(z, last - 1e-3f) << "frame " << frame;
        EXPECT_LE(z, 360.0f + 1e-3f) << "frame " << frame;
        last = z;
    }
    ASSERT_TRUE(Settle());
    EXPECT_LT(AngleGap(EulerZ(bar), 0), 1e-2f);
    EXPECT_EQ(Prop(bar).vector2Ints, (std::vector<rules::CellOffset>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

// ---- The coin counter ---------------------------------------------------------------------------

struct CounterCase {
    int coinsAfter;  // the balance once the turned bar is laid
    float width;     // the counter's width then; 77 stands for "left as it was"
};

class CounterWidthTest : public RotationTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterWidthTest, TheCounterGrowsWithTheDigitsOfTheBalance) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    SetCoins(GetParam().coinsAfter + 1);
    SwitchOn();
    builder().coingroove->rectTransform()->sizeDelta.x = 77;
    Tap("0");
    ASSERT_EQ(Drag("0", 5, 5), std::nullopt);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(engine::Prefs::GetInt("Coin"), GetParam().coinsAfter);
    EXPECT_FLOAT_EQ(CounterWidth(), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Balances, CounterWidthTest,
                         ::testing::Values(CounterCase{99, 105}, CounterCase{100, 120}, CounterCase{999, 120},
                                           CounterCase{1000, 135}, CounterCase{9999, 135},
                                           CounterCase{10000, 150}, CounterCase{99999, 150},
                                           CounterCase{100000, 77}),
                         [](const ::testing::TestParamInfo<CounterCase>& param) {
                             return std::to_string(param.param.coinsAfter);
                         });

// ---- The switch for other screens ---------------------------------------------------------------

TEST_F(RotationTest, RestorePatternSwitchesOffAtOnceWithTheOtherSpellingOfTheSprite) {
    SetBoard(kEmpty);
    SetTray({13, 1, 1});
    SwitchOn();
    ui().RestorePattern();
    EXPECT_FALSE(ui().rotatorswitch);
    EXPECT_EQ(ui().rotatorpattern->sprite, engine::Resources::LoadSprite(UIManager::kUnUseState));
    ASSERT_TRUE(Settle());
    EXPECT_FLOAT_EQ(ui().rototeText_m->alpha, 0.0f);
}

TEST_F(RotationTest, PanelsHideTheIconsAndBringBackThoseOfPiecesThatMayTurn) {
    SetBoard(kEmpty);
    SetTray({13, 12, 0});
    ui().TemporaryClose();  // off: nothing to do
    SwitchOn();
    ui().TemporaryClose();
    EXPECT_EQ(Icons(), (std::vector<bool>{false, false, false, false}));
    ui().CloseToOpen();
    EXPECT_EQ(Icons(), (std::vector<bool>{true, false, false, false}));
}

// ---- The tool panel -----------------------------------------------------------------------------

class HiddenToolsTest : public ScenarioWorld {};

TEST_F(HiddenToolsTest, UntilRevealedThePanelIsHiddenAndTheRevealFadesItIn) {
    EXPECT_FALSE(Dump()["rotator"]["shown"].get<bool>());
    EXPECT_NE(Script("click Canvas/prop/rotatorbtn"), std::nullopt) << "a hidden switch cannot be pressed";
    GameObject* plate = builder().prop->transform().GetChild(0) ? &builder().prop->transform().GetChild(0)->gameObject() : nullptr;
    ASSERT_NE(plate, nullptr);
    auto* plateImage = plate->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(plateImage->color.a, 0.0f);

    builder().RotaterFade(true);
    EXPECT_EQ(engine::Prefs::GetInt("InvokeRotator"), 1);
    EXPECT_TRUE(plate->activeSelf());
    Frames(9);
    EXPECT_GT(plateImage->color.a, 0.2f);
    EXPECT_LT(plateImage->color.a, 0.8f);
    ASSERT_TRUE(Settle());
    EXPECT_FLOAT_EQ(plateImage->color.a, 1.0f);
    EXPECT_TRUE(Dump()["rotator"]["shown"].get<bool>());
    // The touch area stays clear; the sparkles were only switched on, and burst.
    auto* area = builder().prop->transform().GetChild(1)->gameObject().GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(area->color.a, 0.0f);
    EXPECT_TRUE(builder().prop->transform().GetChild(4)->GetChild(0)->gameObject().activeSelf());

    // Once revealed, a later hide does nothing.
    builder().RotaterFade(false);
    EXPECT_TRUE(plate->activeSelf());
}

// The reveal and the switch address the panel and the icons by child index.
TEST_F(HiddenToolsTest, ThePanelAndTheIconsAreLaidOutAsTheToolsAddressThem) {
    engine::Transform& panel = builder().prop->transform();
    ASSERT_EQ(panel.childCount(), 5);
    EXPECT_EQ(&panel.GetChild(0)->GetChild(0)->gameObject(), &UIManager::Instance->rotatorpattern->gameObject());
    EXPECT_NE(panel.GetChild(1)->gameObject().GetComponent<engine::Button>(), nullptr);
    EXPECT_EQ(panel.GetChild(2)->gameObject().GetComponent<engine::CanvasGroup>(), UIManager::Instance->rototeText_m);
    EXPECT_EQ(&panel.GetChild(3)->gameObject(), builder().coingroove);
    EXPECT_EQ(builder().coin->gameObject().transform().parent(), panel.GetChild(3));
    for (int i = 0; i < panel.GetChild(4)->childCount(); ++i)
        EXPECT_NE(panel.GetChild(4)->GetChild(i)->gameObject().GetComponent<engine::ParticleSystem>(), nullptr);

    engine::Transform& holders = builder().rotaterbuilder->transform();
    ASSERT_EQ(holders.childCount(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(holders.GetChild(i)->gameObject().name(), Slot(i)->name());
    EXPECT_EQ(holders.GetChild(UIManager::kBoxIcon)->gameObject().name(), builder().box->name());
    for (int i = 0; i < 4; ++i) EXPECT_NE(holders.GetChild(i)->GetChild(0)->gameObject().GetComponent<engine::SpriteRenderer>(), nullptr);
}

// The way to play with the tools before the star bar exists: the first lines of a script (or of a
// player's set-up) give the reveal flag and coins before the first frame.
TEST(ToolPanelAtStart, AStartWithTheRevealFlagShowsTheToolsAndTheSwitchWorks) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevora-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    {
        SessionOptions options;
        options.dataDir = pattern;
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.seed = 3;
        options.date = "2025-03-09T10:00:00";
        options.network = false;
        options.memoryPrefs = true;
        options.intPrefs = PastTutorial();
        Session session(options);
        ASSERT_TRUE(session.Start());
        TestHost host(session);
        std::ostringstream out;
        ScriptRunner runner(host, out);
        std::vector<ScriptError> errors;
        const auto commands = ParseScript(
            "pref set InvokeRotator int 1\npref set Coin int 4\nsettle\nclick Canvas/StartPanel/StartButtons/Continue\n"
            "settle\nclick Canvas/prop/rotatorbtn\nsettle\n",
            errors);
        ASSERT_TRUE(errors.empty());
        ScriptError error;
        ASSERT_TRUE(runner.Run(commands, error)) << error.message;
        const auto dump = session.Dump();
        EXPECT_TRUE(dump["rotator"]["shown"].get<bool>());
        EXPECT_TRUE(dump["rotator"]["on"].get<bool>());
        EXPECT_EQ(dump["coin"], 4);
        ASSERT_NE(Builder::Instance->coin, nullptr);
        EXPECT_EQ(Builder::Instance->coin->text, "4");
        session.Quit();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

}  // namespace
}  // namespace brevora::scenario
