// The challenge screens: the challenge page and its cards, the pop-up of an unlocked card, the rules and
// target panels, the switch of the board into a challenge, the completion and failure panels, the
// restart, the way back to the endless game and the challenge button's badge.
//
// The page's closing runs in two steps (the panel mechanism calls them): when its shade starts closing
// (PuzzleChallengeClosing) and 0.1 s after the page has gone (PuzzleChallengeClosed). The challenge
// button lives on the start screen here, so "a challenge is being played" is the Common or Flower mode
// rather than "the mode is not Normal": closing the page from the start screen stays on it.
#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/block_iinitial_pos.h"
#include "board/builder.h"
#include "board/seams.h"
#include "board/ui_manager.h"
#include "modes/calendar.h"
#include "modes/challenge_info.h"
#include "modes/finger_control.h"
#include "modes/level_manager.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

// Card indices run from 0 to 2, one for each of BlockPuzzle0 to BlockPuzzle2. Builder's list may
// be shorter, and then Card answers nullptr for the rest.
constexpr int kCards = 3;
// The rules panel's close button is its child 1.
constexpr int kRullClose = 1;
constexpr const char* kGoalPlate = "UI/Challenge/GoalPlate";

void SendItem(RecordItem item) { GameAnalytics::Instance().SendAnalyticsString(item, ""); }

// A first-time analytics flag: the item goes out once, the first time the key is still 0.
void SendOnce(const char* key, RecordItem item) {
    if (Prefs::GetInt(key) != 0) return;
    SendItem(item);
    Prefs::SetInt(key, 1);
}

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// A missing parent or an index outside the children gives nullptr, which SetActive ignores, so
// callers can chain the two without first testing that the scene has the part.
GameObject* ChildAt(GameObject* parent, int index) {
    if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
    return &parent->transform().GetChild(index)->gameObject();
}

void SetBoardInput(bool on) {
    if (BlockControl::Instance) BlockControl::Instance->isuse = on;
}

bool InChallenge(Mode mode) { return mode == Mode::Common || mode == Mode::Flower; }

GameObject* ModePanel(const Builder& builder, std::size_t index) {
    return index < builder.modetotal.size() ? builder.modetotal[index] : nullptr;
}

// The hold box's holder stays in every game; in a challenge its look (child 1) is hidden and the box
// takes no pieces.
void ShowHoldBox(const Builder& builder, bool usable) {
    GameObject* box = builder.box;
    GameObject* holder = box && box->transform().parent() ? &box->transform().parent()->gameObject() : nullptr;
    SetActive(holder, true);
    // Only the collider is switched and the box object keeps its own state, so BackToEndless can
    // give the box back with the same call and usable set to true.
    if (auto* collider = box ? box->GetComponent<engine::BoxCollider>() : nullptr) collider->enabled = usable;
    SetActive(ChildAt(holder, 1), usable);
}

// Answers nullptr without a Builder, for an index outside the list and for an empty entry, so
// every caller has to test the result.
ChallengeInfo* Card(int index) {
    Builder* builder = Builder::Instance;
    if (!builder || index < 0 || index >= static_cast<int>(builder->challengelevel.size())) return nullptr;
    return builder->challengelevel[static_cast<std::size_t>(index)];
}

// An index without an entry reads as 0, which OpenCards takes as a condition met by any star count
// from 0 up.
int Condition(int index) {
    Builder* builder = Builder::Instance;
    if (!builder || index < 0 || index >= static_cast<int>(builder->condition.size())) return 0;
    return builder->condition[static_cast<std::size_t>(index)];
}

void SetSprite(engine::Image* image, const char* sprite) {
    if (image) image->SetSprite(sprite);
}

}  // namespace

// ---- scene references -------------------------------------------------------------------------------

void Setting::FindChallengeReferences() {
    auto text = [this](const char* key) {
        GameObject* object = FindPath(key);
        return object ? object->GetComponent<engine::Text>() : nullptr;
    };
    // Collects key0, key1 and so on up to the first number paths_ does not have: with content0,
    // content1 and content3 the list ends after two. The paths_ test ends the loop, not the object
    // found, so users of these lists still check each entry for null.
    auto list = [this](const char* key) {
        std::vector<GameObject*> found;
        for (int i = 0;; ++i) {
            const std::string name = std::string(key) + std::to_string(i);
            if (paths_.find(name) == paths_.end()) break;
            found.push_back(FindPath(name));
        }
        return found;
    };
    allchallenge = list("allchallenge");
    content = list("content");
    center = list("center");
    target = FindImage("target");
    targetimg = FindImage("targetimg");
    fail_target = FindImage("fail_target");
    complete_target = FindImage("complete_target");
    targettext = text("targettext");
    condition = FindPath("condition");
    complete_text = text("complete_text");
    fail_text = text("fail_text");
    lihua = FindPath("lihua");
    tiptext = text("tiptext");
}

// ---- the challenge page -----------------------------------------------------------------------------

void Setting::PuzzleChallenge() {
    SendOnce("IsEnterChooseLevelPlayer", RecordItem::EnterChooseLevelPlayer);
    UI(puzzlechallenge, ObjClose::PuzzleChallenge);
    for (GameObject* card : allchallenge)
        if (ChallengeInfo* info = card ? card->GetComponent<ChallengeInfo>() : nullptr) info->Setting();
}

void Setting::BlockPuzzle0() { BlockPuzzle(0); }
void Setting::BlockPuzzle1() { BlockPuzzle(1); }
void Setting::BlockPuzzle2() { BlockPuzzle(2); }

// A choice made on the challenge page. isClickAgain and isreturn are what the page's two closing
// steps read to decide on a return to the endless game, so both must be false before StartCard
// closes the page through SwitchChallenge.
void Setting::BlockPuzzle(int n) {
    isClickAgain = false;
    if (Calendar* calendar = Calendar::Instance) {
        calendar->ShowGameTitle(0, true);
        calendar->ShowGameTitle(1, false);
    }
    if (Builder::Instance && Builder::Instance->bottom) Builder::Instance->bottom->SetActive(false);
    if (FingerControl* finger = FingerControl::Instance) finger->HideArrows();
    isreturn = false;
    AudioManager::PlaySFX("block_tap");
    StartCard(n);
}

// SwitchChallenge runs Liquidation and closes the open panel first; only then does ReadFlowerMode
// set the mode and lay out the level. Without a builder or a card nothing changes, as the test
// comes before the first assignment.
void Setting::StartCard(int n) {
    Builder* builder = Builder::Instance;
    ChallengeInfo* card = Card(n);
    if (!builder || !card) {
        Log::Error("Setting: there is no challenge card " + std::to_string(n) + " to start");
        return;
    }
    // CompleteClosed finds the card by award_index and a restart by curchallengelevel, so the two
    // must name the same card.
    award_index = n;
    curchallengelevel = n;
    award_return_switch = false;
    SwitchChallenge();
    ReadFlowerMode(card->target, card->levelindex);
    // ReadFlowerMode writes only Gather or Cleard. The card's own target goes over that result,
    // which makes a difference only for a card of some other kind.
    builder->target = card->target;
}

// ---- the pop-up of an unlocked card -----------------------------------------------------------------

void Setting::PuzzlePage(int index) {
    if (!BlockControl::Instance || !BlockControl::Instance->isoperation || allswitch || click) return;
    UI(puzzlepage, ObjClose::PuzzlePage);
    // Only a pop-up that opened holds the shade for its first 2 s.
    if (objclose != ObjClose::PuzzlePage) return;
    // Stored only once the pop-up is up, so a refused request does not change which card Now will
    // start.
    now = index;
    StartSequence(WaitTime());
}

// Starts the card the pop-up was opened for. The target panel normally follows from
// PuzzleChallengeClosed, but this way does not pass through the challenge page, so Now2 opens it
// after the pop-up has had kPanelTime to go.
void Setting::Now() {
    isWait = false;
    AudioManager::PlaySFX("block_tap");
    if (FingerControl* finger = FingerControl::Instance) finger->HideArrows();
    if (now >= 0 && now < kCards) StartCard(now);
    StartSequence(Now2());
}

Sequence Setting::Now2() {
    co_await Wait(kPanelTime);
    ChallengePanel();
}

// ---- the target and rules panels --------------------------------------------------------------------

void Setting::ChallengePanel() {
    // The first challenge ever shows the rules before the target. With ChallengeRull at 0 the
    // rules open and the key becomes 1; when they close, ChallengeRullClose2 calls this method
    // again, and the key now leads on to the target panel. Were the key not set here, the rules
    // would open again each time they closed.
    if (Prefs::GetInt("ChallengeRull") == 0) {
        ChallengeRullOpen();
        Prefs::SetInt("ChallengeRull", 1);
        return;
    }
    UI(challengetarget, ObjClose::ChallengeTarget);
    // objclose names this panel only if UI opened it, so a refused request starts no closing
    // timer.
    if (objclose == ObjClose::ChallengeTarget) StartSequence(TargetPanelClose(ObjClose::ChallengeTarget));
}

void Setting::CalendarPanel() {
    UI(calendartarget, ObjClose::CalendarTarget);
    if (objclose == ObjClose::CalendarTarget) StartSequence(TargetPanelClose(ObjClose::CalendarTarget));
}

Sequence Setting::TargetPanelClose(ObjClose kind) {
    co_await Wait(kTargetPanelTime);
    // The player may have closed it already, and another panel may be up in its place.
    if (click && objclose == kind) Shade();
}

void Setting::ChallengeRullOpen() {
    StartSequence(ChallengeRullOpen2());
    // The flag goes with the call and is set before it: false ahead of NormalShadeOpen, true ahead
    // of NormalShadeClose.
    normalshadeswitch = false;
    NormalShadeOpen();
}

Sequence Setting::ChallengeRullOpen2() {
    if (!challengeRull) {
        Log::Warning("Setting: the scene has no rules panel; the challenge starts without it");
        co_return;
    }
    // Stays true for as long as the rules are up; ChallengeRullClose2 takes it back after the
    // panel has shrunk.
    if (BlockControl::Instance) BlockControl::Instance->rull = true;
    GameObject* close = ChildAt(challengeRull, kRullClose);
    auto* closeImage = close ? close->GetComponent<engine::Image>() : nullptr;
    auto* closeButton = close ? close->GetComponent<engine::Button>() : nullptr;
    // The close button comes only after the player has had time to read.
    if (closeButton) closeButton->interactable = false;
    // Made transparent before the panel is activated, so the button does not flash up and can fade
    // in later.
    if (closeImage) closeImage->color.a = 0;
    challengeRull->SetActive(true);
    Tween::Scale(challengeRull, 1.0f, kPanelTime);
    co_await Wait(kRullButtonWait);
    // The button starts to fade in kRullButtonWait after the panel opens and takes presses 0.1 s
    // later, whether or not the fade has finished.
    if (closeImage) Tween::Fade(closeImage, 1.0f, kPanelTime);
    co_await Wait(0.1f);
    if (closeButton) closeButton->interactable = true;
}

void Setting::ChallengeRullClose() {
    // Disabled at once, so a second press during the shrinking cannot start a second closing
    // sequence and with it a second ChallengePanel.
    if (GameObject* close = ChildAt(challengeRull, kRullClose))
        if (auto* button = close->GetComponent<engine::Button>()) button->interactable = false;
    StartSequence(ChallengeRullClose2());
}

Sequence Setting::ChallengeRullClose2() {
    normalshadeswitch = true;
    NormalShadeClose();
    if (challengeRull) Tween::Scale(challengeRull, 0.0f, kPanelTime);
    // The panel has to stay active while it shrinks; deactivating it earlier would cut the
    // animation off.
    co_await Wait(kPanelTime);
    if (BlockControl::Instance) BlockControl::Instance->rull = false;
    SetActive(challengeRull, false);
    ChallengePanel();
}

// ---- into a challenge -------------------------------------------------------------------------------

void Setting::SwitchChallenge() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    if (Prefs::GetInt("ClickGuide") == 0 && FingerControl::Instance) FingerControl::Instance->HideCoinFinger();
    SendOnce("EnterChallengeGamePlayer", RecordItem::EnterChallengeGamePlayer);
    if (builder->rotaterbuilder)
        for (const auto& holder : builder->rotaterbuilder->transform().children()) SetActive(ChildAt(holder.get(), 0), false);
    TipCount();
    if (UIManager::Instance) UIManager::Instance->RestorePattern();
    SetBoardInput(true);
    Liquidation();
    // A challenge uses the mode panel at index 2, so the other two are hidden. ModePanel answers
    // nullptr when the list is shorter.
    SetActive(ModePanel(*builder, 0), false);
    SetActive(ModePanel(*builder, 1), false);
    SetActive(ModePanel(*builder, 2), true);
    ShowHoldBox(*builder, /*usable=*/false);
    // builder->mode is still the old one here, since StartCard sets the new mode afterwards. When
    // one challenge replaces another, the old mode already counts as a challenge, so it is the
    // cleared isClickAgain that keeps PuzzleChallengeClosing from returning to the endless game.
    Shade();
}

void Setting::ReadFlowerMode(Target kind, int index) {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // Gather alone selects the Flower mode; every other kind is played as Common with the target
    // Cleard. The icons and the two content objects follow the same split, so exactly one of
    // content[0] and content[1] is shown.
    const bool flowers = kind == Target::Gather;
    builder->mode = flowers ? Mode::Flower : Mode::Common;
    builder->target = flowers ? Target::Gather : Target::Cleard;
    const char* icon = flowers ? "Material/Flower" : "Material/Common";
    for (engine::Image* image : {target, targetimg, fail_target, complete_target}) SetSprite(image, icon);
    SetActive(content.size() > 0 ? content[0] : nullptr, !flowers);
    SetActive(content.size() > 1 ? content[1] : nullptr, flowers);
    if (!LevelManager::Instance) {
        Log::Error("Setting: no LevelManager in the scene; level " + std::to_string(index) + " cannot be laid out");
        return;
    }
    LevelManager::Instance->Init();
    RestoreLevel(LevelManager::Instance->GetLevelData(index));
    // The goal picture is the plate behind the goal and its count: the layout gives it the level's
    // colour, and it stays a plate whatever icon that look carries.
    if (auto* plate = condition ? condition->GetComponent<engine::Image>() : nullptr) plate->SetSprite(kGoalPlate);
}

// Lays out a level and nothing more: unlike ReadFlowerMode it leaves the mode, the target and the
// icons alone, so those have to be set elsewhere.
void Setting::ReadModeCalendar(int index) {
    if (!LevelManager::Instance) {
        Log::Error("Setting: no LevelManager in the scene; calendar level " + std::to_string(index) +
                   " cannot be laid out");
        return;
    }
    LevelManager::Instance->Init();
    RestoreLevel(LevelManager::Instance->GetLevelData(index));
}

// divide counts from three slots: 0, 1 and 2 stand for 3, 4 and 5. With divide 1, slots 0 to 3 are
// shown and placed by Positions(4), and the slots from 4 on are hidden along with their shadows.
void Setting::UnderBlockNum(int divide) {
    Builder* builder = Builder::Instance;
    if (!builder || !builder->blockbuilder) return;
    const BlockIinitialPos* places = BlockIinitialPos::Instance;
    const std::vector<engine::Vector3>* list = nullptr;
    // Outside 0 to 2 no position list is taken: slots are still shown or hidden by the count, but
    // they stay where they are.
    if (places && divide >= 0 && divide <= 2) list = &places->Positions(divide + 3);
    const int slots = builder->blockbuilder->transform().childCount();
    for (int k = 0; k < slots; ++k) {
        GameObject* slot = ChildAt(builder->blockbuilder, k);
        GameObject* shadow = ChildAt(builder->shadebuilder, k);
        const bool shown = k < divide + 3;
        SetActive(slot, shown);
        SetActive(shadow, shown);
        if (!shown || !list || k >= static_cast<int>(list->size())) continue;
        // Each keeps its own depth: a shadow lies behind its piece.
        const engine::Vector3 at = (*list)[static_cast<std::size_t>(k)];
        for (GameObject* object : {slot, shadow})
            if (object) object->transform().SetLocalPosition({at.x, at.y, object->transform().localPosition().z});
    }
}

void Setting::TitleAdaptive(int curblock, int targetblock) {
    // Each number of two or more digits moves the title parts 10 units to the left: 3 of 9 gives x
    // = 0, 3 of 12 gives -10 and 10 of 12 gives -20. Three digits move them no further than two.
    const int wide = (curblock >= 10 ? 1 : 0) + (targetblock >= 10 ? 1 : 0);
    const float x = -10.0f * static_cast<float>(wide);
    for (GameObject* part : center)
        if (part) part->transform().SetLocalPosition({x, 0, 0});
}

// ---- closing the challenge page ---------------------------------------------------------------------

void Setting::PuzzleChallengeClosing() {
    Builder* builder = Builder::Instance;
    // isClickAgain is set by PuzzleChallengeClosed once a chosen challenge has begun and is
    // cleared by BlockPuzzle. If it is still true when the page closes, the page was opened again
    // during that challenge and no card was picked.
    if (isClickAgain && builder && InChallenge(builder->mode)) {
        // Opened during a challenge and left without a choice: back to the endless game.
        builder->target = Target::None;
        award_return_switch = !award_return_switch;
        Return();
        // It was true on this branch, so the flip clears it. Both branches leave it false, and one
        // started challenge cannot cause two returns.
        isClickAgain = !isClickAgain;
    } else {
        isClickAgain = false;
    }
}

void Setting::PuzzleChallengeClosed() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // isreturn is set by FailExit2, so a page left without a choice after a failure leads back to
    // the endless game. If PuzzleChallengeClosing has already gone back, the mode is Normal by now
    // and the test below ends the step; isreturn then stays true until BlockPuzzle clears it.
    if (isreturn) {
        isClickAgain = false;
        if (!InChallenge(builder->mode)) return;
        if (award_return_switch) {
            builder->target = Target::None;
            award_return_switch = !award_return_switch;
            Return();
        }
        SetBoardInput(false);
        BackToEndless();
        TipCount();
        isreturn = !isreturn;
        return;
    }
    // Still in a challenge without a return pending: a card was chosen on the page. Its target
    // panel comes up now that the page is gone, and isClickAgain makes the next closing without a
    // choice count as leaving.
    if (InChallenge(builder->mode)) {
        ChallengePanel();
        isClickAgain = true;
    }
}

// ---- leaving a challenge ----------------------------------------------------------------------------

void Setting::BackToEndless() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // Mode and target change first, so that Liquidation and Normal already run under the endless
    // game's values.
    builder->mode = Mode::Normal;
    builder->target = Target::None;
    ShowHoldBox(*builder, /*usable=*/true);
    Liquidation();
    builder->Normal();
}

void Setting::Return() {
    // Ends CompleteTimer at its next step, so a count still running cannot close a panel that
    // opens later.
    isTimer = false;
    AudioManager::PlaySFX("block_tap");
    BackToEndless();
    Shade();
    // TipCount lets the badge's "move" follow only in Normal mode, so here it comes after
    // BackToEndless has set that mode.
    TipCount();
}

// ---- completion -------------------------------------------------------------------------------------

void Setting::Complete() {
    Builder* builder = Builder::Instance;
    // The completion panel shows the title's progress text as it stands now; it is copied before
    // anything else runs, and is empty if there is no title.
    const std::string progress = builder && builder->challengetitle ? builder->challengetitle->text : "";
    Log::Info("Setting: challenge card " + std::to_string(curchallengelevel) + " complete at " + progress);
    SetBoardInput(false);
    if (GameObject* fireworks = ChildAt(lihua, 0))
        if (auto* particles = fireworks->GetComponent<engine::ParticleSystem>()) particles->Play();
    UI(complete, ObjClose::Complete);
    if (complete_text) complete_text->text = progress;
    startTimer = 0;
    isTimer = true;
    StartSequence(CompleteTimer());
}

Sequence Setting::CompleteTimer() {
    while (isTimer) {
        co_await Wait(kCompleteStep);
        // isTimer may have been cleared during the wait, by Return or ReturnDecide, so it is
        // tested again before the step is counted.
        if (!isTimer) co_return;
        startTimer += kCompleteStep;
        // Twenty float steps of 0.1 need not add up to exactly 2: reaching the length within half a
        // step counts, so the panel closes on the step that gets there.
        if (startTimer + kCompleteStep / 2 >= completeTimer) {
            isTimer = false;
            // The player may have closed the panel already. Shade is called only while objclose
            // still names it, so that another panel is not closed instead.
            if (objclose == ObjClose::Complete) Shade();
            co_return;
        }
    }
}

void Setting::CompleteClosed() {
    ChallengeInfo* card = Card(award_index);
    // The first win of a card leads to its award and stops here. Only a card that was already
    // cleared, or one that cannot be found, goes on to the interstitial and ReturnDecide.
    if (card && !card->iscleard) {
        Award();
        return;
    }
    // The callback below holds decide by copy because the wait can end seconds after this method
    // has returned; a captured reference would dangle.
    auto decide = [this] {
        award_return_switch = true;
        ReturnDecide();
    };
    // A count above 0 means the interstitial cool-down is running, so the player goes on without
    // an ad.
    if (fullscreenAD != 0) {
        decide();
        return;
    }
    // The callback's bool carries no news, as a wait always ends with true. While another wait
    // runs, LoadAD drops the request and does not call the callback.
    LoadAD([this, decide](bool) {
        SendItem(RecordItem::IntChallengeWinCloseNum);
        StartSequence(FullScreenAD());
        Util::Instance().ShowInterstitial({}, decide);
    });
}

// Counts the conditions met by today's stars and takes off one for each cleared card. With two
// conditions met and one of those cards cleared the answer is 1. The two tests are separate, so
// this is the number of cards left to play only while each cleared card's condition is still met.
int Setting::OpenCards() const {
    int open = 0;
    for (int i = 0; i < kCards; ++i) {
        if (Prefs::GetInt("TodayStar") >= Condition(i)) ++open;
        if (const ChallengeInfo* card = Card(i); card && card->iscleard) --open;
    }
    return open;
}

void Setting::ReturnDecide() {
    isTimer = false;
    // Before the unlock there is nothing to choose from: the timer is stopped and the mode stays
    // as it is.
    if (Prefs::GetInt("UnLock") != 1) return;
    // With cards left to play the page opens while the challenge mode is still on; a choice there
    // starts the next card, and the page's closing steps handle leaving without one.
    if (OpenCards() != 0) {
        PuzzleChallenge();
        return;
    }
    SetBoardInput(false);
    TipCount();
    BackToEndless();
    // A flip, not an assignment: BlockPuzzle left the flag false for a card chosen on the page, so
    // it becomes true here. With the mode back at Normal, the next closing of the page then only
    // clears isClickAgain.
    isreturn = !isreturn;
}

// ---- failure ----------------------------------------------------------------------------------------

void Setting::Fail() {
    Log::Info("Setting: challenge card " + std::to_string(curchallengelevel) + " lost");
    SendItem(RecordItem::EnterChallengeFailedPlayer);
    StartSequence(FailOpen());
}

Sequence Setting::FailOpen() {
    Builder* builder = Builder::Instance;
    if (fail_text && builder && builder->challengetitle) fail_text->text = builder->challengetitle->text;
    SetBoardInput(false);
    normalshadeswitch = false;
    NormalShadeOpen();
    if (!fail) {
        Log::Warning("Setting: the scene has no failure panel");
        co_return;
    }
    // Cleared on each opening, so that the panel's buttons work again after an earlier exit or
    // replay.
    failClosing_ = false;
    fail->SetActive(true);
    Tween::Scale(fail, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    co_await Wait(kPanelTime);
}

void Setting::FailExit() {
    // Exit and replay share this guard: the first press wins, and a press on either button while
    // the panel shrinks is ignored.
    if (failClosing_) return;
    failClosing_ = true;
    StartSequence(FailExit2());
}

Sequence Setting::FailExit2() {
    if (fail) Tween::Scale(fail, 0.0f, kPanelTime);
    normalshadeswitch = true;
    NormalShadeClose();
    co_await Wait(kPanelTime);
    SetActive(fail, false);
    AudioManager::PlaySFX("block_tap");
    allswitch = false;
    click = false;
    // Tells PuzzleChallengeClosed that the challenge is over, so closing the page goes back to the
    // endless game. Choosing a card clears the flag again in BlockPuzzle.
    isreturn = true;
    topswitch = true;
    PuzzleChallenge();
}

void Setting::FailReplay() {
    if (failClosing_) return;
    failClosing_ = true;
    SendItem(RecordItem::ChallengeFailedReplayNum);
    StartSequence(FailReplay2());
}

Sequence Setting::FailReplay2() {
    if (fail) Tween::Scale(fail, 0.0f, kPanelTime);
    normalshadeswitch = true;
    NormalShadeClose();
    co_await Wait(kPanelTime);
    SetActive(fail, false);
    SetBoardInput(false);
    RestartCurChallenge2();
}

// ---- restart ----------------------------------------------------------------------------------------

void Setting::RestartCurChallenge() {
    // Counted here and not in RestartCurChallenge2, because a replay after a failure comes in
    // through FailReplay2 and has already sent its own item.
    SendItem(RecordItem::ChallengeReplayNum);
    RestartCurChallenge2();
}

void Setting::RestartCurChallenge2() {
    auto restart = [this] {
        AudioManager::PlaySFX("block_tap");
        ChallengePanel();
        // StartCard fetches the level from LevelManager again, so the card starts from its first
        // layout and not from the board as it was left.
        BlockPuzzle(curchallengelevel);
    };
    if (fullscreenAD != 0) {
        restart();
        return;
    }
    // restart is copied into the callback for the same reason as decide in CompleteClosed: the
    // wait can outlast this call.
    LoadAD([this, restart](bool) {
        SendItem(RecordItem::IntChallengeGameRestartNum);
        StartSequence(FullScreenAD());
        Util::Instance().ShowInterstitial({}, restart);
    });
}

// ---- the badge --------------------------------------------------------------------------------------

void Setting::TipCount() {
    // The badge is the parent of its number. A missing text or parent gives nullptr, and the rest
    // of the method then leaves the badge out.
    GameObject* badge = tiptext && tiptext->transform().parent() ? &tiptext->transform().parent()->gameObject() : nullptr;
    if (Prefs::GetInt("UnLock") != 1) {
        SetActive(badge, false);
        return;
    }
    Builder* builder = Builder::Instance;
    GameObject* button = builder ? builder->challengebtn : nullptr;
    GameObject* motion = ChildAt(button, 0);
    auto* animation = motion ? motion->GetComponent<engine::Animation>() : nullptr;
    const int open = OpenCards();
    if (open != 0) {
        // The badge is switched on only while the challenge button is really on screen. Otherwise
        // it keeps its state, and just the number below is brought up to date.
        if ((!Calendar::Instance || Calendar::Instance->GameTitleShown(0)) && button && button->activeInHierarchy()) {
            SetActive(badge, true);
            // Left alone if it is already playing, so that repeated calls do not start the
            // movement over.
            if (animation && !animation->IsPlaying("move")) animation->Play("move");
        }
    } else {
        SetActive(badge, false);
        if (animation && button && button->activeInHierarchy()) {
            animation->Play("move2");
            // builder needs no test of its own: button is not null here, and it can only have come
            // from an existing Builder.
            if (builder->mode == Mode::Normal) StartSequence(BadgeMoveAfter(animation));
        }
    }
    if (tiptext) tiptext->text = std::to_string(open);
}

// "move" follows "move2" once that has played: the button settles and then breathes again.
Sequence Setting::BadgeMoveAfter(engine::Animation* animation) {
    // The pointer is used again after later frames, so the animation must live for as long as this
    // sequence runs.
    co_await engine::Until([animation] { return !animation->IsPlaying("move2"); });
    animation->Play("move");
}

// ---- the dump ---------------------------------------------------------------------------------------

nlohmann::ordered_json Setting::ChallengesState() const {
    nlohmann::ordered_json state;
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (int i = 0; i < kCards; ++i) {
        const ChallengeInfo* card = Card(i);
        if (!card) {
            // A missing card is written as null and not left out, so the position in the array is
            // always the card's index.
            cards.push_back(nullptr);
            continue;
        }
        nlohmann::ordered_json entry;
        entry["kind"] = card->target == Target::Gather ? "Flower" : "Common";
        entry["level"] = card->levelindex;
        entry["goal"] = card->goal;
        entry["locked"] = !card->Unlocked();
        entry["cleared"] = card->iscleard;
        cards.push_back(entry);
    }
    state["cards"] = cards;
    const GameObject* badge =
        tiptext && tiptext->transform().parent() ? &tiptext->transform().parent()->gameObject() : nullptr;
    // Gives the number on the visible badge, read back from its text, and null while the badge is
    // hidden. It shows what the player sees, which can differ from a fresh OpenCards.
    state["badge"] = badge && badge->activeSelf() && tiptext ? nlohmann::ordered_json(std::atoi(tiptext->text.c_str()))
                                                             : nlohmann::ordered_json(nullptr);
    state["curchallengelevel"] = curchallengelevel;
    return state;
}
