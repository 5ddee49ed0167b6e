// The challenge screens as a player meets them: the challenge page opened from the start screen, its
// cards, the rules panel before the first challenge, the target panel, the challenge game's tray and
// title, the completion panel and what follows it, the failure panel with its two ways on, the way back
// to the endless game with its stored board, and the challenge button's badge. The levels are small
// fixture files (tests/fixtures/levels/chpage): card 0 is won by one single block, card 1 gathers two
// flowers with one single block, card 2 (five slots) is lost after its first piece.
#include <algorithm>
#include <string>
#include <vector>

#include "board/block_iinitial_pos.h"
#include "board/seams.h"
#include "modes/challenge_info.h"
#include "modes/level_manager.h"
#include "modes/time_tool.h"
#include "platform/effects.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "screens/setting.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using Json = nlohmann::ordered_json;

constexpr const char* kFixtures = BREVORA_SOURCE_DIR "/tests/fixtures/levels/chpage";
constexpr const char* kChallengeButton = "Canvas/StartPanel/ChallengeButton";
constexpr const char* kGameMenu = "Canvas/GamePanel/GameButtons/Menu";
constexpr const char* kHome = "Canvas/Menu/normalpanel/Home";
constexpr const char* kRullClose = "Canvas/ChallengeRull/Close";
constexpr const char* kRestartButton = "Canvas/ChallengePanel/ChallengeGame/Restart";
constexpr const char* kFailReplay = "Canvas/Fail/Replay";
constexpr const char* kFailExit = "Canvas/Fail/Exit";
// A point on the shade beside every card of the page.
constexpr const char* kTapShade = "tap 30 1100";

std::string CardStart(int card) { return "Canvas/PuzzleChallenge/Card" + std::to_string(card) + "/Start"; }

struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

class ChallengePage : public ScenarioWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        LevelManager* levels = LevelManager::Instance;
        ASSERT_NE(levels, nullptr);
        levels->commonFolder = std::string(kFixtures) + "/common";
        levels->flowerFolder = std::string(kFixtures) + "/flower";
        levels->ListSets();
        Unlock(20);
    }

    Setting& setting() { return *Setting::Instance; }

    void Run(const std::string& lines) {
        const auto problem = Script(lines);
        ASSERT_FALSE(problem) << *problem;
    }
    bool PanelOpen(const std::string& name) {
        const Json dump = Dump();
        const Json& panels = dump["panels"];
        return std::find(panels.begin(), panels.end(), name) != panels.end();
    }
    std::vector<std::string> Panels() {
        std::vector<std::string> names;
        const Json dump = Dump();
        for (const auto& name : dump["panels"]) names.push_back(name.get<std::string>());
        return names;
    }

    // The feature unlocked with the stars of the day, as the star bar's unlock leaves the button; the
    // day's cards shown again for those stars.
    void Unlock(int todayStars) {
        Prefs::SetInt("UnLock", 1);
        Prefs::SetInt("TodayStar", todayStars);
        GameObject* button = builder().challengebtn;
        ASSERT_NE(button, nullptr);
        auto* image = button->GetComponent<engine::Image>();
        image->SetColor({0, 0, 0, 0});
        image->raycastTarget = true;
        button->transform().GetChild(0)->gameObject().SetActive(true);
        builder().startchallengebtn->SetActive(true);
        builder().startchallengebtnUnlock->SetActive(false);
        ShowFixtureCards();
    }

    // Today's cards are the fixture levels: card 0 the remove-every-block level 102, card 1 the flower
    // level 101, card 2 the remove-every-block level 0; a card won today stays cleared.
    static void ShowFixtureCards() {
        struct Pick {
            int kind;
            int level;
        };
        constexpr Pick kPicks[] = {{0, 102}, {1, 101}, {0, 0}};
        LevelManager& levels = *LevelManager::Instance;
        for (int i = 0; i < 3; ++i) {
            const std::string card = std::to_string(i);
            levels.ReadAsset(kPicks[i].kind == 1 ? levels.assflower : levels.asscommon);
            Prefs::SetInt("TodayTarget" + card, kPicks[i].kind);
            Prefs::SetInt("TodayLevelId" + card, kPicks[i].level);
            Prefs::SetInt("ChallengeInfoTitle" + card, levels.GetLevelData(kPicks[i].level).target);
        }
        TimeTool::Instance->Initiazation();
    }

    // The rules have been read before: a card goes straight to its target panel.
    static void RulesRead() { Prefs::SetInt("ChallengeRull", 1); }

    // From the endless game home to the start screen, and the challenge page opened there.
    void OpenPageFromStart() {
        if (Dump()["screen"] != "start") {
            ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kGameMenu + "\nsettle\nclick " + kHome + "\nsettle"));
        }
        ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kChallengeButton + "\nsettle"));
        ASSERT_TRUE(PanelOpen("puzzlechallenge"));
    }
    // A card started from the page with the rules read: its board laid out and the target panel gone.
    void PlayCard(int card) {
        RulesRead();
        ASSERT_NO_FATAL_FAILURE(OpenPageFromStart());
        ASSERT_NO_FATAL_FAILURE(Run("click " + CardStart(card) + "\nsettle"));
        ASSERT_EQ(Dump()["screen"], "challenge");
        ASSERT_TRUE(Panels().empty());
    }

    // A few pieces laid in the endless game, so that its stored board is not empty.
    std::vector<std::string> PlayEndlessBoard() {
        EXPECT_FALSE(Drag("0", 0, 0));
        EXPECT_FALSE(Script("settle"));
        EXPECT_FALSE(Drag("1", 5, 5));
        EXPECT_FALSE(Script("settle"));
        return BoardRows();
    }

    // The tray as the dump shows it: template numbers, 0 for an empty slot.
    std::vector<int> TrayTemplates() {
        std::vector<int> templates;
        const Json dump = Dump();
        for (const auto& slot : dump["tray"]) templates.push_back(slot.is_null() ? 0 : slot["template"].get<int>());
        return templates;
    }

    // Frames until pred holds (at most seconds of game time); false when it never did.
    template <class Pred> bool RunUntil(Pred pred, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }
};

// ---- the rules panel --------------------------------------------------------------------------------

TEST_F(ChallengePage, TheRulesPanelComesBeforeTheFirstChallengeOnlyAndItsButtonAfterAReadingPause) {
    ASSERT_NO_FATAL_FAILURE(OpenPageFromStart());
    ASSERT_NO_FATAL_FAILURE(Run("click " + CardStart(0) + "\nwait 0.6"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"challengeRull"}) << "the rules in place of the target panel";
    EXPECT_EQ(Prefs::GetInt("ChallengeRull"), 1);
    EXPECT_TRUE(control().rull) << "the board takes no piece while the rules show";
    // The close button answers only after the reading pause (2 s after the panel began to open).
    auto* close = setting().challengeRull->transform().GetChild(1)->gameObject().GetComponent<engine::Button>();
    ASSERT_NE(close, nullptr);
    ASSERT_NO_FATAL_FAILURE(Run("wait 1.2"));
    EXPECT_FALSE(close->interactable);
    EXPECT_TRUE(Script(std::string("click ") + kRullClose).has_value()) << "a tap too early does nothing";
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_TRUE(close->interactable);

    // Closed: the target panel follows and closes itself after 1 s.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kRullClose + "\nwait 0.7"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"challengetarget"});
    EXPECT_FALSE(control().rull);
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_TRUE(control().isuse) << "the board takes pieces";

    // The restart goes straight to the target panel.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kRestartButton + "\nwait 0.5"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"challengetarget"});
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_TRUE(Panels().empty());
}

// ---- the way back to the endless game ---------------------------------------------------------------

struct WayBackCase {
    const char* name;
    const char* lines;  // from the challenge game back to the endless game
};

class WayBack : public ChallengePage, public ::testing::WithParamInterface<WayBackCase> {};

TEST_P(WayBack, LeavingAChallengeBringsTheStoredEndlessBoardBack) {
    const std::vector<std::string> endless = PlayEndlessBoard();
    ASSERT_NE(endless, std::vector<std::string>(10, "0000000000"));
    const std::vector<int> tray = TrayTemplates();
    ASSERT_NO_FATAL_FAILURE(PlayCard(0));
    EXPECT_EQ(Dump()["mode"], "Common");
    EXPECT_NE(BoardRows(), endless);

    ASSERT_NO_FATAL_FAILURE(Run(GetParam().lines));
    const Json dump = Dump();
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_EQ(dump["target"], "None");
    EXPECT_EQ(dump["screen"], "game");
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(BoardRows(), endless);
    EXPECT_EQ(TrayTemplates(), tray);
    EXPECT_TRUE(control().isuse);
    ASSERT_NE(builder().box, nullptr);
    EXPECT_TRUE(builder().box->activeInHierarchy()) << "the hold box is back";
}

INSTANTIATE_TEST_SUITE_P(
    Challenge, WayBack,
    ::testing::Values(
        // The page opened during the challenge and closed without a choice.
        WayBackCase{"PageClosedWithoutChoice", "click Canvas/ChallengePanel/ChallengeGame/Cards\nsettle\ntap 30 1100\nsettle"},
        // The return button and its confirm.
        WayBackCase{"ReturnPanel", "click Canvas/ChallengePanel/ChallengeGame/Leave\nsettle\nclick Canvas/ReturnPanel/Leave\nsettle"}),
    CaseName());

// ---- the tray and the title -------------------------------------------------------------------------

struct TrayCase {
    const char* name;
    int card;
    int slots;
};

class TraySize : public ChallengePage, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(TraySize, ALevelShowsThreePlusDivideSlotsAtThePlacesForThatSize) {
    const TrayCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(PlayCard(c.card));
    EXPECT_EQ(Dump()["tray"].size(), static_cast<std::size_t>(c.slots));
    const std::vector<engine::Vector3>& places = BlockIinitialPos::Instance->Positions(c.slots);
    ASSERT_EQ(places.size(), static_cast<std::size_t>(c.slots));
    for (int k = 0; k < 5; ++k) {
        GameObject* slot = Slot(k);
        GameObject* shadow = &ShadeControl::Instance->gameObject().transform().GetChild(k)->gameObject();
        EXPECT_EQ(slot->activeSelf(), k < c.slots) << "slot " << k;
        EXPECT_EQ(shadow->activeSelf(), k < c.slots) << "shadow " << k;
        if (k >= c.slots) continue;
        EXPECT_FLOAT_EQ(slot->transform().localPosition().x, places[k].x) << "slot " << k;
        EXPECT_FLOAT_EQ(shadow->transform().localPosition().x, places[k].x) << "shadow " << k;
        EXPECT_TRUE(Dump()["tray"][k]["shown"].get<bool>()) << "slot " << k << " is on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Challenge, TraySize,
                         ::testing::Values(TrayCase{"DivideZero", 0, 3}, TrayCase{"DivideTwo", 2, 5}), CaseName());

struct TitleCase {
    const char* name;
    int done;
    int goal;
    float x;
};

class TitleShift : public ChallengePage, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleShift, TwoDigitCountsShiftTheTitleLeft) {
    const TitleCase& c = GetParam();
    ASSERT_FALSE(setting().center.empty());
    setting().TitleAdaptive(c.done, c.goal);
    for (GameObject* part : setting().center) {
        ASSERT_NE(part, nullptr);
        EXPECT_FLOAT_EQ(part->transform().localPosition().x, c.x);
        EXPECT_FLOAT_EQ(part->transform().localPosition().y, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Challenge, TitleShift,
                         ::testing::Values(TitleCase{"BothOneDigit", 9, 9, 0}, TitleCase{"DoneTwoDigits", 10, 9, -10},
                                           TitleCase{"GoalTwoDigits", 9, 10, -10}, TitleCase{"BothTwoDigits", 10, 10, -20}),
                         CaseName());

// ---- completion -------------------------------------------------------------------------------------

struct AfterWinCase {
    const char* name;
    std::vector<int> clearedBefore;  // cards won earlier today
    const char* then;                // "page" or "game"
    bool interstitial;               // the win passes an interstitial moment
};

// From the start screen: no interstitial moment before the win, so its cool-down does not skip the win's.
class AfterWin : public ChallengePage, public ::testing::WithParamInterface<AfterWinCase> {
protected:
    bool StaysOnStartScreen() const override { return true; }
};

TEST_P(AfterWin, TheCompletionPanelClosesAfterTwoSecondsAndThePageOrTheGameFollows) {
    const AfterWinCase& c = GetParam();
    for (int card : c.clearedBefore) Prefs::SetInt("IsCleard" + std::to_string(card), 1);
    ShowFixtureCards();
    ASSERT_NO_FATAL_FAILURE(PlayCard(0));
    TakeEvents();
    ASSERT_FALSE(Drag("0", 9, 9));
    ASSERT_TRUE(RunUntil([&] { return PanelOpen("complete"); }, 3)) << "the win opens the completion panel";
    EXPECT_FALSE(control().isuse);
    EXPECT_EQ(setting().complete_text->text, builder().challengetitle->text);
    EXPECT_EQ(setting().complete_text->text, "10/10");
    ASSERT_NO_FATAL_FAILURE(Run("wait 1.8"));
    EXPECT_TRUE(PanelOpen("complete")) << "still open before its 2 s";
    ASSERT_NO_FATAL_FAILURE(Run("wait 0.7"));
    EXPECT_FALSE(PanelOpen("complete")) << "closed by itself";
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    // Only the first win of the card today opens the treasure boxes; a box and continue lead on.
    const bool firstWin = std::find(c.clearedBefore.begin(), c.clearedBefore.end(), 0) == c.clearedBefore.end();
    EXPECT_EQ(PanelOpen("award"), firstWin);
    if (firstWin) {
        const int coins = Prefs::GetInt("Coin");
        ASSERT_NO_FATAL_FAILURE(Run("click Canvas/Award/kind1/Open\nsettle\nclick Canvas/Award/Continue\nsettle"));
        EXPECT_GT(Prefs::GetInt("Coin"), coins) << "the free box pays";
        EXPECT_FALSE(PanelOpen("award"));
    }

    const Json dump = Dump();
    EXPECT_TRUE(dump["challenges"]["cards"][0]["cleared"].get<bool>()) << "a won card is cleared";
    bool passed = false;
    for (const auto& event : TakeEvents())
        if (event.contains("analytics") && event["analytics"] == "IntChallengeWinCloseNum") passed = true;
    EXPECT_EQ(passed, c.interstitial);
    if (std::string(c.then) == "page") {
        EXPECT_EQ(Panels(), std::vector<std::string>{"puzzlechallenge"});
        EXPECT_EQ(dump["mode"], "Common") << "the won board stays under the page";
    } else {
        EXPECT_TRUE(Panels().empty());
        EXPECT_EQ(dump["mode"], "Normal");
        EXPECT_EQ(dump["screen"], "game");
        EXPECT_TRUE(control().isuse);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Challenge, AfterWin,
    ::testing::Values(
        // A first win: the card is cleared, and two other cards are still open.
        AfterWinCase{"FirstWinOthersOpen", {}, "page", false},
        // The last open card: back to the endless game.
        AfterWinCase{"FirstWinLastCard", {1, 2}, "game", false},
        // A card won earlier today: no reward, an interstitial moment, then the page for the others.
        AfterWinCase{"AgainOthersOpen", {0}, "page", true},
        AfterWinCase{"AgainAllCleared", {0, 1, 2}, "game", true}),
    CaseName());

TEST_F(ChallengePage, AFlowerCardGathersItsFlowersToItsCompletion) {
    ASSERT_NO_FATAL_FAILURE(PlayCard(1));
    EXPECT_EQ(Dump()["mode"], "Flower");
    EXPECT_EQ(Dump()["target"], "Gather");
    EXPECT_EQ(setting().target->sprite->path, "Material/Flower");
    EXPECT_EQ(setting().targetimg->sprite->path, "Material/Flower");
    ASSERT_FALSE(Drag("0", 9, 9));
    ASSERT_TRUE(RunUntil([&] { return PanelOpen("complete"); }, 4));
    EXPECT_EQ(setting().complete_text->text, "2/2");
}

// The completion timer counts in 0.1 s steps; float steps of 0.1 do not add up exactly to most lengths
// (2 among them), and the panel must close on the step that reaches its length all the same.
class CompleteLength : public ChallengePage, public ::testing::WithParamInterface<float> {};

TEST_P(CompleteLength, TheCompletionPanelClosesWhenItsTimerReachesItsLength) {
    const float length = GetParam();
    ASSERT_NO_FATAL_FAILURE(PlayCard(0));
    setting().completeTimer = length;
    ASSERT_FALSE(Drag("0", 9, 9));
    ASSERT_TRUE(RunUntil([&] { return setting().objclose == ObjClose::Complete; }, 3));
    int frames = 0;
    while (setting().click && frames < 600) {
        Frames(1);
        ++frames;
    }
    const float open = static_cast<float>(frames) / 60.0f;
    EXPECT_NEAR(open, length, 0.1f) << "closed after " << open << " s";
    EXPECT_FALSE(setting().isTimer);
}

INSTANTIATE_TEST_SUITE_P(Challenge, CompleteLength, ::testing::Values(0.3f, 0.7f, 1.0f, 2.0f, 3.0f));

// ---- failure ----------------------------------------------------------------------------------------

// The page from the start screen, with no interstitial moment before (whose cool-down would skip the
// restart's).
class FromStart : public ChallengePage {
protected:
    bool StaysOnStartScreen() const override { return true; }
};

TEST_F(FromStart, AfterALossReplayLaysTheLevelOutAgain) {
    ASSERT_NO_FATAL_FAILURE(PlayCard(2));
    const std::vector<std::string> laidOut = BoardRows();
    const std::vector<int> tray = TrayTemplates();
    ASSERT_EQ(tray, (std::vector<int>{1, 25, 25, 25, 25}));
    TakeEvents();
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(RunUntil([&] { return PanelOpen("fail"); }, 3)) << "no piece fits: the level is lost";
    EXPECT_NE(BoardRows(), laidOut);
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_EQ(setting().fail_text->text, builder().challengetitle->text);
    EXPECT_FALSE(control().isuse);

    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kFailReplay + "\nsettle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["mode"], "Common");
    EXPECT_EQ(BoardRows(), laidOut);
    EXPECT_EQ(TrayTemplates(), tray);
    EXPECT_EQ(builder().challengetitle->text, "0/97");
    EXPECT_TRUE(control().isuse);
    std::vector<std::string> analytics;
    for (const auto& event : TakeEvents())
        if (event.contains("analytics")) analytics.push_back(event["analytics"].get<std::string>());
    for (const char* item : {"EnterChallengeFailedPlayer", "ChallengeFailedReplayNum", "IntChallengeGameRestartNum"})
        EXPECT_NE(std::find(analytics.begin(), analytics.end(), item), analytics.end()) << item;
}

TEST_F(ChallengePage, AfterALossExitOpensThePageAndClosingItReturnsToTheEndlessGame) {
    const std::vector<std::string> endless = PlayEndlessBoard();
    ASSERT_NO_FATAL_FAILURE(PlayCard(2));
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(RunUntil([&] { return PanelOpen("fail"); }, 3));
    ASSERT_NO_FATAL_FAILURE(Run(std::string("settle\nclick ") + kFailExit + "\nsettle"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"puzzlechallenge"});
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kTapShade) + "\nsettle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["mode"], "Normal");
    EXPECT_EQ(Dump()["screen"], "game");
    EXPECT_EQ(BoardRows(), endless);
    EXPECT_TRUE(control().isuse);
}

TEST_F(ChallengePage, AfterALossAnotherCardCanBeChosenFromThePage) {
    ASSERT_NO_FATAL_FAILURE(PlayCard(2));
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(RunUntil([&] { return PanelOpen("fail"); }, 3));
    ASSERT_NO_FATAL_FAILURE(Run(std::string("settle\nclick ") + kFailExit + "\nsettle\nclick " + CardStart(0) + "\nsettle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["challenges"]["curchallengelevel"], 0);
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{1, 1, 1}));
    ASSERT_FALSE(Drag("0", 9, 9));
    EXPECT_TRUE(RunUntil([&] { return PanelOpen("complete"); }, 3));
}

// ---- the pop-up of an unlocked card -----------------------------------------------------------------

TEST_F(FromStart, TheUnlockPopUpHoldsTheShadeForTwoSecondsAndItsPlayButtonStartsTheCardAtOnce) {
    RulesRead();
    setting().PuzzlePage(1);
    // Settling would outwait the 2 s: the tap comes within them.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("wait 0.5\n") + kTapShade + "\nwait 0.8"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"puzzlepage"}) << "the shade does not close it in its first 2 s";
    ASSERT_NO_FATAL_FAILURE(Run("click Canvas/PuzzlePage/Now\nwait 0.7"));
    EXPECT_EQ(Panels(), std::vector<std::string>{"challengetarget"});
    EXPECT_EQ(Dump()["mode"], "Flower");
    EXPECT_EQ(Dump()["challenges"]["curchallengelevel"], 1);
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["screen"], "challenge");

    // Later closes it at once too, and leaves the screen as it was.
    ASSERT_NO_FATAL_FAILURE(Run("click Canvas/ChallengePanel/ChallengeGame/Leave\nsettle\nclick Canvas/ReturnPanel/Leave\nsettle"));
    setting().PuzzlePage(2);
    ASSERT_NO_FATAL_FAILURE(Run("wait 0.5\nclick Canvas/PuzzlePage/Later\nsettle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["mode"], "Normal");
}

// ---- the page from the start screen -----------------------------------------------------------------

TEST_F(ChallengePage, ThePageClosedOnTheStartScreenStaysThere) {
    ASSERT_NO_FATAL_FAILURE(OpenPageFromStart());
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kTapShade) + "\nsettle"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(Dump()["screen"], "start");
    EXPECT_EQ(Dump()["mode"], "Start");
}

// ---- the cards and the badge ------------------------------------------------------------------------

struct BadgeCase {
    const char* name;
    int unlock;
    int todayStars;
    std::vector<int> cleared;
    std::vector<bool> locked;  // per card, as the page shows it
    int badge;                 // -1: hidden
};

class Badge : public ChallengePage, public ::testing::WithParamInterface<BadgeCase> {
protected:
    bool StaysOnStartScreen() const override { return true; }
};

TEST_P(Badge, TheBadgeCountsUnlockedCardsNotYetClearedAndTheCardsShowTheirLock) {
    const BadgeCase& c = GetParam();
    for (int card : c.cleared) Prefs::SetInt("IsCleard" + std::to_string(card), 1);
    ASSERT_NO_FATAL_FAILURE(Unlock(c.todayStars));
    Prefs::SetInt("UnLock", c.unlock);
    setting().TipCount();
    const Json challenges = Dump()["challenges"];
    if (c.badge < 0) {
        EXPECT_TRUE(challenges["badge"].is_null());
    } else {
        EXPECT_EQ(challenges["badge"], c.badge);
    }
    // The button breathes ("move") while a card waits; with none it settles once ("move2").
    auto* motion = builder().challengebtn->transform().GetChild(0)->gameObject().GetComponent<engine::Animation>();
    ASSERT_NE(motion, nullptr);
    if (c.unlock == 1) {
        EXPECT_EQ(motion->IsPlaying("move"), c.badge > 0);
        EXPECT_EQ(motion->IsPlaying("move2"), c.badge < 0);
    }
    if (c.unlock == 0) return;
    ASSERT_NO_FATAL_FAILURE(OpenPageFromStart());
    const Json cards = Dump()["challenges"]["cards"];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]["locked"], static_cast<bool>(c.locked[i])) << "card " << i;
        ChallengeInfo* info = builder().challengelevel[i];
        EXPECT_EQ(info->start->activeInHierarchy(), !c.locked[i]) << "card " << i << "'s start button";
        EXPECT_EQ(info->intro->gameObject().activeInHierarchy(), c.locked[i]) << "card " << i << "'s intro";
        EXPECT_EQ(info->cleard->activeInHierarchy(),
                  std::find(c.cleared.begin(), c.cleared.end(), i) != c.cleared.end())
            << "card " << i << "'s cleared mark";
        if (c.locked[i]) {
            EXPECT_NE(info->intro->text.find(std::to_string(info->needstar - c.todayStars) + " stars"), std::string::npos)
                << info->intro->text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Challenge, Badge,
    ::testing::Values(BadgeCase{"NotUnlocked", 0, 20, {}, {false, false, false}, -1},
                      BadgeCase{"NoStarsYet", 1, 0, {}, {true, true, true}, -1},
                      BadgeCase{"FirstCardOpen", 1, 3, {}, {false, true, true}, 1},
                      BadgeCase{"TwoOpenOneCleared", 1, 8, {0}, {false, false, true}, 1},
                      BadgeCase{"AllOpen", 1, 20, {}, {false, false, false}, 3},
                      BadgeCase{"AllCleared", 1, 20, {0, 1, 2}, {false, false, false}, -1}),
    CaseName());

}  // namespace
}  // namespace brevora::scenario
