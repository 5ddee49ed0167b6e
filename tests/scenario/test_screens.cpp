// The screen controller as a player meets it: the menu and its switches, the shade that every panel of
// the menu opens over, the start screen's continue and new game, home, the feedback form, rating and the
// board clear when a mode is left. The player acts through taps and clicks; the state comes from the
// dump ("panels", "mode", "board", "tray", "box") and the preference store.
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/util/config.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/device.h"
#include "platform/json_values.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vendor/game_services.h"
#include "scenario_world.h"
#include "stored_runs.h"
#include "screens/audio_manager.h"
#include "screens/destroy_self.h"
#include "screens/setting.h"
#include "screens/unpause_particle_system.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using Json = nlohmann::ordered_json;

// Ten rows of ten characters, with 0 for an empty cell. It is the form that BoardRows() returns,
// so the same constant serves as input to SetBoard and as the expected result of a clear.
const std::vector<std::string> kEmpty(10, "0000000000");

// These are object paths in the scene, and Click pastes them behind the script's "click " command.
// Renaming or moving an object in the scene therefore breaks the tests at run time, not at compile
// time. The paths under normalpanel work only while the menu shows a game's content, and those
// under startpanel only on the start screen.
constexpr const char* kGameMenu = "Canvas/GamePanel/GameButtons/Menu";
constexpr const char* kStartMenu = "Canvas/StartPanel/StartButtons/Menu";
constexpr const char* kContinue = "Canvas/StartPanel/StartButtons/Continue";
constexpr const char* kNewGame = "Canvas/StartPanel/StartButtons/NewGame";
constexpr const char* kHome = "Canvas/Menu/normalpanel/Home";
constexpr const char* kMenuClose = "Canvas/Menu/Close";
constexpr const char* kMusicSwitch = "Canvas/Menu/Music/Switch";
constexpr const char* kSoundSwitch = "Canvas/Menu/Sound/Switch";
constexpr const char* kShakeSwitch = "Canvas/Menu/Shake/Switch";
constexpr const char* kMail = "Canvas/Menu/startpanel/Mail/Button";
constexpr const char* kLike = "Canvas/Menu/startpanel/Like/Button";
constexpr const char* kSend = "Canvas/MailPanel/Form/Send";
constexpr const char* kMailClose = "Canvas/MailPanel/Close";
// A point on the shade beside every card.
constexpr const char* kTapShade = "tap 30 1100";

// Turns a case's name field into the test's name suffix. A parameter struct passed here needs a
// member called name. GoogleTest wants these names unique within a suite and made of letters,
// digits and underscores.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// The mechanism's state as the shade's four states name it.
std::string ShadeState(const Setting& s) {
    // The two flags change one after the other. click flips as a movement starts, and shadeswitch
    // follows when it ends. One round trip is therefore (click, shadeswitch) = (0,0), (1,0),
    // (1,1), (0,1) and back to (0,0), which leaves the last return for the closing state.
    if (!s.click && !s.shadeswitch) return "closed";
    if (s.click && !s.shadeswitch) return "opening";
    if (s.click && s.shadeswitch) return "open";
    return "closing";
}

// Helpers that use ASSERT macros return void, as GoogleTest requires, and a failure inside them
// leaves only the helper. Callers wrap them in ASSERT_NO_FATAL_FAILURE so that the test stops as
// well instead of going on from the wrong screen.
class Screens : public ScenarioWorld {
protected:
    Setting& setting() { return *Setting::Instance; }

    void Click(const std::string& path) {
        // Script hands back a description of what went wrong, or nothing when the line ran. A path
        // that cannot be clicked so fails here with its reason, not later in an unrelated check.
        const auto problem = Script("click " + path);
        ASSERT_FALSE(problem) << *problem;
    }
    void Run(const std::string& lines) {
        const auto problem = Script(lines);
        ASSERT_FALSE(problem) << *problem;
    }
    std::vector<std::string> Panels() {
        // The dump is kept in a named local because the loop below walks an array inside it. With
        // a temporary in the loop's range expression, the document could be destroyed before the
        // first pass.
        const Json dump = Dump();
        std::vector<std::string> names;
        for (const auto& name : dump["panels"]) names.push_back(name.get<std::string>());
        return names;
    }
    std::string Mode() { return Dump()["mode"].get<std::string>(); }
    int Taps(const std::vector<std::string>& sounds) {
        // Counts only the tap sound, so other effects played by the same action do not disturb the
        // number. Tests call TakeEvents() before the action to drop the sounds of the way there.
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), "block_tap"));
    }

    // The start screen, through the menu's home button when a game is on.
    void ToStartScreen() {
        if (Mode() != "Start") {
            ASSERT_NO_FATAL_FAILURE(Click(kGameMenu));
            // The menu has to be fully open before its home button is clicked, since the shade
            // ignores input while it moves. The second Settle lets the closing and the mode change
            // finish.
            ASSERT_TRUE(Settle());
            ASSERT_NO_FATAL_FAILURE(Click(kHome));
            ASSERT_TRUE(Settle());
        }
        ASSERT_EQ(Mode(), "Start");
    }
    // The endless game, through the start screen's continue button when it shows.
    void ToGame() {
        // Does nothing when a game is already on. The final check then also catches a mode that is
        // neither the start screen nor the endless game, which this helper has no way out of.
        if (Mode() == "Start") {
            ASSERT_NO_FATAL_FAILURE(Click(kContinue));
            ASSERT_TRUE(Settle());
        }
        ASSERT_EQ(Mode(), "Normal");
    }
    void OpenMenu() {
        ASSERT_NO_FATAL_FAILURE(Click(Mode() == "Start" ? kStartMenu : kGameMenu));
        ASSERT_TRUE(Settle());
        // Comparing the whole list shows that the menu is open and that no other panel is open
        // with it.
        ASSERT_EQ(Panels(), std::vector<std::string>{"menu"});
    }
    // A missing image or sprite gives an empty path, so a broken reference shows up as a failed
    // comparison and not as a crash.
    static std::string Sprite(const engine::Image* image) { return image && image->sprite ? image->sprite->path : ""; }
    // The local position is measured from the knob's parent, so it can be compared with the knob
    // constants wherever the menu itself stands on the canvas.
    static float KnobX(const GameObject* knob) { return knob->transform().localPosition().x; }
};

// ---- the menu and the shade -------------------------------------------------------------------------

struct DoubleTap {
    const char* name;
    int framesBetween;  // frames between the two taps (each click is one frame)
};

class MenuDoubleTap : public Screens, public ::testing::WithParamInterface<DoubleTap> {};

TEST_P(MenuDoubleTap, OpensTheMenuOnce) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    // ToGame may have clicked the continue button, which taps too. Dropping that sound here is
    // what makes the count of one below belong to the menu button.
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(kGameMenu));
    Frames(GetParam().framesBetween);
    // The second tap lands where the button is; the shade is over it by now.
    ASSERT_NO_FATAL_FAILURE(Click(kGameMenu));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Panels(), std::vector<std::string>{"menu"});
    EXPECT_EQ(ShadeState(setting()), "open");
    // A single tap sound shows that the second click never reached the menu's handler. Checking
    // the open panel alone would not tell a second opening from none.
    EXPECT_EQ(Taps(TakeSounds()), 1);
    EXPECT_EQ(setting().objclose, ObjClose::Menu);
}

// The cases put the second tap at three points of the opening: in the frame right after the first
// tap, midway, and shortly before the shade counts as open.
INSTANTIATE_TEST_SUITE_P(Taps, MenuDoubleTap,
                         ::testing::Values(DoubleTap{"NextFrame", 0}, DoubleTap{"WhileOpening", 8},
                                           DoubleTap{"JustBeforeItIsOpen", 14}),
                         CaseName());

// Follows one full opening and closing and looks at the flags both in the middle of each movement
// and after it. Click advances just one frame, so the state read straight after it is the moving
// one, while Settle runs on to the resting one.
TEST_F(Screens, TheShadeRunsThroughItsFourStatesAndIgnoresTapsWhileItMoves) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    Setting& s = setting();
    EXPECT_EQ(ShadeState(s), "closed");
    EXPECT_TRUE(control().isuse);

    ASSERT_NO_FATAL_FAILURE(Click(kGameMenu));
    EXPECT_EQ(ShadeState(s), "opening");
    EXPECT_FALSE(control().isuse) << "board input goes off as the panel opens";
    // Shade() is called on the controller itself, which skips the question of what lies under a
    // finger. If it were obeyed here, the shade would turn back and the state after Settle would
    // not be open.
    s.Shade();  // ignored while it opens
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShadeState(s), "open");
    EXPECT_TRUE(s.allswitch);
    EXPECT_FALSE(control().isuse);

    ASSERT_NO_FATAL_FAILURE(Click(kMenuClose));
    EXPECT_EQ(ShadeState(s), "closing");
    EXPECT_EQ(Panels(), std::vector<std::string>{"menu"}) << "a closing panel is open until its closing ends";
    // The same call during the closing must not reopen the panel or start a second closing. The
    // resting state below is closed, with objclose back at None.
    s.Shade();  // ignored while it closes
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ShadeState(s), "closed");
    EXPECT_FALSE(s.allswitch);
    EXPECT_EQ(s.objclose, ObjClose::None);
    EXPECT_TRUE(Panels().empty());
    EXPECT_FALSE(s.shade->activeSelf());
    EXPECT_TRUE(control().isuse) << "board input comes back when the panel has closed";
}

TEST_F(Screens, ATapOnTheShadeClosesTheMenu) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    // This tap goes by screen coordinates, not by an object path, so whatever is on top at that
    // point receives it. It has to be the shade and not the board beneath.
    ASSERT_NO_FATAL_FAILURE(Run(kTapShade));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(ShadeState(setting()), "closed");
}

// One combination of the two conditions for opening the menu in a game. Guidance 3 stands for a
// finished tutorial and 1 for one still running. Each refused case breaks just one condition, so
// neither can hide behind the other.
struct MenuGuard {
    const char* name;
    int guidance;     // "Guidance"
    bool topswitch;   // panels may open
    bool opens;
};

class MenuOpening : public Screens, public ::testing::WithParamInterface<MenuGuard> {};

TEST_P(MenuOpening, OpensInAGameOnlyAfterTheTutorialAndWhilePanelsMayOpen) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    // Both values are set after the game is reached, so they can affect the menu tap but not the
    // way there.
    Prefs::SetInt("Guidance", GetParam().guidance);
    setting().topswitch = GetParam().topswitch;
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(kGameMenu));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(!Panels().empty(), GetParam().opens);
    EXPECT_EQ(ShadeState(setting()), GetParam().opens ? "open" : "closed");
    // A refused tap is silent and leaves the board usable, so the guards have to be checked before
    // the sound is played and before board input is switched off.
    EXPECT_EQ(Taps(TakeSounds()), GetParam().opens ? 1 : 0);
    EXPECT_EQ(control().isuse, !GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Guards, MenuOpening,
                         ::testing::Values(MenuGuard{"AfterTheTutorial", 3, true, true},
                                           MenuGuard{"DuringTheTutorial", 1, true, false},
                                           MenuGuard{"PanelsBlocked", 3, false, false}),
                         CaseName());

TEST_F(Screens, TheMenuShowsTheStartScreensContentOrTheGamesContent) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_TRUE(setting().normalpanel->activeSelf());
    EXPECT_FALSE(setting().startpanel->activeSelf());
    // Home is clicked from the open menu, so this step also covers leaving a game while the shade
    // is up. The mode has to be Start afterwards, or OpenMenu below would pick the game's menu
    // button.
    ASSERT_NO_FATAL_FAILURE(Click(kHome));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Mode(), "Start");
    EXPECT_TRUE(Panels().empty()) << "home closes the menu";
    // On the start screen the menu opens in any tutorial state.
    Prefs::SetInt("Guidance", 0);
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_TRUE(setting().startpanel->activeSelf());
    EXPECT_FALSE(setting().normalpanel->activeSelf());
}

// ---- the puzzle page's guard ------------------------------------------------------------------------

enum class GuardAction { ShadeTap, CloseButton, Later };

struct GuardCase {
    const char* name;
    GuardAction action;  // taken 0.5 s into the guard's 2 s
    bool closes;
};

class GuardedPage : public Screens {
protected:
    // The puzzle page comes with the challenge screens; the guard belongs to the shade, so a panel of
    // the scene stands in for the page here.
    void OpenGuardedPage() {
        Setting& s = setting();
        // From here on the return panel and the puzzle page are the same object. That is why the
        // tests close the page with the button at Canvas/ReturnPanel/Stay, and why the open panel
        // is looked for in Panels() as usual.
        s.puzzlepage = s.returnpanel;
        s.UI(s.puzzlepage, ObjClose::PuzzlePage);
        // The wait runs as a sequence of its own beside the opening. isWait is true while it
        // lasts, and closing by the shade or by a close button is refused until it ends.
        s.StartSequence(s.WaitTime());
    }
};

class WaitGuard : public GuardedPage, public ::testing::WithParamInterface<GuardCase> {};

// The page's first 2 s: neither the shade nor a close button closes it, its later button does at once.
TEST_P(WaitGuard, HoldsTheShadeButNotTheLaterButton) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    OpenGuardedPage();
    // Half a second is enough for the opening to finish, so a refused tap below is refused by the
    // guard and not by a shade that is still moving. About 1.5 s of the guard are left.
    ASSERT_NO_FATAL_FAILURE(Run("wait 0.5"));
    ASSERT_TRUE(setting().isWait);
    TakeEvents();
    switch (GetParam().action) {
        case GuardAction::ShadeTap: ASSERT_NO_FATAL_FAILURE(Run(kTapShade)); break;
        case GuardAction::CloseButton: ASSERT_NO_FATAL_FAILURE(Click("Canvas/ReturnPanel/Stay")); break;
        // Later() is called directly, not through a click. It ends the guard and closes the page
        // in one go, which is why isWait is expected to be false in this case alone.
        case GuardAction::Later: setting().Later(); break;
    }
    // A fixed number of frames is used in place of Settle so that the checks surely fall inside
    // the 2 s. Once the guard had run out by itself, isWait would be false in all three cases and
    // would prove nothing.
    ASSERT_NO_FATAL_FAILURE(Run("frames 24"));  // the closing's 0.3 s, still inside the guard
    EXPECT_EQ(Panels().empty(), GetParam().closes);
    EXPECT_EQ(ShadeState(setting()), GetParam().closes ? "closed" : "open");
    EXPECT_EQ(setting().isWait, !GetParam().closes) << "Later ends the guard";
}

INSTANTIATE_TEST_SUITE_P(Actions, WaitGuard,
                         ::testing::Values(GuardCase{"ShadeTap", GuardAction::ShadeTap, false},
                                           GuardCase{"CloseButton", GuardAction::CloseButton, false},
                                           GuardCase{"Later", GuardAction::Later, true}),
                         CaseName());

TEST_F(GuardedPage, EndsAfterTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    OpenGuardedPage();
    // The two waits stand on either side of the limit: a tap just after 1.9 s is still refused,
    // and a further 0.2 s brings the total past 2 s, where the same tap closes the page.
    ASSERT_NO_FATAL_FAILURE(Run("wait 1.9"));
    ASSERT_NO_FATAL_FAILURE(Run(kTapShade));
    EXPECT_EQ(ShadeState(setting()), "open") << "still inside the guard";
    ASSERT_NO_FATAL_FAILURE(Run("wait 0.2"));
    EXPECT_FALSE(setting().isWait);
    ASSERT_NO_FATAL_FAILURE(Run(kTapShade));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(ShadeState(setting()), "closed");
}

// ---- the switches -----------------------------------------------------------------------------------

TEST_F(Screens, SoundOffPlaysNoTapAndSoundOnPlaysOne) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(kSoundSwitch));
    ASSERT_TRUE(Settle());
    // The key is stored the other way round from what its name suggests: 1 means off and 0 means
    // on. Music and Shake follow the same rule.
    EXPECT_EQ(Prefs::GetInt("Sound"), 1);
    EXPECT_TRUE(TakeSounds().empty()) << "turning sound off is silent";
    EXPECT_EQ(Sprite(setting().soundstate), Setting::kSwitchOff);
    EXPECT_FLOAT_EQ(KnobX(setting().soundswitch), Setting::kKnobOff);

    ASSERT_NO_FATAL_FAILURE(Click(kSoundSwitch));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("Sound"), 0);
    // Silence on the way off and one tap on the way on both follow from changing the key before
    // the tap is played. Off stores 1, so the tap is muted; on stores 0, so it is heard. Playing
    // first would swap the two results.
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"block_tap"}) << "turning sound on plays its tap";
    EXPECT_EQ(Sprite(setting().soundstate), Setting::kSwitchOn);
    EXPECT_FLOAT_EQ(KnobX(setting().soundswitch), Setting::kKnobOn);
}

struct SoundKey {
    const char* name;
    int stored;  // "Sound"
    bool heard;
};

class EffectSounds : public Screens, public ::testing::WithParamInterface<SoundKey> {};

// Any stored value but 0 keeps every effect silent, a placement's sounds included.
TEST_P(EffectSounds, PlayOnlyWhileSoundIsZero) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    SetBoard(kEmpty);
    // Piece 1 covers a single cell, so a drop at row 5, column 5 of an empty board gives exactly
    // the row 0000010000 and completes no line.
    SetTray({1, 1, 1});
    Prefs::SetInt("Sound", GetParam().stored);
    TakeEvents();
    const auto problem = Drag("0", 5, 5);
    ASSERT_FALSE(problem) << *problem;
    ASSERT_TRUE(Settle());
    // This makes sure that the piece really landed. Without it, the silent cases would also pass
    // when the drop had been refused and there was nothing to hear.
    EXPECT_EQ(BoardRows()[5], "0000010000");
    EXPECT_EQ(TakeSounds().empty(), !GetParam().heard);
}

// The values 2 and -1 tell a test for zero from a test for one: a check that mutes only when the
// key equals 1 would play sounds for both.
INSTANTIATE_TEST_SUITE_P(Stored, EffectSounds,
                         ::testing::Values(SoundKey{"On", 0, true}, SoundKey{"Off", 1, false},
                                           SoundKey{"Unknown", 2, false}, SoundKey{"Negative", -1, false}),
                         CaseName());

TEST_F(Screens, MusicAndVibrationSwitchesFlipTheirKeysAndShowTheirState) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    // The cast gives access to the volume that is really in force, which the preference store
    // alone cannot show. It yields null with any other audio backend, hence the check before first
    // use.
    auto* music = dynamic_cast<engine::NullAudio*>(&engine::Audio::Backend());
    ASSERT_NE(music, nullptr);
    TakeEvents();

    ASSERT_NO_FATAL_FAILURE(Click(kMusicSwitch));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("Music"), 1);
    // The default of 1 is deliberate. If the switch had not written the key at all, the read would
    // give 1 and fail, where a default of 0 would pass unnoticed.
    EXPECT_FLOAT_EQ(Prefs::GetFloat("BGM", 1), 0);
    EXPECT_FLOAT_EQ(music->musicVolume(), 0);
    EXPECT_EQ(Sprite(setting().musicstate), Setting::kSwitchOff);
    EXPECT_FLOAT_EQ(KnobX(setting().musicswitch), Setting::kKnobOff);

    ASSERT_NO_FATAL_FAILURE(Click(kShakeSwitch));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("Shake"), 1);
    EXPECT_EQ(Sprite(setting().shakestate), Setting::kSwitchOff);
    EXPECT_FLOAT_EQ(KnobX(setting().shakeswitch), Setting::kKnobOff);
    // Sound is still on here, so switching music off and vibration off give one tap each. Unlike
    // the sound switch, these two do not mute their own tap.
    EXPECT_EQ(Taps(TakeSounds()), 2) << "both switches tap, either way";

    ASSERT_NO_FATAL_FAILURE(Click(kMusicSwitch));
    // The second click follows without a Settle in between, so one switch must take input while
    // the other has only just been tapped.
    ASSERT_NO_FATAL_FAILURE(Click(kShakeSwitch));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("Music"), 0);
    EXPECT_FLOAT_EQ(music->musicVolume(), 1);
    EXPECT_EQ(Prefs::GetInt("Shake"), 0);
    EXPECT_EQ(Sprite(setting().musicstate), Setting::kSwitchOn);
    EXPECT_FLOAT_EQ(KnobX(setting().shakeswitch), Setting::kKnobOn);
}

// ---- continue and new game --------------------------------------------------------------------------

struct StartCase {
    const char* name;
    const char* button;
    int afresh;    // "Afresh"
    bool resumes;  // the stored game comes back
};

class StartButtons : public Screens, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartButtons, NewGameIsAlwaysFreshAndContinueResumesUnlessAfresh) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    SetBoard(kEmpty);
    SetTray({1, 2, 3});
    // Slots are counted from 0, so this drags the second piece of the tray, piece 2.
    const auto problem = Drag("1", 4, 4);
    ASSERT_FALSE(problem) << *problem;
    ASSERT_TRUE(Settle());
    // The position is recorded before going home, because home clears the board on screen. The
    // resumed game has to match this copy.
    const std::vector<std::string> played = BoardRows();
    const int score = Dump()["score"].get<int>();
    // A score of 0 would make the resumed and the fresh game look alike in the score checks below.
    ASSERT_GT(score, 0);

    ASSERT_NO_FATAL_FAILURE(ToStartScreen());
    EXPECT_EQ(BoardRows(), kEmpty) << "home clears the board";
    // The key is set after the start screen is reached, so nothing on the way there can overwrite
    // it before the button reads it.
    Prefs::SetInt("Afresh", GetParam().afresh);
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(GetParam().button));
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_EQ(Taps(TakeSounds()), 1);
    if (GetParam().resumes) {
        EXPECT_EQ(BoardRows(), played);
        EXPECT_EQ(dump["score"], score);
    } else {
        EXPECT_EQ(BoardRows(), kEmpty);
        EXPECT_EQ(dump["score"], 0);
        EXPECT_EQ(dump["best"], score) << "the dropped game's score is kept as the best";
    }
    // The size counts slots, not pieces. A used slot stays in the list as null, so the resumed
    // tray, with one piece already placed, still has three entries.
    EXPECT_EQ(dump["tray"].size(), 3u);
    EXPECT_TRUE(builder().modetotal[1]->activeSelf());
    EXPECT_FALSE(builder().modetotal[0]->activeSelf());
    EXPECT_TRUE(control().isuse);
}

INSTANTIATE_TEST_SUITE_P(Buttons, StartButtons,
                         ::testing::Values(StartCase{"Continue", kContinue, 0, true},
                                           StartCase{"ContinueAfresh", kContinue, 1, false},
                                           StartCase{"NewGame", kNewGame, 0, false},
                                           StartCase{"NewGameAfresh", kNewGame, 1, false}),
                         CaseName());

// ---- home and the board clear -----------------------------------------------------------------------

TEST_F(Screens, HomeEmptiesTheBoardTheTrayAndTheHoldBox) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    SetBoard({"1100000000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000011", "0000000001"});
    builder().gridstate[0][0]->isstar = true;
    // The star lives in two places, the flag in the grid and the look on the first child of the
    // block visual. Both are set by hand here, and both have to be reset: the flag through the
    // stars rows and the look through the material name UnderBlock.
    Builder::SetLook(&Cell(0, 0)->transform().GetChild(1)->GetChild(0)->gameObject(), builder().looks().star);
    // A lock overlay on a block: the block visual's third child.
    GameObject* visual = &Cell(9, 9)->transform().GetChild(1)->gameObject();
    engine::Instantiate(*engine::Resources::LoadTemplate("Prefabs/Lock"), &visual->transform());
    // Confirms that the overlay is in place as the third child. Only then does the later count of
    // two mean that it was removed and not that it was never there.
    ASSERT_EQ(visual->transform().childCount(), 3);
    SetTray({1, 2, 12});
    ASSERT_NO_FATAL_FAILURE(Run("hold 0\nsettle"));
    // Without a piece in the box at this point, finding the box empty after going home would say
    // nothing.
    ASSERT_FALSE(Dump()["box"].is_null());

    ASSERT_NO_FATAL_FAILURE(ToStartScreen());
    const Json dump = Dump();
    EXPECT_EQ(BoardRows(), kEmpty);
    EXPECT_EQ(dump["stars"][0], "0000000000");
    EXPECT_TRUE(dump["tray"].empty()) << dump["tray"];
    EXPECT_TRUE(dump["box"].is_null());
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_FALSE(Cell(r, c)->transform().GetChild(1)->gameObject().activeSelf()) << r << "," << c;
    EXPECT_EQ(MaterialName(&Cell(0, 0)->transform().GetChild(1)->GetChild(0)->gameObject()), "UnderBlock");
    EXPECT_EQ(visual->transform().childCount(), 2) << "the lock overlay is gone";
    // Every piece rests, hidden, in the recycle holder.
    for (const auto& piece : builder().underblockcycle->transform().children()) EXPECT_FALSE(piece->activeSelf());
    EXPECT_FALSE(builder().box->transform().parent()->gameObject().activeSelf()) << "the hold box hides on the start screen";
}

TEST_F(Screens, SkippingTheTutorialGivesTenCoinsAndStartsTheEndlessRules) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    // As the tutorial's second step leaves the store: no endless board was ever dealt.
    Prefs::SetInt("Guidance", 1);
    Prefs::SetInt("isFirst", 0);
    Prefs::SetInt("Coin", 4);
    // The test keeps this pointer and reads the colour through it again at the end. It sees the
    // restored colour because the game changes this same material object and not a copy.
    engine::Material* box = engine::Resources::LoadMaterial("Material/Box");
    ASSERT_NE(box, nullptr);
    // The colour the materials file gives the box.
    const engine::Color undimmed = engine::ReadColor(
        nlohmann::json::parse(std::ifstream(BREVORA_SOURCE_DIR "/assets/materials.json"))["Box"]["color"]);
    box->color = {0.5f, 0.5f, 0.5f, 1};  // as the tutorial dims it
    SetBoard({"1111100000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"});
    setting().SkipGuidance();
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    EXPECT_EQ(Prefs::GetInt("Guidance"), 3);
    EXPECT_EQ(Prefs::GetInt("GuidanceEnd"), 1);
    // The 4 coins stored above plus the 10 given for skipping.
    EXPECT_EQ(dump["coin"], 14);
    EXPECT_EQ(BoardRows(), kEmpty) << "the tutorial's board is cleared";
    EXPECT_FLOAT_EQ(box->color.r, undimmed.r) << "the hold box has its own colour again";
    EXPECT_FLOAT_EQ(box->color.g, undimmed.g);
    EXPECT_FLOAT_EQ(box->color.b, undimmed.b);
    // Counts the entries that hold a piece. The list's size would not do, since slots without a
    // piece are listed as null.
    int dealt = 0;
    for (const auto& entry : dump["tray"]) dealt += entry.is_null() ? 0 : 1;
    EXPECT_EQ(dealt, 3) << "a tray is dealt for the endless game";
}

TEST_F(Screens, TheReturnPanelOpensOverTheShadeAndItsQuietButtonCloses) {
    ASSERT_NO_FATAL_FAILURE(ToGame());
    TakeEvents();
    // Opens the panel through the controller, while the closing below goes through its real
    // button. Both play a tap, which makes the two counted at the end.
    setting().ReturnPanel();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Panels(), std::vector<std::string>{"returnpanel"});
    EXPECT_EQ(setting().objclose, ObjClose::ReturnFalse);
    EXPECT_FALSE(control().isuse);
    ASSERT_NO_FATAL_FAILURE(Click("Canvas/ReturnPanel/Stay"));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Panels().empty());
    EXPECT_TRUE(control().isuse);
    EXPECT_EQ(Taps(TakeSounds()), 2) << "its opening and its close button";
}

// ---- feedback and rating ----------------------------------------------------------------------------

TEST_F(Screens, TheFeedbackFormTakesTheMenusPlaceSendsAndThanks) {
    ASSERT_NO_FATAL_FAILURE(ToStartScreen());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NO_FATAL_FAILURE(Click(kMail));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Panels(), std::vector<std::string>{"mailpanel"}) << "the form takes the menu's place";
    EXPECT_EQ(setting().objclose, ObjClose::Mail);
    EXPECT_EQ(ShadeState(setting()), "open") << "the menu's shade stays";

    // The form and the thanks are found by their position among the panel's children, 3 and 4, and
    // the input field by its position in the form. Reordering these objects in the scene breaks
    // the test.
    GameObject* form = &setting().mailpanel->transform().GetChild(3)->gameObject();
    GameObject* thanks = &setting().mailpanel->transform().GetChild(4)->gameObject();
    auto* input = form->transform().GetChild(1)->gameObject().GetComponent<engine::InputField>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(form->activeSelf());
    EXPECT_FALSE(thanks->activeSelf());
    input->SetText("More levels, please");
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(kSend));
    // No Settle comes between the click and these checks: the form has to give way to the thanks,
    // and the text has to be cleared, within the frame of the click.
    EXPECT_FALSE(form->activeSelf());
    EXPECT_TRUE(thanks->activeSelf());
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(Taps(TakeSounds()), 1);

    ASSERT_NO_FATAL_FAILURE(Click(kMailClose));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(ShadeState(setting()), "closed");
    // Opened again, the form is back.
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NO_FATAL_FAILURE(Click(kMail));
    ASSERT_TRUE(Settle());
    // These are the same objects as before, so this shows that opening the form undoes the swap
    // made by sending.
    EXPECT_TRUE(form->activeSelf());
    EXPECT_FALSE(thanks->activeSelf());
}

TEST_F(Screens, TheRankingButtonTapsAndShowsTheBestScoresBoard) {
    // The services are one shared object that outlives a single test. Hiding the board first makes
    // sure that visible can only come from the click below, and hiding it again at the end leaves
    // the same start for the next test.
    engine::GameServices::Instance().HideLeaderboard();
    ASSERT_NO_FATAL_FAILURE(ToStartScreen());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click("Canvas/Menu/startpanel/Rank/Button"));
    const engine::LeaderboardScreenState& shown = engine::GameServices::Instance().LeaderboardScreen();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.leaderboardId, nuvel::Config::ID().GetValue("HighScore").value_or(""));
    EXPECT_EQ(Taps(TakeSounds()), 1);
    engine::GameServices::Instance().HideLeaderboard();
}

struct StoreAddress {
    const char* name;
    // An absent value and an empty string are different cases: the first leaves the key out of the
    // configuration, the second writes the key with no text.
    std::optional<std::string> appUrl;  // "AppUrl" of the configuration
    bool opened;
};

class RateButton : public Screens, public ::testing::WithParamInterface<StoreAddress> {
protected:
    void TearDown() override {
        // The opener installed by the test holds a reference to a vector local to the test body,
        // which is gone by the time this runs. It is taken out first, before the base class closes
        // the screens down, and the shared configuration is dropped with it.
        engine::Device::SetUrlOpenerForTest({});
        nuvel::Config::ForgetForTests();
        Screens::TearDown();
    }
};

TEST_P(RateButton, OpensOnlyAStoreOrWebAddress) {
    nuvel::IDConfig config;
    if (GetParam().appUrl) config.kv.push_back({"AppUrl", *GetParam().appUrl});
    // The configuration used here holds at most the one key, so the address that the button finds
    // comes from the case alone.
    nuvel::Config::Use(config);
    std::vector<std::string> opened;
    // Stands in for the device's browser or store. It records the address and reports success, so
    // nothing outside the test is opened.
    engine::Device::SetUrlOpenerForTest([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(ToStartScreen());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NO_FATAL_FAILURE(Click(kLike));
    ASSERT_TRUE(Settle());
    if (GetParam().opened) {
        // Comparing whole lists checks that the address was opened once and passed on unchanged.
        EXPECT_EQ(opened, std::vector<std::string>{*GetParam().appUrl});
    } else {
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(Panels(), std::vector<std::string>{"menu"}) << "the menu stays open";
}

// The refused addresses are not all malformed: the script and file ones are complete, with a
// scheme that is not accepted. The decision therefore has to look at the scheme, not only at
// whether there is text.
INSTANTIATE_TEST_SUITE_P(Addresses, RateButton,
                         ::testing::Values(StoreAddress{"Market", "market://details?id=com.example.brevora", true},
                                           StoreAddress{"Https", "https://example.com/brevora", true},
                                           StoreAddress{"Script", "javascript:alert(1)", false},
                                           StoreAddress{"File", "file:///etc/passwd", false},
                                           StoreAddress{"Empty", "", false},
                                           StoreAddress{"Missing", std::nullopt, false}),
                         CaseName());

// ---- kept across starts -----------------------------------------------------------------------------

// The program quits and starts again on the same data folder, with the SQLite store.
class ScreensRestart : public StoredRuns {
protected:
    void SetUp() override {
        // The base set-up comes first, since the launch below needs what it prepares. A failure in
        // it ends the set-up here, before any start is tried.
        ASSERT_NO_FATAL_FAILURE(StoredRuns::SetUp());
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(Launch(5));
        ASSERT_TRUE(runner_->Settle());
    }
    // A restart is simply another launch. Pointers into the old screens must not be kept across
    // it, which is why the tests read Setting::Instance again afterwards.
    void Restart() { ASSERT_NO_FATAL_FAILURE(Start()); }
    // Opens the menu on whichever screen shows, and taps a switch.
    void TapSwitch(const std::string& path) {
        const bool start = Builder::Instance->mode == Mode::Start;
        // The settle between the clicks lets the menu finish opening before the switch is tapped.
        // The menu is left open, so a second call needs a restart in between, as in the music test
        // below.
        Run(std::string("click ") + (start ? kStartMenu : kGameMenu) + "\nsettle\nclick " + path + "\nsettle");
    }
    // Casting to a reference throws when another backend is in use, so the test fails at once and
    // no null check is needed at the callers.
    static float MusicVolume() { return dynamic_cast<engine::NullAudio&>(engine::Audio::Backend()).musicVolume(); }
    static std::string Sprite(const engine::Image* image) { return image && image->sprite ? image->sprite->path : ""; }
};

TEST_F(ScreensRestart, MusicSwitchedOffStaysOffAfterARestart) {
    const engine::AudioClip* music = engine::Audio::Backend().CurrentMusic();
    ASSERT_NE(music, nullptr) << "the music plays from the start";
    EXPECT_EQ(music->name, "bgm");
    EXPECT_FLOAT_EQ(MusicVolume(), 1);

    ASSERT_NO_FATAL_FAILURE(TapSwitch(kMusicSwitch));
    // Switching music off is seen as a volume of 0. The restart then has to bring back the key,
    // the volume and the look of the switch together.
    ASSERT_FLOAT_EQ(MusicVolume(), 0);
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Prefs::GetInt("Music"), 1);
    EXPECT_FLOAT_EQ(MusicVolume(), 0) << "the music starts silent";
    EXPECT_EQ(Sprite(Setting::Instance->musicstate), Setting::kSwitchOff);
    EXPECT_FLOAT_EQ(Setting::Instance->musicswitch->transform().localPosition().x, Setting::kKnobOff);

    ASSERT_NO_FATAL_FAILURE(TapSwitch(kMusicSwitch));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Prefs::GetInt("Music"), 0);
    EXPECT_FLOAT_EQ(MusicVolume(), 1);
    EXPECT_EQ(Sprite(Setting::Instance->musicstate), Setting::kSwitchOn);
}

struct StoredSwitches {
    const char* name;
    int music, sound, shake;
};

class StoredSwitchStates : public ScreensRestart, public ::testing::WithParamInterface<StoredSwitches> {};

// Each switch shows at start what its key holds, whatever the others hold.
TEST_P(StoredSwitchStates, ShowAtStart) {
    // The keys are written while the first run is on, after its switches were set up. What the
    // checks see can therefore only come from the second start reading them.
    Prefs::SetInt("Music", GetParam().music);
    Prefs::SetInt("Sound", GetParam().sound);
    Prefs::SetInt("Shake", GetParam().shake);
    ASSERT_NO_FATAL_FAILURE(Restart());
    const Setting& s = *Setting::Instance;
    const struct {
        int stored;
        const engine::Image* state;
        const GameObject* knob;
    } switches[] = {{GetParam().music, s.musicstate, s.musicswitch},
                    {GetParam().sound, s.soundstate, s.soundswitch},
                    {GetParam().shake, s.shakestate, s.shakeswitch}};
    for (const auto& sw : switches) {
        // The stored 1 means off, and the table holds no values but 0 and 1. The same rule is
        // applied to the three switches, each with its own key, image and knob.
        const bool off = sw.stored == 1;
        EXPECT_EQ(Sprite(sw.state), off ? Setting::kSwitchOff : Setting::kSwitchOn);
        EXPECT_FLOAT_EQ(sw.knob->transform().localPosition().x, off ? Setting::kKnobOff : Setting::kKnobOn);
    }
}

// The cases with a single switch off catch keys or images that are mixed up between switches,
// which the all-on and all-off cases cannot.
INSTANTIATE_TEST_SUITE_P(Keys, StoredSwitchStates,
                         ::testing::Values(StoredSwitches{"AllOn", 0, 0, 0}, StoredSwitches{"AllOff", 1, 1, 1},
                                           StoredSwitches{"MusicOff", 1, 0, 0}, StoredSwitches{"SoundOff", 0, 1, 0},
                                           StoredSwitches{"ShakeOff", 0, 0, 1}),
                         CaseName());

struct StoredVolume {
    const char* name;
    float stored;  // "BGM"
    float played;
};

class StoredMusicVolume : public ScreensRestart, public ::testing::WithParamInterface<StoredVolume> {};

// A volume the switch cannot have stored plays as the nearest one it can.
TEST_P(StoredMusicVolume, PlaysBetweenSilentAndFull) {
    Prefs::SetFloat("BGM", GetParam().stored);
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FLOAT_EQ(MusicVolume(), GetParam().played);
    // Even a silent start has a current track: volume 0 mutes the music but does not keep it from
    // being started, so switching it on later only has to raise the volume.
    ASSERT_NE(engine::Audio::Backend().CurrentMusic(), nullptr);
}

// Values outside the range end at its nearer limit: 5 plays as 1 and -2 as 0. A NaN compares false
// with both limits and would slip through a plain pair of comparisons, so it needs its own rule
// and plays at full volume.
INSTANTIATE_TEST_SUITE_P(Volumes, StoredMusicVolume,
                         ::testing::Values(StoredVolume{"Full", 1, 1}, StoredVolume{"Silent", 0, 0},
                                           StoredVolume{"Half", 0.5f, 0.5f}, StoredVolume{"TooLoud", 5, 1},
                                           StoredVolume{"Negative", -2, 0},
                                           StoredVolume{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 1}),
                         CaseName());

// ---- the effect helpers -----------------------------------------------------------------------------

// A power of two, so game-time delays land exactly on frames.
constexpr double kStep = 0.125;

struct DestroyDelay {
    const char* name;
    float delay;
    // This is the delay divided by kStep: 0.5 / 0.125 = 4 and 1.0 / 0.125 = 8. A delay of 0 gives
    // 0, so the object is gone after the first step already.
    int framesAlive;  // frames after the first one that the object still lives
};

class DestroySelfTest : public ::testing::TestWithParam<DestroyDelay> {};

TEST_P(DestroySelfTest, RemovesItsObjectDelaySecondsAfterItFirstRuns) {
    engine::World world;
    GameObject* effect = world.CreateObject("effect");
    effect->AddComponent<DestroySelf>()->Delay = GetParam().delay;
    // The id is kept because the pointer must not be used once the object has been destroyed.
    // IsAlive can be asked about an id at any time.
    const std::uint64_t id = effect->id();
    world.Step(kStep);  // first activation
    // Checks before each step that the object still lives, so removal one frame early fails inside
    // the loop and removal one frame late fails after it. With a delay of 0.5 there are four
    // passes, and the fourth step brings the removal.
    for (int frame = 0; frame < GetParam().framesAlive; ++frame) {
        EXPECT_TRUE(world.IsAlive(id)) << "frame " << frame;
        world.Step(kStep);
    }
    EXPECT_FALSE(world.IsAlive(id));
}

INSTANTIATE_TEST_SUITE_P(Delays, DestroySelfTest,
                         ::testing::Values(DestroyDelay{"AtOnce", 0, 0}, DestroyDelay{"HalfASecond", 0.5f, 4},
                                           DestroyDelay{"OneSecond", 1.0f, 8}),
                         CaseName());

// The expected age comes from four steps of 0.125 s, which is 0.5 s of real time. Scaled game time
// gives 0.5 s at scale 1, 0.25 s at scale 0.5 and nothing at scale 0.
struct PausedParticles {
    const char* name;
    bool helper;      // UnpauseParticleSystem on the object
    float timeScale;
    float age;        // of the first particle after four frames of kStep
};

class UnpauseParticleSystemTest : public ::testing::TestWithParam<PausedParticles> {};

// The helper moves a system only while the game is paused, and then by real time: it never adds to the
// frame's own advance.
TEST_P(UnpauseParticleSystemTest, AdvancesTheSystemOnRealTimeOnlyWhileTheGameIsPaused) {
    engine::World world;
    engine::Time::SetTimeScale(GetParam().timeScale);
    GameObject* effect = world.CreateObject("sparkle");
    auto* particles = effect->AddComponent<engine::ParticleSystem>();
    particles->burstCount = 5;
    // Lifetime and duration are far longer than the 0.5 s simulated. The first particle is
    // therefore still there to be measured, and the system is still emitting when that is checked.
    particles->startLifetime = 10;
    particles->duration = 10;
    if (GetParam().helper) effect->AddComponent<UnpauseParticleSystem>();
    particles->Stop(true);  // it played on waking, before it had its burst
    // Playing again after the stop releases the burst set above, so the first particle starts with
    // the first of the four steps and its age counts all of them.
    particles->Play();
    for (int frame = 0; frame < 4; ++frame) world.Step(kStep);
    ASSERT_FALSE(particles->particles().empty());
    // If the helper also advanced a running game, the age would be 0.5 + 0.5 = 1 at full speed and
    // 0.25 + 0.5 = 0.75 at half speed, in place of the 0.5 and 0.25 expected.
    EXPECT_NEAR(particles->particles().front().age, GetParam().age, 1e-5);
    EXPECT_TRUE(particles->isEmitting()) << "advanced, never restarted";
    engine::Time::SetTimeScale(1);
}

// The paused pair differs only in the helper, which shows that the 0.5 s of age under a stopped
// clock come from it and not from the world's step.
INSTANTIATE_TEST_SUITE_P(Pauses, UnpauseParticleSystemTest,
                         ::testing::Values(PausedParticles{"PausedWithHelper", true, 0, 0.5f},
                                           PausedParticles{"PausedWithout", false, 0, 0},
                                           PausedParticles{"RunningWithHelper", true, 1, 0.5f},
                                           PausedParticles{"HalfSpeedWithHelper", true, 0.5f, 0.25f}),
                         CaseName());

}  // namespace
}  // namespace brevora::scenario
