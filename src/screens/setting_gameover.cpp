// The end of an endless game: the revive offer with its count-down, the grey board, the new-best panel,
// the settlement with its count-up, the board reset for the next game (and for a revive), and the menu's
// restart. "CurState" tells where the stored game stands: 0 playing with its revive, 1 playing after it,
// 2 ended (a game quit then starts fresh).
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "board/ui_manager.h"
#include "framework/util/config.h"
#include "modes/calendar.h"
#include "modes/record.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/rect_transform.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/ab_test.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/manager/sdk_manager.h"
#include "services/telemetry/game_analytics.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

constexpr int kBoardRows = Builder::kSize;
// A revive empties the first five rows, indexes 0 to 4, and leaves the blocks on the others where
// they are.
constexpr int kReviveRows = 5;
// The daily-challenge prompt's place below the settlement card, and its letters' squeeze.
constexpr float kDailyPuzzleY = -147.0f;
// Applied to the letters' x scale only, so each narrows to nine tenths and springs back without
// changing height.
constexpr float kLetterSqueeze = 0.9f;
constexpr float kLetterTime = 0.1f;
// A settlement reset moves the tray this far to the left before the pieces go.
constexpr float kTrayOut = 10.0f;

void SendRecord(RecordItem item) { GameAnalytics::Instance().SendAnalyticsString(item, ""); }

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// A missing board controller makes this a no-op, so callers need not check for one.
void SetBoardInput(bool on) {
    if (BlockControl::Instance) BlockControl::Instance->isuse = on;
}

void ShowNumber(engine::Text* text, std::int64_t value) {
    if (text) text->text = std::to_string(value);
}

// Counts decimal digits by dividing by ten until one is left: 0 gives 1, 999 gives 3, 1000 gives
// 4. The sign is dropped and not counted.
int Digits(std::int64_t value) {
    int digits = 1;
    for (value = value < 0 ? -value : value; value >= 10; value /= 10) ++digits;
    return digits;
}

void SetSize(GameObject* object, float width, float height) {
    if (engine::RectTransform* rect = object ? object->rectTransform() : nullptr) rect->SetSize({width, height});
}

// A button's own image and the texts on it fade together.
void FadeButton(engine::Button* button, float alpha, float duration) {
    // Running fades are killed first, so an earlier fade on the same image or text cannot pull the
    // alpha the other way. Only the look changes; whether the button takes taps is set apart,
    // through interactable.
    if (!button) return;
    GameObject& object = button->gameObject();
    if (auto* image = object.GetComponent<engine::Image>()) {
        Tween::Kill(image);
        Tween::Fade(image, alpha, duration);
    }
    for (auto* text : object.GetComponentsInChildren<engine::Text>()) {
        Tween::Kill(text);
        Tween::Fade(text, alpha, duration);
    }
}

// A piece back to its start orientation, with each of its cells.
void ResetRotation(GameObject* piece) {
    if (!piece) return;
    piece->transform().SetLocalRotation(engine::Quaternion::identity());
    if (engine::Transform* cells = BlockControl::CellsOf(piece))
        for (const auto& cell : cells->children()) cell->transform().SetLocalRotation(engine::Quaternion::identity());
    // The index must go back together with the rotation, or the piece would lie in its start
    // orientation while its data still counts it as turned.
    if (auto* prop = piece->GetComponent<BlockProp>()) prop->currotateindex = 0;
}

// Collects the pieces of all tray slots into a list of its own. SettlementReset2 can therefore
// recycle pieces while looping, without walking child lists that may change under it. Without a
// tray the list is empty.
std::vector<GameObject*> TrayPieces(const Builder& builder) {
    std::vector<GameObject*> pieces;
    if (!builder.blockbuilder) return pieces;
    for (const auto& slot : builder.blockbuilder->transform().children())
        for (const auto& piece : slot->transform().children()) pieces.push_back(piece.get());
    return pieces;
}

// Picks the settlements that ask for a rating, by the stored count of settlements after the
// current one is added. The third is passed over, the fourth and fifth ask, and nothing after the
// fifteenth does.
bool RatingSettlement(int index) {
    switch (index) {
        case 1: case 2: case 4: case 5: case 8: case 9: case 10: case 15: return true;
        default: return false;
    }
}

// The board's own score counts while there is a board; the stored value stands in when there is
// none.
int StoredScore() { return Builder::Instance ? Builder::Instance->ScoreValue() : Prefs::GetInt("Score"); }
// Despite its name, bestscoretext holds a preference key, so the best score read here depends on
// which key the board uses.
int StoredBest() { return Prefs::GetInt(Builder::Instance ? Builder::Instance->bestscoretext : "BestScore"); }

}  // namespace

// ---- scene references -------------------------------------------------------------------------------

void Setting::FindGameOverReferences() {
    // Looks up a text by its path key. A missing object gives null without a message from here; an
    // object without a text is logged. The users of these fields check for null.
    auto text = [this](const char* key) {
        GameObject* object = FindPath(key);
        auto* found = object ? object->GetComponent<engine::Text>() : nullptr;
        if (object && !found) Log::Warning(std::string("Setting: the object for ") + key + " has no text");
        return found;
    };
    countdown = text("countdown");
    resurgencescore = text("resurgencescore");
    settlementscore = text("settlementscore");
    settlementbestscore = text("settlementbestscore");
    GameObject* button = FindPath("nothanks");
    nothanks = button ? button->GetComponent<engine::Button>() : nullptr;
    trophy_effect = FindPath("trophy_effect");
    scoreGroove = FindPath("scoreGroove");
    bestScoreGroove = FindPath("bestScoreGroove");
    bestParent = FindPath("bestParent");
    dailyPuzzleParent = FindPath("dailyPuzzleParent");
    // Emptied first, so a second lookup does not list the letters twice.
    dailyPuzzleString.clear();
    // The letters are numbered from 0 and the loop ends at the first number without a path. A path
    // whose object is not found is skipped, and the later letters are still taken.
    for (int i = 0; paths_.count("dailyPuzzleString" + std::to_string(i)) > 0; ++i)
        if (GameObject* letter = FindPath("dailyPuzzleString" + std::to_string(i))) dailyPuzzleString.push_back(letter);
    // The settlement shows the star bar's count; the board controller owns those two.
    if (Builder* builder = Builder::Instance) {
        // Filled only while unset, so references the board already holds are kept.
        if (!builder->startext) builder->startext = text("startext");
        if (!builder->starslider)
            if (GameObject* slider = FindPath("starslider")) builder->starslider = slider->GetComponent<engine::Slider>();
    }
}

// ---- deciding -----------------------------------------------------------------------------------------

void Setting::ResurgenceOpen() {
    // Decides what a board without a move leads to. A calendar day fails in its own way, and modes
    // other than the normal one do nothing here. For the normal game, CurState, Reel and
    // ResurgenceSwitch choose between the revive offer and the grey board.
    ABTest::Instance().ResurgenceAB(0);
    Builder* builder = Builder::Instance;
    if (!builder) return;
    if (builder->mode == Mode::Calendar) {
        if (Calendar::Instance) Calendar::Instance->CalendarFail();
        return;
    }
    if (builder->mode != Mode::Normal) return;
    // The end already runs (a second bar or video that ran out): one grey board, one settlement.
    if (ending_) return;
    const int state = Prefs::GetInt("CurState");
    // No offer when the revive is spent, nor while Reel is 0. Reel grows by one at each endless
    // reset in SettlementReset, so a player's first game ends directly and the next one can be
    // offered a revive.
    if (state == 1 || Prefs::GetInt("Reel") == 0) {
        Prefs::SetInt("CurState", 2);
        ChangeGray();
        return;
    }
    if (state != 0) return;
    if (Prefs::GetInt("ResurgenceSwitch") == 0) {
        // Stored as ended while the offer is still up, so quitting during it forfeits the game.
        // ResurgenceClose1 stores 1 again once the revive is earned.
        Prefs::SetInt("CurState", 2);
        StartSequence(ResurgenceOpen2());
    } else {
        Prefs::SetInt("CurState", 1);
        ChangeGray();
    }
}

// ---- the revive offer ---------------------------------------------------------------------------------

Sequence Setting::ResurgenceOpen2() {
    // Opens the offer and starts its count-down after the panel has grown in. Board input stays
    // off until the revive or the next reset turns it on again.
    Prefs::SetString("FirstExitTiming", "3");
    if (resurgencescore) resurgencescore->text = "Score " + std::to_string(StoredScore());
    SetBoardInput(false);
    countdowntimer = kCountdownStart;
    // Written by hand because the count-down shows its first value only after its first step.
    if (countdown) countdown->text = "5";
    // Arms NoThanksAppear for one run per offer. The button starts invisible and dead, so a hasty
    // tap cannot decline at once.
    nothanksswitch = true;
    FadeButton(nothanks, 0, 0.1f);
    if (nothanks) nothanks->interactable = false;
    // Each offer gets a new number. Answers from the video carry the number they were asked under,
    // so one that arrives during a later offer is told apart and dropped.
    ++offer_;
    offerOpen_ = true;
    normalshadeswitch = false;
    NormalShadeOpen();
    if (resurgence) {
        resurgence->SetActive(true);
        resurgence->transform().SetLocalScale({0, 0, 0});
        Tween::Scale(resurgence, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    }
    co_await Wait(kPanelTime);
    // Must be set before the count-down starts, since the loop checks it first and would end at
    // once.
    countdownswitch = true;
    StartCountDown(5);
}

// The argument is the highest whole second that still sounds a tick. The time left is kept in
// countdowntimer, so a resumed count-down goes on from there and not from the start.
void Setting::StartCountDown(int audiotimer) {
    // One count-down at a time: a resumed one replaces one that may still wait for its next step.
    StopSequence(countdownRun_);
    countdownRun_ = StartSequence(ResurgenceCountDown(audiotimer));
}

// Each round checks for a pause, then for the end, then takes one step off and waits. A pause
// simply ends the sequence and leaves countdowntimer as it is; StartCountDown begins a new one.
// Running out counts as declining.
Sequence Setting::ResurgenceCountDown(int audiotimer) {
    for (;;) {
        // Paused, or its offer has closed (a late resume must not end a game a second time).
        if (!countdownswitch || !offerOpen_) co_return;
        if (countdowntimer <= 0) {
            ADswtich = false;
            ResurgenceClose();
            co_return;
        }
        if (countdowntimer < kNoThanksAt && nothanksswitch) StartSequence(NoThanksAppear());
        countdowntimer -= kCountdownStep;
        // audiotimer is the next whole number to sound. When the time falls to 5 the tick plays
        // and the mark moves to 4, so the steps between 5 and 4 are silent.
        if (countdowntimer <= static_cast<float>(audiotimer)) {
            --audiotimer;
            AudioManager::PlaySFX("block_time");
        }
        co_await Wait(kCountdownStep);
        // The cast cuts off the fraction, so 4.9 seconds left already show as 4.
        ShowNumber(countdown, static_cast<int>(countdowntimer));
    }
}

// Checks its conditions again and clears the switch before waiting, so later count-down steps do
// not start a second fade. The button takes taps only after the fade, and only if the offer is
// still open then.
Sequence Setting::NoThanksAppear() {
    if (countdowntimer >= kNoThanksAt || !nothanksswitch) co_return;
    nothanksswitch = false;
    FadeButton(nothanks, 1, kNoThanksFade);
    co_await Wait(kNoThanksFade);
    if (nothanks && offerOpen_) nothanks->interactable = true;
}

// Taking the offer and declining it share ResurgenceClose; ADswtich tells it which was chosen and
// must be set before the call.
void Setting::ResurgenceAD() {
    if (!offerOpen_) return;
    AudioManager::PlaySFX("block_tap");
    ADswtich = true;
    ResurgenceClose();
}

void Setting::ResurgenceNoThanks() {
    if (!offerOpen_) return;
    AudioManager::PlaySFX("block_tap");
    ADswtich = false;
    ResurgenceClose();
}

// Declining ends the offer at once. Accepting leaves it open until the video's answer comes, so a
// failed load can still return the player to the count-down.
void Setting::ResurgenceClose() {
    Prefs::SetString("FirstExitTiming", "5");
    if (!ADswtich) {
        EndOffer();
        return;
    }
    // Captured by value, so the callbacks compare the offer they were started for with the one
    // open when they run.
    const int offer = offer_;
    LoadAD_R([this, offer](bool) {
        // Mend: the first wait ever pauses nothing, so the count-down may have ended the offer meanwhile.
        if (!offerOpen_ || offer != offer_) {
            Log::Info("Setting: the revive's wait answered after its offer closed; the answer is dropped");
            isShowRewardedVideo = true;
            return;
        }
        if (isShowRewardedVideo) {
            videoUnavailable_ = false;
            Util::Instance().ShowRewardedVideo([this, offer](bool rewarded) { ReviveVideoEnded(offer, rewarded); });
        } else if (!countdownswitch) {
            // No video came: the paused count-down goes on from where it stood.
            countdownswitch = true;
            StartCountDown(5);
        }
        // Set back to true on each path, so a failed load does not make the next attempt look
        // failed too.
        isShowRewardedVideo = true;
    });
}

// Three results are possible: a reward revives, a video that could not be shown resumes the
// count-down, and one that ended without a reward ends the game.
void Setting::ReviveVideoEnded(int offer, bool rewarded) {
    if (!offerOpen_ || offer != offer_) {
        Log::Info("Setting: the revive's video ended after its offer closed; its result is dropped");
        return;
    }
    if (rewarded) {
        if (BlockControl::Instance) BlockControl::Instance->rull = false;
        SendRecord(RecordItem::ReviveNum);
        // Closed before the sequence starts, so the count-down, a second answer or another tap can
        // no longer act on this offer.
        offerOpen_ = false;
        StartSequence(ResurgenceClose1());
        return;
    }
    // A video that could not be shown leaves the offer open; its count-down runs again already.
    if (videoUnavailable_) {
        if (!countdownswitch) {
            countdownswitch = true;
            StartCountDown(5);
        }
        return;
    }
    EndOffer();
}

// CurState goes from 2, stored when the offer opened, to 1 before ResurgenceOpen is called. That
// call then finds the revive spent, stores 2 and starts the grey board. Left at 2, the call would
// return without ending the game.
void Setting::EndOffer() {
    offerOpen_ = false;
    StartSequence(ResurgenceClose2());
    Prefs::SetInt("CurState", 1);
    ResurgenceOpen();
}

// The revive was earned: the panel shrinks away first, then the first rows are cleared. CurState
// ends at 1, so the next dead board gets no second offer.
Sequence Setting::ResurgenceClose1() {
    Prefs::SetInt("Refresh", 2);
    // The video's display may have closed the lighter shade already.
    if (normalshade && normalshade->activeSelf() && normalshadeswitch) NormalShadeClose();
    countdownswitch = false;
    if (resurgence) Tween::Scale(resurgence, 0.0f, kPanelTime);
    co_await Wait(kPanelTime);
    SetActive(resurgence, false);
    if (BlockControl* control = BlockControl::Instance) {
        control->barswitch = false;
        control->isuse = true;
    }
    ResurgenceEffect();
    topswitch = true;
    Prefs::SetInt("CurState", 1);
}

Sequence Setting::ResurgenceClose2() {
    NormalShade();
    countdownswitch = false;
    if (resurgence) Tween::Scale(resurgence, 0.0f, kPanelTime);
    co_await Wait(kPanelTime);
    SetActive(resurgence, false);
    // EndOffer has already started the end by now, so this repeated call is stopped by the ending_
    // check.
    ResurgenceOpen();
}

void Setting::ResurgenceEffect() {
    // Set before the sequence starts, because SettlementReset2 reads it to choose between keeping
    // the tray and dealing a new one.
    effect = Effect::Resurgence;
    StartSequence(SettlementReset2(kReviveRows));
}

// ---- the end: grey board, new best ----------------------------------------------------------------------

void Setting::ChangeGray() { StartSequence(ChangeGray2()); }

// Greys the ordinary blocks one by one, row by row, then hands over to the new-best panel. ending_
// goes up before the first wait, so calls to ResurgenceOpen during the greying are ignored.
Sequence Setting::ChangeGray2() {
    ending_ = true;
    AudioManager::PlaySFX("block_gray");
    SetBoardInput(false);
    if (Builder* builder = Builder::Instance) {
        for (int r = 0; r < kBoardRows; ++r)
            for (int c = 0; c < kBoardRows; ++c) {
                Grid* grid = builder->gridstate[r][c];
                // Locked cells keep their look.
                if (!grid || grid->gridblockdata != 1) continue;
                GameObject* body = ChildAt(ChildAt(builder->Cell(r, c), 1), 0);
                Builder::SetLook(body, grid->isstar ? builder->looks().starGray : builder->looks().gray);
                // Waits only after a cell that was greyed, so empty cells cost no time: 40 blocks
                // take about 0.2 seconds or a little more, depending on the frame rate.
                co_await Wait(0.005f);
            }
    }
    StartSequence(TrophyOpen());
}

Sequence Setting::TrophyOpen() {
    if (!normalshadeswitch) NormalShadeOpen();
    // A tie is no new best: with a stored best of 500, a score of 500 goes straight to the
    // settlement and 501 shows the panel first. The best must still be the old one here;
    // SettlementClose2 raises it later.
    if (StoredBest() >= StoredScore() || !trophy) {
        SettlementOpen();
        co_return;
    }
    // With the panel up, the sequence ends without opening the settlement. TrophyClose does that
    // once the player taps.
    trophyClosing_ = false;
    trophy->SetActive(true);
    trophy->transform().SetLocalScale({0, 0, 0});
    Tween::Scale(trophy, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    co_await Wait(kPanelTime);
    AudioManager::PlaySFX("block_new");
    if (GameObject* particles = ChildAt(trophy_effect, 0))
        if (auto* system = particles->GetComponent<engine::ParticleSystem>()) system->Play();
}

void Setting::TrophyClose() {
    // Taps are ignored while the panel is hidden or already shrinking, so one panel opens one
    // settlement.
    if (!trophy || !trophy->activeSelf() || trophyClosing_) return;
    trophyClosing_ = true;
    AudioManager::PlaySFX("block_tap");
    StartSequence(TrophyClose2());
}

Sequence Setting::TrophyClose2() {
    Tween::Scale(trophy, 0.0f, kPanelTime);
    co_await Wait(kPanelTime);
    SetActive(trophy, false);
    SettlementOpen();
}

// ---- the settlement -----------------------------------------------------------------------------------

void Setting::SettlementOpen() { StartSequence(SettlementOpen2()); }

// Counts the failed games, fills and sizes the panel, then starts the count-up. The score shown
// starts at 0, while the best starts at its stored value.
Sequence Setting::SettlementOpen2() {
    settlementClosing_ = false;
    SendRecord(RecordItem::EnterFailedNum);
    const int failed = Prefs::GetInt("FailedPlayerIndex");
    if (failed == 0) {
        SendRecord(RecordItem::FirstFailedPlayer);
        if (dailyPuzzleParent) dailyPuzzleParent->transform().SetLocalPosition({0, 0, 0});
    } else if (failed == 1) {
        SendRecord(RecordItem::SecondFailedPlayer);
        // At the second failure the panel cannot be closed until DailyPuzzleAppear has finished
        // and sets this back.
        usable = false;
    } else if (failed == 2) {
        SendRecord(RecordItem::ThirdFailedPlayer);
    }
    // Must be stored before the count-up starts: AddScoreRun looks for 2 here, which is the second
    // failure after this step from 1.
    Prefs::SetInt("FailedPlayerIndex", rules::SaturatingAdd(failed, 1));

    Prefs::SetString("FirstExitTiming", "4");
    const int score = StoredScore();
    const int best = StoredBest();
    if (settlement) {
        settlement->SetActive(true);
        SettleMentAdaptive(score, best);
        settlement->transform().SetLocalScale({0, 0, 0});
        Tween::Scale(settlement, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    }
    ShowNumber(settlementscore, 0);
    ShowNumber(settlementbestscore, best);
    if (Builder* builder = Builder::Instance) {
        const int stars = Prefs::GetInt("LastBarStar");
        // The text shows how many stars are still needed, the slider how many are there: 2 stars
        // give the text 1 and the value 0.66.
        ShowNumber(builder->startext, 3 - stars);
        if (builder->starslider) builder->starslider->SetValue(static_cast<float>(stars) * 0.33f);
    }
    StartSequence(AddScoreRun(kCountUpSteps));
    co_await engine::NextFrame{};
}

// Fits the grooves to the final numbers, before the count-up reaches them. With a score of 12345
// and a best of 9000, both have five digits: the score groove is 200 wide, the best groove 120,
// and the best is shifted 30 to the left.
void Setting::SettleMentAdaptive(int score, int best) {
    const int i = Digits(score);
    // The count-up lifts the shown best along with a higher score, so the larger of the two sets
    // the width.
    const int j = Digits(score > best ? score : best);
    SetSize(scoreGroove, i < 4 ? 120.0f : 120.0f + 40.0f * static_cast<float>(i - 3), 73);
    if (bestParent) bestParent->transform().SetLocalPosition({-7.5f * static_cast<float>(j - 1), 0, 0});
    SetSize(bestScoreGroove, j < 4 ? 100.0f : 100.0f + 10.0f * static_cast<float>(j - 3), 37);
}

// Counts up in timer steps until done or until a tap clears runswitch. Either way the code after
// the loop runs, so skipping the animation still counts the settlement and brings its prompts.
Sequence Setting::AddScoreRun(int timer) {
    runswitch = true;
    const std::int64_t score = StoredScore();
    const int best = StoredBest();
    for (int k = 1; k <= timer && runswitch; ++k) {
        // Multiplying before dividing makes the last step land exactly on the score: 1000 in 20
        // steps goes 50, 100 and so on up to 1000. The 64-bit product keeps large scores from
        // overflowing.
        const std::int64_t shown = score * k / timer;
        ShowNumber(settlementscore, shown);
        if (shown > best) ShowNumber(settlementbestscore, shown);
        AudioManager::PlaySFX("block_add");
        co_await Wait(kCountUpStep);
    }
    runswitch = false;
    Prefs::SetInt("Index", rules::SaturatingAdd(Prefs::GetInt("Index"), 1));
    // On the second failure the daily-challenge prompt comes first and calls the rating prompt
    // itself at its end, so the two do not overlap.
    if (Prefs::GetInt("FailedPlayerIndex") == 2) {
        StartSequence(DailyPuzzleAppear());
    } else {
        RatingPrompt();
    }
    co_await Wait(kPanelTime);
    if (BlockControl::Instance) BlockControl::Instance->rull = false;
}

void Setting::RatingPrompt() {
    if (!RatingSettlement(Prefs::GetInt("Index"))) return;
    Prefs::SetString("FirstExitTiming", "2");
    nuvel::sdk::SDKManager::Instance().FiveStars();
}

// Slides the prompt down, squeezes the letters and lets them spring back. The closing tap is
// allowed only after that, just before the rating prompt may come.
Sequence Setting::DailyPuzzleAppear() {
    if (dailyPuzzleParent)
        Tween::MoveLocalY(dailyPuzzleParent, kDailyPuzzleY, kPanelTime).SetEase(engine::Ease::OutBack);
    co_await Wait(0.1f);
    for (GameObject* letter : dailyPuzzleString) Tween::Scale(letter, engine::Vector3{kLetterSqueeze, 1, 1}, kLetterTime);
    co_await Wait(kLetterTime);
    for (GameObject* letter : dailyPuzzleString) Tween::Scale(letter, engine::Vector3{1, 1, 1}, kLetterTime);
    co_await Wait(kLetterTime);
    usable = true;
    RatingPrompt();
}

void Setting::DailyPuzzleBack() {
    if (dailyPuzzleParent) dailyPuzzleParent->transform().SetLocalPosition({0, 0, 0});
}

// The first tap during the count-up only jumps to the final numbers; the next one closes the
// panel. Closing may show an interstitial first, unless fullscreenAD is not 0.
void Setting::SettlementClose() {
    Prefs::SetString("FirstExitTiming", "5");
    if (runswitch) {
        AudioManager::PlaySFX("block_tap");
        const int score = StoredScore();
        ShowNumber(settlementscore, score);
        if (score > StoredBest()) ShowNumber(settlementbestscore, score);
        // The count-up checks this after its current wait and stops, so it does not write a
        // smaller number over the final one.
        runswitch = false;
        return;
    }
    // A second tap while the panel goes would reset the board twice.
    if (!usable || settlementClosing_) return;
    settlementClosing_ = true;
    if (fullscreenAD != 0) {
        AudioManager::PlaySFX("block_tap");
        StartSequence(SettlementClose2());
        return;
    }
    // The settlement closes whether or not an ad came; only the display and its record depend on
    // the answer.
    LoadAD([this](bool shown) {
        if (shown) {
            isShowRewardedVideo = true;
            Util::Instance().ShowInterstitial({}, {});
            SendRecord(RecordItem::IntFailedRestartNum);
            StartSequence(FullScreenAD());
        }
        AudioManager::PlaySFX("block_tap");
        StartSequence(SettlementClose2());
    });
}

// Finishes the old game's numbers before the board is reset: best, leaderboard, then score.
Sequence Setting::SettlementClose2() {
    Prefs::SetInt("LevelDifficulty", 0);
    SendRecord(RecordItem::GameNum);
    NormalShade();
    if (settlement) Tween::Scale(settlement, 0.0f, kPanelTime);
    co_await Wait(0.2f);
    co_await Wait(0.1f);
    Builder* builder = Builder::Instance;
    const std::string scoreKey = builder ? builder->scoretext : "Score";
    const std::string bestKey = builder ? builder->bestscoretext : "BestScore";
    // The best must be raised before the score is cleared below. A best of 900 and a score of 1200
    // store 1200, which is also what the leaderboard gets.
    if (Prefs::GetInt(bestKey) < Prefs::GetInt(scoreKey)) Prefs::SetInt(bestKey, Prefs::GetInt(scoreKey));
    const int best = Prefs::GetInt(bestKey);
    if (const std::optional<std::string> board = nuvel::Config::ID().GetValue("HighScore"); board && !board->empty()) {
        nuvel::sdk::SDKManager::Instance().RecordRank(*board, best);
    } else {
        Log::Warning("Setting: the configuration has no \"HighScore\" leaderboard; the best score is not sent");
    }
    if (builder) ShowNumber(builder->bestscore, best);
    Prefs::SetInt(scoreKey, 0);
    if (builder) ShowNumber(builder->score, 0);
    SetActive(settlement, false);
    SettlementReset();
}

// Leaves the settlement without resetting the board. The flags are cleared so a later end can run
// in full, and the panel is hidden only once it has shrunk.
void Setting::LeaveSettlement() {
    runswitch = false;
    ending_ = false;
    settlementClosing_ = false;
    effect = Effect::None;
    NormalShadeClose();
    if (settlement) Tween::Scale(settlement, 0.0f, kPanelTime).OnComplete([this] { SetActive(settlement, false); });
}

// ---- the board reset ----------------------------------------------------------------------------------

void Setting::SettlementReset() {
    if (UIManager::Instance) UIManager::Instance->TemporaryClose();
    // Has to be set before the sequence starts, which branches on it to deal a new tray.
    effect = Effect::Settlement;
    // Lets ResurgenceOpen react again, so the next game can end.
    ending_ = false;
    StartSequence(SettlementReset2(kBoardRows));
    Builder* builder = Builder::Instance;
    if (builder && builder->mode == Mode::Normal) {
        // Only the normal game counts towards the revive offer and clears its stored progress; a
        // calendar day leaves these values alone.
        Prefs::SetInt("Reel", rules::SaturatingAdd(Prefs::GetInt("Reel"), 1));
        for (const char* key : {"ClickBoom", "CurState", "Level2", "Level3", "Level4", "Probability", "Afresh", "LevelDifficulty"})
            Prefs::SetInt(key, 0);
    }
}

// Shared by the settlement, the restart and the revive. All wipe the first removerow rows and undo
// the bomb offer; a revive then keeps its tray, while the others replace tray and held piece.
// Input comes back at the very end, when the new pieces are in place.
Sequence Setting::SettlementReset2(int removerow) {
    Builder* builder = Builder::Instance;
    BlockControl* control = BlockControl::Instance;
    if (!builder) co_return;
    AudioManager::PlaySFX("block_reset");
    // Stays off for the whole wipe and goes back on just before input does.
    builder->addstarswitch = false;

    // The rows' blocks fly off.
    for (int r = 0; r < removerow && r < kBoardRows; ++r)
        for (int c = 0; c < kBoardRows; ++c) {
            Grid* grid = builder->gridstate[r][c];
            GameObject* cell = builder->Cell(r, c);
            if (!grid || !cell || grid->gridblockdata == 0) continue;
            // Any value other than 0 is cleared, so locked cells, which kept their look in the
            // grey board, are emptied too.
            grid->gridblockdata = 0;
            GameObject* visual = ChildAt(cell, 1);
            if (visual && visual->transform().childCount() > 2) engine::DestroyImmediate(ChildAt(visual, 2));
            // The grey look goes with the block, so the next block laid here is not born grey.
            Builder::SetLook(ChildAt(visual, 0), builder->looks().underBlock);
            SetActive(visual, false);
            builder->JumpBlockGenerate(cell);
            // Stars are not collected while the board is wiped; an empty cell carries none.
            grid->isstar = false;
        }

    // The bomb offer is undone on every bomb holder.
    if (control) control->ResetBombs();

    if (effect == Effect::Resurgence) {
        // Re-evaluates the tray on the emptied rows, and saves the board.
        if (control) control->DetectionResidue();
    } else {
        // Saved at once: a game killed during the wipe comes back on the empty board, not the dead one.
        if (IsEndless(builder->mode)) Record::recordall();
        for (GameObject* piece : TrayPieces(*builder))
            Tween::MoveX(piece, piece->transform().position().x - kTrayOut, kPanelTime);
        if (builder->box && builder->box->transform().childCount() > 0) {
            if (BoxProp::Instance) BoxProp::Instance->isuse = false;
            GameObject* held = &builder->box->transform().GetChild(0)->gameObject();
            held->SetActive(false);
            // Turned back before recycling, so the pool does not hand out a piece that is still
            // rotated. The tray pieces below get the same treatment.
            ResetRotation(held);
            builder->Recycle(held);
        }
        if (builder->shadebuilder)
            for (const auto& holder : builder->shadebuilder->transform().children())
                for (const auto& tile : holder->transform().children()) tile->SetActive(false);
        co_await Wait(kPanelTime);
        // The tray is read again after the wait, so pieces that left it meanwhile are not touched.
        for (GameObject* piece : TrayPieces(*builder)) {
            piece->SetActive(false);
            ResetRotation(piece);
            builder->Recycle(piece);
        }
        if (builder->mode == Mode::Calendar) {
            // The stored level is one less than the one to load: a stored 0 loads level 1.
            ReadModeCalendar(Prefs::GetInt("CalendarLevel" + std::to_string(Calendar::PlayedDay())) + 1);
        } else {
            builder->BlockBuilder();
        }
        co_await Wait(kPanelTime);
    }

    if (builder->mode == Mode::Calendar) CalendarPanel();
    co_await Wait(kPanelTime);
    builder->addstarswitch = true;
    if (control) {
        control->isoperation = true;
        control->isuse = true;
        control->barswitch = false;
    }
    topswitch = true;
    // Saves once more, now with the new tray; the save during the wipe was made while the old
    // pieces were still there.
    if (IsEndless(builder->mode)) Record::recordall();
    effect = Effect::None;
}

// ---- the menu's restart -------------------------------------------------------------------------------

void Setting::Reset() {
    // A challenge level has its own restart; the menu's restart is that one there.
    if (Builder::Instance && (Builder::Instance->mode == Mode::Common || Builder::Instance->mode == Mode::Flower)) {
        Close();
        StartSequence(RestartChallengeAfterMenu());
        return;
    }
    // Without an ad the restart comes at once. With one, it waits for the callback given to the
    // interstitial, so the board is not reset when the ad is merely requested.
    SendRecord(RecordItem::GameNum);
    if (fullscreenAD != 0) {
        Restart();
        return;
    }
    LoadAD([this](bool shown) {
        if (!shown) {
            Restart();
            return;
        }
        isShowRewardedVideo = true;
        Util::Instance().ShowInterstitial({}, [this] {
            SendRecord(RecordItem::IntSettingRestartNum);
            Restart();
            StartSequence(FullScreenAD());
        });
    });
}

// Polls until the menu's three switches are all off, so Close must have been called before.
Sequence Setting::RestartChallengeAfterMenu() {
    // The level's restart opens its target panel, which waits for the menu to have gone.
    co_await engine::Until([this] { return !allswitch && !click && !shadeswitch; });
    RestartCurChallenge();
}

void Setting::Restart() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    AudioManager::PlaySFX("block_tap");
    // Mend: only the endless game's own restart may say its stored game runs again; a calendar day's
    // restart must leave the endless game's state as it is.
    if (builder->mode == Mode::Normal) Prefs::SetInt("CurState", 0);
    effect = Effect::Settlement;
    SettlementReset();
    // SettlementReset only starts the wipe; the menu closes while the board is still being
    // cleared.
    Close();
    Prefs::SetInt(builder->scoretext, 0);
    if (builder->mode == Mode::Calendar) {
        SendRecord(RecordItem::DailyRestartNum);
        // Stored per played day, so restarting one day leaves the marks of the others alone.
        Prefs::SetInt("FirstCurLevel" + std::to_string(Calendar::PlayedDay()), 1);
        ShowNumber(builder->calendarText, 0);
    } else {
        ShowNumber(builder->score, 0);
    }
}

// ---- the dump -----------------------------------------------------------------------------------------

nlohmann::ordered_json Setting::GameOverState() const {
    // Reads a shown text back as a number. A missing text gives null, and one that does not start
    // with a number is passed on as it is.
    auto number = [](const engine::Text* text) -> nlohmann::ordered_json {
        if (!text) return nullptr;
        try {
            return std::stoll(text->text);
        } catch (const std::exception&) {
            return text->text;
        }
    };
    nlohmann::ordered_json state;
    state["countdown"] = number(countdown);
    state["countdownswitch"] = countdownswitch;
    state["nothanks"] = nothanks && nothanks->interactable;
    state["score"] = number(settlementscore);
    state["best"] = number(settlementbestscore);
    state["runswitch"] = runswitch;
    state["usable"] = usable;
    state["effect"] = static_cast<int>(effect);
    // The prompt rests at 0 and drops to -147, so it counts as shown once it is below -73.5, even
    // while still moving.
    state["dailypuzzle"] = dailyPuzzleParent && dailyPuzzleParent->transform().localPosition().y < kDailyPuzzleY / 2;
    state["curstate"] = Prefs::GetInt("CurState");
    return state;
}
