#pragma once
// The screen controller: owns every panel and the two shades behind them, and holds the handlers of the
// menu, its switches, the start screen, feedback, rating, leaderboard and the board clear used when a
// mode is left. One class, implemented in one file per concern: setting.cpp (creation, first activation,
// the shades and the panel mechanism), setting_panels.cpp (menu, switches, start screen, home, tutorial
// skip, rate, leaderboard, mail, board clear, return panel), setting_ads.cpp (the ad moments and the
// bomb tip).
//
// Panels of the mechanism open through UI(panel, kind): the panel scales in over the dark shade and board
// input is off until it has closed again. Only one such panel is opening or open at a time (allswitch);
// closing the shade closes the panel that objclose names.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/scene/component_ex.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Animation;
class Button;
class Image;
class Text;
}  // namespace engine
struct LevelData;
enum class Target;

// Which panel the next closing of the shade closes; stored as an integer.
enum class ObjClose {
    None = 0,
    Menu = 1,
    PuzzlePage = 2,
    PuzzleChallenge = 3,
    ChallengeTarget = 4,
    ReturnFalse = 5,
    ReturnTrue = 6,
    Complete = 7,
    Prop = 9,
    Mail = 10,
    BoomTip = 11,
    CalendarTarget = 12,
};

class Setting : public nuvel::BehaviourEx<Setting> {
public:
    static constexpr const char* kTypeName = "Setting";
    static inline Setting* Instance = nullptr;

    // Knob places of the menu's switches (local x) and the time a knob takes to get there.
    static constexpr float kKnobOn = 38.6f;
    static constexpr float kKnobOff = -38.6f;
    static constexpr float kKnobTime = 0.1f;
    static constexpr const char* kSwitchOn = "UI/Menu/on";
    static constexpr const char* kSwitchOff = "UI/Menu/off";
    // Opening and closing of every panel and both shades.
    static constexpr float kPanelTime = 0.3f;
    // How dark a shade gets: its image's alpha when open.
    static constexpr float kShadeAlpha = 0.5f;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // --- the shades ---
    engine::GameObject* shade = nullptr;        // dark, behind the panels of the mechanism
    engine::GameObject* normalshade = nullptr;  // lighter, behind the panels with their own sequences

    // --- panels of the mechanism ---
    engine::GameObject* menu = nullptr;
    engine::GameObject* puzzlepage = nullptr;
    engine::GameObject* puzzlechallenge = nullptr;
    engine::GameObject* proppanel = nullptr;
    engine::GameObject* mailpanel = nullptr;
    engine::GameObject* boomtip = nullptr;
    engine::GameObject* returnpanel = nullptr;
    engine::GameObject* complete = nullptr;
    engine::GameObject* challengetarget = nullptr;
    engine::GameObject* calendartarget = nullptr;

    // --- panels with their own sequences (over the lighter shade) ---
    engine::GameObject* resurgence = nullptr;
    engine::GameObject* trophy = nullptr;
    engine::GameObject* settlement = nullptr;
    engine::GameObject* fail = nullptr;
    engine::GameObject* award = nullptr;
    engine::GameObject* getitemsBG = nullptr;
    engine::GameObject* loadAD = nullptr;
    engine::GameObject* challengeRull = nullptr;

    // --- the menu ---
    engine::GameObject* startpanel = nullptr;   // the menu's content on the start screen
    engine::GameObject* normalpanel = nullptr;  // its content during a game
    engine::GameObject* musicswitch = nullptr;  // the switches' knobs
    engine::GameObject* soundswitch = nullptr;
    engine::GameObject* shakeswitch = nullptr;
    engine::Image* musicstate = nullptr;  // the switches' state images
    engine::Image* soundstate = nullptr;
    engine::Image* shakestate = nullptr;

    // --- the panel mechanism's state ---
    bool click = false;        // the shade is opening or open
    bool shadeswitch = false;  // the shade has finished opening and not yet finished closing
    bool allswitch = false;    // a panel of the mechanism is open (from its opening's end to its closing's end)
    ObjClose objclose = ObjClose::None;
    bool topswitch = true;  // panels may open
    bool normalshadeswitch = false;
    bool isWait = false;  // the shade may not be closed (the puzzle page's first 2 s)
    int now = 0;          // the challenge the puzzle page offers (0 to 2)

    // --- set at construction for the game-over, challenge and reward screens ---
    float countdowntimer = 5.9f;
    bool isTimer = true;
    float completeTimer = 2;
    bool usable = true;

    // --- the panel mechanism ---
    // Opens a panel of the mechanism; nothing while one is open or the shade moves, or while topswitch
    // is clear.
    void UI(engine::GameObject* panel, ObjClose kind);
    engine::Sequence UIOpen(engine::GameObject* panel, ObjClose kind);
    engine::Sequence UIClose(engine::GameObject* panel, ObjClose kind);
    // Opens the shade when it is closed and closes it when it is open; nothing while it moves or while
    // isWait is set.
    void Shade();
    engine::Sequence ShadeOpen();
    engine::Sequence ShadeClose();
    // The generic close button.
    void Close();
    // The lighter shade: closes it when open, opens it otherwise.
    void NormalShade();
    void NormalShadeOpen();
    void NormalShadeClose();
    engine::Sequence NormalShadeOpen2();
    engine::Sequence NormalShadeClose2();
    // isWait for 2 s.
    engine::Sequence WaitTime();
    // The puzzle page's later button.
    void Later();

    // --- buttons and screens (setting_panels.cpp) ---
    void Menu();
    void Music();
    void Sound();
    void Shake();
    void Continuebtn();
    void NewStart();
    void Main_Start();
    void SkipGuidance();
    void Like();
    void Rank();
    void Mail();
    engine::Sequence MailOpen();
    void Send();
    void Liquidation();
    void ReturnPanel();

    // The names of the panels open now, in a fixed order: a panel counts from its opening's start to its
    // closing's end, the time it is active. The menu's mail form counts as "mailpanel".
    std::vector<std::string> OpenPanels() const;

    // ---- ad moments (setting_ads.cpp) ----------------------------------------------------------------
    // Seconds of game time an interstitial moment keeps the next one from waiting.
    static constexpr int kFullScreenADSeconds = 50;
    // A wait looks for its ad after kFirstLook seconds and gives up kSecondLook seconds later.
    static constexpr float kFirstLook = 0.5f;
    static constexpr float kSecondLook = 2.5f;

    bool repetitionAD = false;        // a wait is running; a second request is dropped
    bool isShowRewardedVideo = true;  // the last rewarded wait found a video
    int fullscreenAD = 0;             // the interstitial cool-down counter; 0: no cool-down
    bool isOpen = true;               // closing the wait panel may also close the lighter shade
    engine::GameObject* check = nullptr;  // the tick of the bomb tip's box
    bool reboot = true;                   // closing the bomb tip resumes the bomb bar
    bool countdownswitch = false;         // the revive count-down may run

    // The wait before an interstitial moment: calls back once with true, at once without a network,
    // else when an interstitial is ready or after 3 s. Dropped (no callback) while another wait runs.
    void LoadAD(std::function<void(bool)> callback);
    engine::Sequence LoadAD_2(std::function<void(bool)> callback);
    // The wait before a rewarded video: calls back once with true; isShowRewardedVideo tells whether a
    // video was found. Pauses the bomb bar and the revive count-down while it looks (not on the very
    // first wait with a network). Dropped (no callback) while another wait runs.
    void LoadAD_R(std::function<void(bool)> callback);
    engine::Sequence LoadAD_3(std::function<void(bool)> callback);
    // Hide the wait panel (the second also runs CloseLoadAD3).
    void CloseLoadAD();
    void CloseLoadAD2();
    engine::Sequence CloseLoadAD3();
    // The interstitial cool-down: fullscreenAD counts the seconds since the moment and is 0 again after
    // kFullScreenADSeconds. It counts in the background, so a settle does not wait for it.
    engine::Sequence FullScreenAD();
    void FullScreenADClass();
    // The bomb tip, its box and its watch button.
    void BoomTip();
    void BoomTipCheck();
    void WatchAD();

    // The video of a rewarded wait reached the screen: the wait panel goes and what it paused stays
    // paused for the video's result to decide (Util).
    void RewardedVideoShown();
    // The video of a rewarded wait cannot be shown: the wait panel goes and what the wait paused runs
    // again, as after a wait that found nothing (Util).
    void RewardedVideoUnavailable();

private:
    // What the running rewarded wait paused, to run again when its video cannot be shown.
    struct AdPause {
        bool bar = false;        // the bomb's count-down bar
        bool countdown = false;  // the revive count-down
    };
    AdPause adPause_;
    // The lighter shade (unless it is up already) and the wait panel.
    void OpenWaitPanel();
    engine::Sequence CountFullScreenAD();
    // ---- end of ad moments ---------------------------------------------------------------------------

    // ---- game over (setting_gameover.cpp) -------------------------------------------------------------
public:
    // What the running board reset is for; stored as an integer.
    enum class Effect { None = 0, Resurgence = 1, Settlement = 2 };
    // The revive count-down starts at kCountdownStart and steps by kCountdownStep: 60 steps, about 6 s.
    static constexpr float kCountdownStart = 5.9f;
    static constexpr float kCountdownStep = 0.1f;
    // Below this the no-thanks button fades in (over kNoThanksFade), about 3 s into the offer.
    static constexpr float kNoThanksAt = 4.0f;
    static constexpr float kNoThanksFade = 1.0f;
    // The settlement's count-up: kCountUpSteps steps kCountUpStep apart.
    static constexpr int kCountUpSteps = 40;
    static constexpr float kCountUpStep = 0.05f;

    // --- scene references ---
    engine::Text* countdown = nullptr;             // the revive count-down number
    engine::Button* nothanks = nullptr;            // the revive panel's no-thanks button
    engine::Text* resurgencescore = nullptr;       // the revive panel's score line
    engine::GameObject* trophy_effect = nullptr;   // the new-best panel's effect; child 0 holds the particles
    engine::Text* settlementscore = nullptr;       // the settlement's score and best score
    engine::Text* settlementbestscore = nullptr;
    engine::GameObject* scoreGroove = nullptr;     // their backgrounds, sized by digits, and the best's holder
    engine::GameObject* bestScoreGroove = nullptr;
    engine::GameObject* bestParent = nullptr;
    engine::GameObject* dailyPuzzleParent = nullptr;        // the daily-challenge prompt on the settlement
    std::vector<engine::GameObject*> dailyPuzzleString;     // its letters, scaled in turn

    // --- state ---
    bool nothanksswitch = false;  // the no-thanks button has not yet faded in during this offer
    bool ADswtich = false;        // the player chose to watch the video
    bool runswitch = false;       // the settlement count-up runs
    Effect effect = Effect::None;

    // The entry of an endless game's end: the revive offer or the end itself (the bomb bar ran out, its
    // video ended without reward, or a game over step decided again).
    void ResurgenceOpen();
    engine::Sequence ResurgenceOpen2();
    // One step every kCountdownStep while countdownswitch is set; "block_time" as the shown number falls
    // to audiotimer and below. Starting it again replaces the running one.
    void StartCountDown(int audiotimer);
    engine::Sequence ResurgenceCountDown(int audiotimer);
    engine::Sequence NoThanksAppear();
    // The revive panel's watch and no-thanks buttons.
    void ResurgenceAD();
    void ResurgenceNoThanks();
    void ResurgenceClose();
    engine::Sequence ResurgenceClose1();
    engine::Sequence ResurgenceClose2();
    // Rows 0 to 4 emptied, their blocks flying off; tray and hold box kept.
    void ResurgenceEffect();
    // The board greys cell by cell, then the new best or the settlement.
    void ChangeGray();
    engine::Sequence ChangeGray2();
    engine::Sequence TrophyOpen();
    // The new-best panel's button.
    void TrophyClose();
    engine::Sequence TrophyClose2();
    void SettlementOpen();
    engine::Sequence SettlementOpen2();
    // The grooves sized by the digits of the score and of the larger of score and best.
    void SettleMentAdaptive(int score, int best);
    engine::Sequence AddScoreRun(int timer);
    // The daily-challenge prompt slides in on the settlement (developer key N); key J puts it back.
    engine::Sequence DailyPuzzleAppear();
    void DailyPuzzleBack();
    // The settlement's close button.
    void SettlementClose();
    engine::Sequence SettlementClose2();
    // The board reset: the whole board for the next game (settlement), or rows 0 to removerow - 1.
    void SettlementReset();
    engine::Sequence SettlementReset2(int removerow);
    // The menu's restart button.
    void Reset();
    // The settlement is left for another screen (the calendar, from its daily ribbon): the panel goes with
    // the lighter shade and the ended game lets go of its guards, so that a later game can end again. The
    // board is the caller's to clear; the next endless game starts afresh.
    void LeaveSettlement();

    // What the state dump shows of the game over.
    nlohmann::ordered_json GameOverState() const;

private:
    void FindGameOverReferences();
    // The rating prompt after the settlements counted 1, 2, 4, 5, 8, 9, 10 and 15 by "Index".
    void RatingPrompt();
    // The restart itself, after the interstitial moment of Reset.
    void Restart();
    // The menu's restart in a challenge level: the level's own restart once the menu has gone.
    engine::Sequence RestartChallengeAfterMenu();
    // The revive video's end for offer number offer.
    void ReviveVideoEnded(int offer, bool rewarded);
    // The offer ends without a revive: the panel goes and the game ends.
    void EndOffer();
    // The revive offer the watch button's wait belongs to: a wait or a video that answers after its offer
    // has closed (the count-down ran out meanwhile) changes nothing.
    int offer_ = 0;
    bool offerOpen_ = false;
    // The last rewarded video could not be shown (as opposed to ended without its reward).
    bool videoUnavailable_ = false;
    engine::SequenceHandle countdownRun_{};
    // The grey board and the settlement run (from the graying to the next game's reset): a second call
    // of ResurgenceOpen meanwhile changes nothing.
    bool ending_ = false;
    bool trophyClosing_ = false;
    bool settlementClosing_ = false;
    // ---- end of game over ----------------------------------------------------------------------------

    // ---- challenge screens (setting_challenge.cpp) ---------------------------------------------------
public:
    // The completion panel's timer: its step and the time it stays open (completeTimer, above).
    static constexpr float kCompleteStep = 0.1f;
    // The target panel closes itself after this long; the rules panel's close button comes after
    // kRullButtonWait and fades in over kPanelTime.
    static constexpr float kTargetPanelTime = 1.0f;
    static constexpr float kRullButtonWait = 2.0f;

    // --- scene references ---
    std::vector<engine::GameObject*> allchallenge;  // the challenge page's three cards
    engine::Image* target = nullptr;           // the goal icons: of the board, the target panel,
    engine::Image* targetimg = nullptr;        // the failure panel and the completion panel
    engine::Image* fail_target = nullptr;
    engine::Image* complete_target = nullptr;
    engine::Text* targettext = nullptr;           // the target panel's goal count ("x" + count)
    std::vector<engine::GameObject*> content;     // 0 shown for remove-every-block, 1 for flower levels
    engine::GameObject* condition = nullptr;      // the goal picture whose material the level layout sets
    std::vector<engine::GameObject*> center;      // title parts shifted for two-digit numbers
    engine::Text* complete_text = nullptr;        // the completion and failure panels' progress texts
    engine::Text* fail_text = nullptr;
    engine::GameObject* lihua = nullptr;  // the fireworks; child 0 holds the particle system
    engine::Text* tiptext = nullptr;      // the challenge button's badge number; its parent is the badge

    // --- state ---
    int curchallengelevel = 0;  // the card (0 to 2) being played
    int award_index = 0;
    bool award_return_switch = false;  // the way back from a won challenge runs through Return()
    bool isreturn = false;             // closing the challenge page leads back to the endless game
    bool isClickAgain = false;         // a challenge was started from the challenge page
    float startTimer = 0;              // the completion panel's elapsed time

    // The challenge page (the challenge button) and its three cards' start buttons.
    void PuzzleChallenge();
    void BlockPuzzle0();
    void BlockPuzzle1();
    void BlockPuzzle2();
    // The pop-up announcing that card index is unlocked, and its play button (Later() is its other).
    void PuzzlePage(int index);
    void Now();
    engine::Sequence Now2();
    // The target panel of a challenge (the rules panel instead before the first one) and of a calendar
    // day; each closes itself after kTargetPanelTime.
    void ChallengePanel();
    void CalendarPanel();
    // The rules panel.
    void ChallengeRullOpen();
    void ChallengeRullClose();
    engine::Sequence ChallengeRullOpen2();
    engine::Sequence ChallengeRullClose2();
    // Turns the board into the challenge game.
    void SwitchChallenge();
    // Starts level index as a remove-every-block (Cleard) or a flower (Gather) challenge.
    void ReadFlowerMode(Target kind, int index);
    // Lays out calendar level index.
    void ReadModeCalendar(int index);
    // The win and the loss of a challenge level.
    void Complete();
    void Fail();
    engine::Sequence CompleteTimer();
    engine::Sequence FailOpen();
    // The failure panel's buttons.
    void FailExit();
    void FailReplay();
    engine::Sequence FailExit2();
    engine::Sequence FailReplay2();
    // The challenge game's restart button, and the restart itself (an interstitial moment).
    void RestartCurChallenge();
    void RestartCurChallenge2();
    // The return panel's confirm button: back to the endless game.
    void Return();
    // Where to go after a won challenge: the page again while an unlocked card is not cleared.
    void ReturnDecide();
    // The challenge button's badge: unlocked and not yet cleared cards.
    void TipCount();
    // The challenge tray's size: slots 0 to 2 + divide shown, at their places for that size.
    void UnderBlockNum(int divide);
    // The progress title's parts shifted for two-digit numbers.
    void TitleAdaptive(int curblock, int targetblock);
    // The panel mechanism's hooks: the challenge page's shade starts closing, and the page has closed
    // (0.1 s after); the completion panel has closed (0.1 s after).
    void PuzzleChallengeClosing();
    void PuzzleChallengeClosed();
    void CompleteClosed();
    // What the state dump shows of the challenge screens: the day's cards, the badge and the card played.
    nlohmann::ordered_json ChallengesState() const;

private:
    void FindChallengeReferences();
    // The target panel of kind closes itself after kTargetPanelTime, unless it has gone already.
    engine::Sequence TargetPanelClose(ObjClose kind);
    // "move" again once "move2" has played.
    engine::Sequence BadgeMoveAfter(engine::Animation* animation);
    // BlockPuzzle0..2 for card n.
    void BlockPuzzle(int n);
    // The start shared by the cards' buttons and Now(): the board switched and card n's level laid out.
    void StartCard(int n);
    // Back to the endless game's stored board (the hold box usable again).
    void BackToEndless();
    // Unlocked cards minus cleared cards, over the day's three.
    int OpenCards() const;
    // The failure panel is closing: its buttons answer once.
    bool failClosing_ = false;
    // ---- end of challenge screens --------------------------------------------------------------------

    // ---- rewards: treasure boxes, the prop panel and the daily gift (setting_rewards.cpp) -------------
public:
    // Opens the treasure boxes of the first win of a card today (the completion panel has closed).
    void Award();
    // The boxes' open buttons.
    void AwardBtn0();
    void AwardBtn1();
    void AwardBtn2();
    // The treasure-box panel's continue button.
    void ChallengeContinue();
    // The prop panel and its free-coin button.
    void Prop();
    void PropFree();
    // The daily gift: opened once a day by the daily set-up, and its button.
    void GetItems();
    void GetItemsOK();

    // Every box holds kLeastBoxCoins to kMostBoxCoins coins.
    static constexpr int kBoxes = 3;
    static constexpr int kLeastBoxCoins = 1;
    static constexpr int kMostBoxCoins = 5;
    static constexpr const char* kBoxOpenSprite = "UI/Award/Open";
    static constexpr const char* kBoxVideoSprite = "UI/Award/AD";

    // --- scene references; the holders' and coins' places are read from the scene at creation ---
    engine::GameObject* award_continue = nullptr;
    std::vector<engine::GameObject*> treasurebox;  // child 0 plays "box", "box2", "box3"
    std::vector<engine::GameObject*> kind;         // the holders that are shuffled
    std::vector<engine::Vector3> kindpos;          // left, middle, right
    std::vector<engine::GameObject*> coin;         // child 0: where flying coins start
    std::vector<engine::Vector3> coinpos;
    std::vector<engine::Button*> btn;
    std::vector<engine::Text*> cointxt;
    engine::Text* cointext = nullptr;  // child 0 of its parent: where flying coins land
    engine::GameObject* awardFlyCoin = nullptr;
    engine::Text* propcoin = nullptr;
    engine::Text* freeText = nullptr;
    engine::GameObject* coins = nullptr;  // one child per coin of the daily gift
    engine::Text* cointitle = nullptr;    // its parent is the count's frame
    engine::GameObject* targetcoin = nullptr;

    // --- state ---
    std::vector<int> coinnum;    // each box's amount
    std::vector<int> selectran;  // positions given out in this shuffle
    int treasure_box_opennum = 0;

    engine::Sequence AwardOpen();
    engine::Sequence AwardClose();
    engine::Sequence BoxwAnimation();
    engine::Sequence CoinFall(int index);
    engine::Sequence SwitchBox();
    // A position 0 to 2 that no holder before index has in this shuffle.
    int SelectPos(int index);
    engine::Sequence AddCoin(int index);
    engine::Sequence GetCoin(int index);
    engine::Sequence FlyCoin(int index);
    engine::Sequence AddCoin_2();
    engine::Sequence GetItems2();
    engine::Sequence GetItemsOK2();
    engine::Sequence CoinDisappear(engine::GameObject* object);

    // What the state dump shows of the boxes, the prop panel and the daily gift.
    nlohmann::ordered_json RewardsState() const;

private:
    void FindRewardReferences();
    // AwardBtn0..2 for box index.
    void AwardBtn(int index);
    // The balance on the board's counter (its groove widened to fit) and on the panel's counter.
    void ShowCoin(engine::Text* panelCount);
    // The box's closed or opened art (children 0 and 1 of its child 0).
    void ShowBoxOpened(int index, bool opened);
    // The continue button runs once per panel; the gift's button pays once per opening.
    bool awardClosing_ = false;
    std::vector<bool> boxOpened_;
    bool giftOpen_ = false;
    bool giftPaying_ = false;
    // Where the gift's coins rest on the panel; they fly off from there every time.
    std::vector<engine::Vector3> giftHome_;
    // Board input as it was when the gift opened, given back when it closes.
    bool giftBoardInput_ = false;
    // The gift's root: getitemsBG's parent, shown from the opening to the end of the payout.
    engine::GameObject* GiftPanel() const;
    // ---- end of rewards ------------------------------------------------------------------------------

    // ---- level layout (setting_levels.cpp) -----------------------------------------------------------
public:
    // Lays a level record out on the board and deals its tray (the board's mode set first). A record
    // without its 100 cells (a level no file holds, a damaged file) is logged and lays out as an empty
    // board with no tray.
    void RestoreLevel(const LevelData& level);

private:
    // The goal picture of the challenge game takes the look of a material.
    void ShowCondition(const std::string& material);
    // ---- end of level layout -------------------------------------------------------------------------

private:
    void FindReferences();
    void WireButtons();
    engine::GameObject* FindPath(const std::string& key) const;
    engine::Image* FindImage(const std::string& key) const;
    // The panel a kind closes; null for None and ReturnTrue.
    engine::GameObject* PanelOf(ObjClose kind) const;
    // A switch's knob and state image for "off" (stored 1) or "on".
    void ShowSwitch(engine::GameObject* knob, engine::Image* state, bool off, bool animate);
    // Continuebtn and NewStart: the endless game, resumed or fresh.
    void EnterEndlessGame(bool fresh);
    // Main_Start's last step.
    void GoHome();

    std::map<std::string, std::string> paths_;    // scene value -> object path
    std::map<std::string, std::string> buttons_;  // button object path -> handler name
    // The hold box's colour as the scene loaded it: the tutorial dims it, and skipping the tutorial
    // brings it back.
    engine::Color boxLook_;
};
