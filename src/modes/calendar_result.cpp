// The calendar day's result: the banners, the result panel with its ring and percentage, the restart and
// the returns to the calendar, the success animation with its stamp and coins, and the month's trophies.
//
// The success animation runs on the month grid after the selection has moved on to the next day to
// play, so everything it stamps, pays and upgrades is the date that was played (lastYear, lastMonth,
// lastDay), never the selected one.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/rules.h"
#include "board/ui_manager.h"
#include "modes/calendar.h"
#include "modes/calendar_day.h"
#include "modes/finger_control.h"
#include "platform/clock.h"
#include "platform/effects.h"
#include "platform/graphic.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/telemetry/game_analytics.h"

using engine::ChildAt;
using engine::Clock;
using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

// The banner's shade darkens over kShadeTime, then its ribbon sweeps in over kRibbonTime.
constexpr float kShadeTime = 0.3f;
constexpr float kShadeAlpha = 0.5f;
constexpr float kRibbonTime = 1.0f;
constexpr float kRingTime = 1.0f;
// Children of the result panel: the ring, the percentage group (its child 1 the text), the win group.
constexpr int kRing = 2;
constexpr int kPercentage = 3;
constexpr int kPercentText = 1;
constexpr int kWinGroup = 4;
// Children of the success animation's panel: the counter (icon, text), the coins, the stamp.
constexpr int kCounter = 0;
constexpr int kCoins = 1;
constexpr int kStamp = 2;
constexpr int kCoinImages = 3;
// Scale the stamp shrinks to while it flies onto the day cell.
constexpr float kStampScale = 0.2f;
// Children of a tier marker: the animated picture and the tier's image.
constexpr int kMarkerPicture = 1;
constexpr int kMarkerImage = 2;
constexpr float kMarkerImageY = 27;
constexpr float kMarkerPictureY = 9.1f;
// Won days that raise the second marker. The first rises at 1 win, the third when the whole month
// is won.
constexpr int kSilverDays = 15;

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Looks at the object's own flag and not at its parents', so a child of a hidden panel can still
// count as shown. ResultState therefore tests the panel as well where that matters.
bool Shown(const GameObject* object) { return object && object->activeSelf(); }

engine::Image* ImageOf(GameObject* object) { return object ? object->GetComponent<engine::Image>() : nullptr; }

engine::Text* TextOf(GameObject* object) { return object ? object->GetComponent<engine::Text>() : nullptr; }

void SetAlpha(engine::Image* image, float alpha) {
    if (!image) return;
    engine::Color color = image->color;
    color.a = alpha;
    image->SetColor(color);
}

std::string Number(int value) { return std::to_string(value); }

// Key of the month's count of won days. The month is not padded: year 2024 and month 3 give
// "CalendarBar2024:3". Stored progress hangs on this exact form.
std::string BarKey(int y, int m) { return "CalendarBar" + Number(y) + ":" + Number(m); }

// The particle system of an effect: on its first child, or on the effect itself.
engine::ParticleSystem* ParticlesOf(GameObject* effect) {
    GameObject* holder = ChildAt(effect, 0);
    auto* particles = holder ? holder->GetComponent<engine::ParticleSystem>() : nullptr;
    if (!particles && effect) particles = effect->GetComponent<engine::ParticleSystem>();
    return particles;
}

void SendRecord(RecordItem item, const std::string& value = "") {
    GameAnalytics::Instance().SendAnalyticsString(item, value);
}

// The tier a trophy picture shows, read back from its sprite path ("UI/Calendar/Gold/3" is gold).
const char* TierOfPicture(const engine::Image* image) {
    const std::string path = image && image->sprite ? image->sprite->path : "";
    if (path.find("/Gold/") != std::string::npos) return "gold";
    if (path.find("/Silver/") != std::string::npos) return "silver";
    if (path.find("/Copper/") != std::string::npos) return "copper";
    return "none";
}

BlockControl* Control() { return BlockControl::Instance; }

void SetPieceInput(bool use, bool operate) {
    if (BlockControl* control = Control()) {
        control->isuse = use;
        control->isoperation = operate;
    }
}

}  // namespace

// ---- the result ---------------------------------------------------------------------------------------

void Calendar::CalendarSuccess() {
    // 1.
    SendRecord(RecordItem::DailyWinNum);
    // The record above is sent on every call, but from here on a result counts once: a repeated
    // call neither raises the month's count nor opens a second banner.
    if (isAccount) return;
    // 2.
    UIChange();
    // 3.
    isSuccess = true;
    // Set before the banner starts, because the banner and panel run on over many frames in which
    // another call could arrive.
    isAccount = true;
    SetPieceInput(false, false);
    // 4.
    if (repetitionText)
        repetitionText->text = "You complete the daily challenge for " + std::string(Clock::MonthName(month)) + " " +
                               Number(day) + "!";
    // 5.
    if (!IsWon(year, month, day)) {
        // The month's count rises only for a date not won before, in step with the date's own
        // switch, so replays cannot inflate it. Going from 14 to 15 here is what later makes
        // UpgradeTrophy raise the second marker. firstSuccess carries the news to SuccessAni.
        Prefs::SetInt(BarKey(year, month), Prefs::GetInt(BarKey(year, month)) + 1);
        Prefs::SetInt("CalendarSwitch" + DateKey(year, month, day), 1);
        firstSuccess = true;
    }
    // 6.
    StartSequence(CalendarSuccess_Open());
}

void Calendar::CalendarFail() {
    // 1.
    const int score = Prefs::GetInt("Score" + Number(totalLevel));
    // As with a win, the records go out ahead of the isAccount guard. The score was read above so
    // that it can be sent with them.
    SendRecord(RecordItem::DailyFailedNum);
    SendRecord(RecordItem::DailyFailedScore, Number(score));
    if (isAccount) return;
    // 2.
    UIChange();
    isSuccess = false;
    isAccount = true;
    // A loss takes away isuse alone; isoperation keeps its value, unlike after a win.
    if (BlockControl* control = Control()) control->isuse = false;
    Prefs::SetInt("First" + Number(totalLevel), 0);
    // 3.
    StartSequence(CalendarFail_Open());
}

Sequence Calendar::CalendarSuccess_Open() {
    AudioManager::PlaySFX("block_new");
    co_await OpenBanner(challengeSuccess);
    // Started once the banner has finished and hidden itself, so banner and panel are not on
    // screen together. With no banner in the scene the panel follows at once.
    StartSequence(CalendarAccount(true));
}

Sequence Calendar::CalendarFail_Open() {
    AudioManager::PlaySFX("block_lose");
    co_await OpenBanner(noPlaceLeft);
    StartSequence(CalendarAccount(false));
}

// Plays one banner from start to end and hides it again. Win and loss both await it, which holds
// the result panel back for 0.3 + 1.0 = 1.3 seconds. Child 0 is the shade, child 1 the ribbon, and
// whatever comes after them fades in beside the ribbon.
Sequence Calendar::OpenBanner(GameObject* banner) {
    if (!banner) {
        Log::Warning("Calendar: the scene has no result banner; the result panel opens at once");
        co_return;
    }
    // 1.
    engine::Image* shade = ImageOf(ChildAt(banner, 0));
    GameObject* ribbonObject = ChildAt(banner, 1);
    engine::Image* ribbon = ImageOf(ribbonObject);
    // Shade and ribbon go back to their starting values before the banner is activated; otherwise
    // a second showing would open with the darkened shade and full ribbon of the last one.
    if (shade) shade->SetColor({0, 0, 0, 0});
    if (ribbon) ribbon->fillAmount = 0;
    banner->SetActive(true);
    if (shade) Tween::Fade(shade, kShadeAlpha, kShadeTime);
    co_await Wait(kShadeTime);
    // 2. The banner's picture and words (its other children) come up with the ribbon.
    if (ribbon)
        Tween::Value(ribbonObject, 0, 1, kRibbonTime, [ribbon](float fill) { ribbon->fillAmount = fill; })
            .SetEase(engine::Ease::Linear);
    // Starts at 2 because the shade and the ribbon have their own animation above.
    for (int i = 2; i < banner->transform().childCount(); ++i) {
        auto* graphic = ChildAt(banner, i)->GetComponent<engine::Graphic>();
        if (!graphic) continue;
        engine::Color from = graphic->color;
        // Only the alpha is cleared, so each graphic keeps its tint when it fades back in.
        from.a = 0;
        graphic->SetColor(from);
        // The fade takes 0.6 of the ribbon's 1.0 seconds, which leaves 0.4 seconds to read the
        // words before the banner goes.
        Tween::Fade(graphic, 1.0f, kRibbonTime * 0.6f);
    }
    co_await Wait(kRibbonTime);
    // 3.
    banner->SetActive(false);
}

// Opens the result panel, for a win when boo is true. Everything is put back to an empty state
// before the panel is shown, then the ring fills over a second while AccountAni runs beside it as
// a separate sequence.
Sequence Calendar::CalendarAccount(bool boo) {
    GameObject* ringObject = ChildAt(calendarAccount, kRing);
    engine::Image* ring = ImageOf(ringObject);
    GameObject* percentage = ChildAt(calendarAccount, kPercentage);
    GameObject* win = ChildAt(calendarAccount, kWinGroup);
    // 1. A ring still filling from a result left early starts over.
    if (ringObject) Tween::Kill(ringObject);
    // Has to follow the kill above, or the old tween would write its own fill over this zero.
    if (ring) ring->fillAmount = 0;
    SetActive(percentage, true);
    if (engine::Text* text = TextOf(ChildAt(percentage, kPercentText))) text->text = "0%";
    SetActive(win, false);
    SetActive(victorybtn, boo);
    SetActive(defeatbtn, !boo);
    if (!calendarAccount) Log::Warning("Calendar: the scene has no result panel");
    SetActive(calendarAccount, true);
    // 2.
    if (boo) {
        // A win shows its own group in place of the percentage, so the "0%" written above stays
        // hidden.
        SetActive(percentage, false);
        SetActive(win, true);
    } else {
        ShowLossMessage();
    }
    // 3.
    const int score = Prefs::GetInt("Score" + Number(totalLevel));
    // A win fills the whole ring whatever the score. After a loss, 450 points of a target of 1000
    // give 0.45, a score above the target is held at 1, and a target of 0 or less counts as full
    // instead of dividing by it.
    const float share = boo ? 1.0f
                            : std::clamp(targetScore > 0 ? static_cast<float>(score) / static_cast<float>(targetScore)
                                                         : 1.0f,
                                         0.0f, 1.0f);
    // The tween is tied to ringObject, the same object the kill at the top names; tying it
    // elsewhere would let an old fill survive into the next result.
    if (ring) Tween::Value(ringObject, 0, share, kRingTime, [ring](float fill) { ring->fillAmount = fill; });
    // 4.
    StopSequence(percentCount);
    // The handle is kept so that the next result can stop this count. Two counts running together
    // would both write the percentage text.
    percentCount = StartSequence(AccountAni());
    co_await Wait(0.1f);
}

// Shows one of the loss messages and stores the index of the following one, so successive losses
// go through them in turn, across restarts of the game too.
void Calendar::ShowLossMessage() {
    const int messages = defeatText ? defeatText->transform().childCount() : 0;
    if (messages == 0) {
        Log::Warning("Calendar: the scene has no loss messages");
        return;
    }
    int serial = Prefs::GetInt("Serial");
    // A stored index past the messages there are (fewer messages in a later version) starts them over.
    if (serial < 0 || serial >= messages) serial = 0;
    for (int i = 0; i < messages; ++i) SetActive(ChildAt(defeatText, i), i == serial);
    ++serial;
    // With three messages, a stored 2 shows the last one and 0 is saved for the next loss.
    Prefs::SetInt("Serial", serial >= messages ? 0 : serial);
}

// The moving part of the open panel: fireworks after a win, a percentage counting up after a loss.
// It goes by isSuccess, which CalendarSuccess and CalendarFail set before the banner.
Sequence Calendar::AccountAni() {
    co_await engine::EndOfFrame{};
    if (isSuccess) {
        Builder* builder = Builder::Instance;
        GameObject* fireworks = builder ? builder->lihua : nullptr;
        SetActive(fireworks, true);
        if (engine::ParticleSystem* particles = ParticlesOf(fireworks)) particles->Play();
        co_return;
    }
    engine::Text* text = TextOf(ChildAt(ChildAt(calendarAccount, kPercentage), kPercentText));
    const int s = Prefs::GetInt("Score" + Number(totalLevel));
    // Keeps the step count at 1 or more, as it divides both the score and the one-second duration
    // below.
    const int steps = std::max(circulation, 1);
    int p = 0;
    // Ends when p reaches the score, which happens at the latest on step number steps. A score of
    // 0 skips the loop and leaves the "0%" that CalendarAccount wrote.
    for (int k = 0; p < s; ++k) {
        // Computed from the full score each time, so rounding does not add up and the last step
        // lands exactly on s. With s = 450 and 20 steps, p runs 22, 45, 67 and so on to 450. The
        // product is taken in 64 bits, since a large score times the step could overflow an int.
        p = static_cast<int>(static_cast<long long>(s) * (k + 1) / steps);
        // Whole-number division drops the remainder: 450 reads "45%", and so does 455.
        if (text) text->text = Number(p / 10) + "%";
        co_await Wait(1.0f / static_cast<float>(steps));
    }
}

// ---- after a loss -------------------------------------------------------------------------------------

void Calendar::DefeatRestart() {
    AudioManager::PlaySFX("block_tap");
    Setting* setting = Setting::Instance;
    // 1.
    if (!setting || setting->fullscreenAD != 0) {
        // Without a settings screen, or with fullscreenAD other than 0, the day restarts with no
        // ad in between.
        DefeatRestart2();
        return;
    }
    // The restart waits inside the callbacks. Both outcomes end in DefeatRestart2, so a failed
    // load costs the player nothing but the ad; the record is sent only on the path through the
    // ad.
    setting->LoadAD([this](bool shown) {
        if (!shown) {
            DefeatRestart2();
            return;
        }
        // Instance is read again instead of capturing the pointer from above, because the callback
        // may run after the tap has been handled.
        if (Setting* screens = Setting::Instance) screens->isShowRewardedVideo = true;
        Util::Instance().ShowInterstitial({}, [this] {
            if (Setting* screens = Setting::Instance) screens->FullScreenADClass();
            SendRecord(RecordItem::IntDailyFailedRestartNum);
            DefeatRestart2();
        });
    });
}

void Calendar::DefeatRestart2() {
    // Clears what the lost game left behind, then starts the same day again. It is the common end
    // of every path through DefeatRestart.
    if (UIManager* ui = UIManager::Instance) ui->ResetSwitch();
    SetActive(calendarAccount, false);
    Setting* setting = Setting::Instance;
    if (setting) setting->Liquidation();
    if (BlockControl* control = Control()) control->ResetBombs();
    // Panels may open before the day starts again: the day's start opens its target panel.
    if (setting) setting->topswitch = true;
    CalendarPlay();
    // CalendarFail switched isuse off. It comes back after CalendarPlay, so pieces are not given
    // back before the day has been started anew.
    SetPieceInput(true, true);
    if (BlockControl* control = Control()) control->rull = false;
}

// Leaves a lost day without an ad or a success animation, so the last played date and the month's
// count stay as they were.
void Calendar::CalendarFailReturn() {
    AudioManager::PlaySFX("block_tap");
    ReturnCalendar();
    ShowObj(0, true);
    ShowObj(1, true);
    ShowObj(2, false);
    ShowObj(3, false);
}

// ---- after a win --------------------------------------------------------------------------------------

void Calendar::CalendarSuccessReturn() {
    AudioManager::PlaySFX("block_tap");
    Setting* setting = Setting::Instance;
    // The same ad gate as in DefeatRestart, with its own record. Each path ends in
    // CalendarSuccessReturn2, so the win is stamped with or without an ad.
    if (!setting || setting->fullscreenAD != 0) {
        CalendarSuccessReturn2();
        return;
    }
    setting->LoadAD([this](bool shown) {
        if (!shown) {
            CalendarSuccessReturn2();
            return;
        }
        if (Setting* screens = Setting::Instance) screens->isShowRewardedVideo = true;
        Util::Instance().ShowInterstitial({}, [this] {
            if (Setting* screens = Setting::Instance) screens->FullScreenADClass();
            SendRecord(RecordItem::IntDailyWinContinueNum);
            CalendarSuccessReturn2();
        });
    });
}

void Calendar::CalendarSuccessReturn2() {
    // The result panel answers once: a second tap while the wait before it runs changes nothing.
    if (!Shown(calendarAccount)) return;
    if (BoxProp::Instance) BoxProp::Instance->isuse = false;
    // The played date is copied before anything below can change the selection: SuccessAni works
    // from this copy, while Focus acts on the calendar's selection.
    lastDay = day;
    lastYear = year;
    lastMonth = month;
    // Also hides the result panel, which is what makes the check at the top turn away a second
    // call.
    ReturnCalendar();
    StartSequence(SuccessAni());
    // The argument says whether the played date lies in the current month.
    Focus(month == curMonth && year == curYear);
}

// The way from the board back to the calendar page, used after wins and losses alike. It puts the
// tools away, clears the game, hides the board and leaves the grid on show; stamping and paying
// are left to SuccessAni.
void Calendar::ReturnCalendar() {
    Builder* builder = Builder::Instance;
    Setting* setting = Setting::Instance;
    BlockControl* control = Control();
    if (UIManager* ui = UIManager::Instance) ui->ResetSwitch();
    UIChange();
    if (BoxProp::Instance) BoxProp::Instance->isuse = false;
    if (FingerControl* finger = FingerControl::Instance) {
        finger->fingerswitch = false;
        finger->FingerDisappear();
    }
    ShowObj(0, true);
    ShowObj(1, true);
    ShowObj(2, false);
    ShowObj(3, false);
    if (setting) setting->Liquidation();
    if (control) control->ResetBombs();
    if (setting) setting->topswitch = true;
    if (control) {
        // Undoes what CalendarSuccess did to isoperation. isuse is not touched here.
        control->isoperation = true;
        control->rull = false;
    }
    SetActive(calendarAccount, false);
    if (builder) {
        // The day's start hid the start screen that holds the calendar page.
        for (std::size_t i = 0; i < builder->modetotal.size(); ++i) SetActive(builder->modetotal[i], i == 0);
        // Hides the parent of the box and not just the box, so everything beside it disappears as
        // well.
        if (builder->box && builder->box->transform().parent())
            builder->box->transform().parent()->gameObject().SetActive(false);
        builder->mode = Mode::Start;
    }
    SetActive(calendarPanel, true);
    ShowBottom(true);
    // The glint belongs to a trophy: over a month without one it would shine on the sketch.
    PlaceGlint(Prefs::GetInt(BarKey(year, month)) != 0);
}

// ---- the success animation ----------------------------------------------------------------------------

GameObject* Calendar::PlayedCell() const {
    // Browsing away during the animation leaves the played date's cell off the grid.
    if (year != lastYear || month != lastMonth) return nullptr;
    return DayCell(lastDay);
}

// Swaps the played date between its number and its done mark, so that one of the two shows. Does
// nothing while the grid has no cell for that date.
void Calendar::ShowStamped(bool stamped) {
    GameObject* cell = PlayedCell();
    const Day* cellDay = cell ? cell->GetComponent<Day>() : nullptr;
    if (!cellDay) return;
    SetActive(cellDay->DoneMark(), stamped);
    if (engine::Text* number = cellDay->Number()) number->gameObject().SetActive(!stamped);
}

// Stamps the played date and starts what follows from it. The stamp drops for 0.3 seconds and
// flies for 0.5, while CalendarFlyCoin runs alongside; then the cell gets its mark. isPlay is
// false throughout, and either this sequence or UpgradeTrophy must set it back to true on every
// path.
Sequence Calendar::SuccessAni() {
    GameObject* counter = ChildAt(successAniPanel, kCounter);
    GameObject* stamp = ChildAt(successAniPanel, kStamp);
    // 1.
    isPlay = false;
    // Read before CalendarFlyCoin adds the reward, so the counter starts at the old amount and
    // climbs with each landing coin.
    lastCoin = Prefs::GetInt("Coin");
    if (engine::Text* text = TextOf(ChildAt(counter, 1))) text->text = Number(lastCoin);
    if (!successAniPanel) Log::Warning("Calendar: the scene has no success animation");
    SetActive(successAniPanel, true);
    // The win is already saved, so the grid may have drawn the cell as done. The number is put
    // back until the stamp lands.
    ShowStamped(false);
    SetActive(stamp, true);
    if (stamp) {
        // The stamp is raised before it presses down onto the date.
        stamp->transform().SetLocalScale({1.4f, 1.4f, 1.4f});
        Tween::Scale(stamp, 1.0f, 0.25f).SetEase(engine::Ease::OutBack);
    }
    co_await Wait(0.3f);
    // 2.
    if (GameObject* cell = PlayedCell(); cell && stamp) {
        // The cell is looked up after the wait, not before it, as the player may have turned to
        // another month. In that case the stamp stays where it is.
        Tween::Move(stamp, cell->transform().position(), 0.5f);
        Tween::Scale(stamp, kStampScale, 0.5f);
    }
    coinFlight = false;
    const std::string paid = "Repetition" + DateKey(lastYear, lastMonth, lastDay);
    if (Prefs::GetInt(paid) == 0) {
        // Each date pays once. The flag is saved before the coins start, so leaving in the middle
        // of the animation cannot earn the reward again.
        Prefs::SetInt(paid, 1);
        coinFlight = true;
        StartSequence(CalendarFlyCoin());
    }
    co_await Wait(0.5f);
    // 3.
    AudioManager::PlaySFX("calendar_stamp");
    // Looks the cell up once more, so a month turned during the flight gets no mark on the wrong
    // date.
    ShowStamped(true);
    if (stamp) {
        // The flight left the stamp over the cell at a fifth of its size. The next run sets a new
        // scale but no position, so without this it would begin on the old date.
        stamp->SetActive(false);
        stamp->transform().SetLocalPosition({0, 0, 0});
        stamp->transform().SetLocalScale({1, 1, 1});
    }
    ShowObj(0, true);
    ShowObj(1, true);
    ShowObj(2, false);
    ShowObj(3, false);
    // A replayed date pays nothing: the panel has nothing left to show.
    if (!coinFlight) SetActive(successAniPanel, false);
    if (firstSuccess) {
        // UpgradeTrophy now has the duty of setting isPlay back to true.
        StartSequence(UpgradeTrophy());
    } else {
        isPlay = true;
    }
}

// Pays the reward and shows it as coins flying to the counter. The money is saved in full at the
// start; the rest is display, so cutting it short loses nothing.
Sequence Calendar::CalendarFlyCoin() {
    GameObject* counter = ChildAt(successAniPanel, kCounter);
    GameObject* container = ChildAt(successAniPanel, kCoins);
    // 1.
    const int r = engine::Random::Range(2, 4);
    // Saturating, so a balance near the limit of int stays there instead of wrapping to a negative
    // one.
    Prefs::SetInt("Coin", rules::SaturatingAdd(Prefs::GetInt("Coin"), r));
    for (int k = 0; k < kCoinImages; ++k) {
        GameObject* coin = ChildAt(container, k);
        if (!coin) continue;
        // With r = 2 the third image stays hidden; it may still be on from an earlier run that
        // used it.
        coin->SetActive(k < r);
        // Spaces the coins 35 apart around the middle: two stand at -17 and 18, three at -35, 0
        // and 35.
        coin->transform().SetLocalPosition({(r == 2 ? -17.0f : -35.0f) + 35.0f * static_cast<float>(k), 0, 0});
        coin->transform().SetLocalScale({0, 0, 0});
    }
    // As long as the stamp's flight in SuccessAni, so the coins appear about when it lands.
    co_await Wait(0.5f);
    // 2.
    for (int k = 0; k < r; ++k)
        if (GameObject* coin = ChildAt(container, k)) coin->transform().SetLocalScale({2, 2, 2});
    SetActive(container, true);
    SetActive(counter, true);
    // 3.
    GameObject* icon = ChildAt(counter, 0);
    for (int k = 0; k < r; ++k) {
        if (GameObject* coin = ChildAt(container, k)) {
            if (icon) Tween::Move(coin, icon->transform().position(), 0.5f);
            Tween::Scale(coin, 1.0f, 0.5f);
        }
        // Runs beside this loop, so a coin can leave every 0.3 seconds although each flight takes
        // 0.5.
        StartSequence(CalendarFlyCoin2(k));
        co_await Wait(0.3f);
    }
    // 4.
    co_await Wait(0.2f);
    // The last coin left 0.3 + 0.2 = 0.5 seconds ago, the length of its flight. A shorter wait
    // would cut it off in the air.
    SetActive(successAniPanel, false);
    co_await Wait(1.0f);
    // Switched off under the closed panel, so that the next success animation opens with the stamp
    // alone.
    SetActive(counter, false);
    SetActive(container, false);
}

Sequence Calendar::CalendarFlyCoin2(int index) {
    // Must equal the flight time in CalendarFlyCoin, or the number and the sound would come apart
    // from the coin's arrival.
    co_await Wait(0.5f);
    // Changes the displayed amount alone, as the reward is already saved. From 40 with three coins
    // the text reads 41, 42, 43.
    ++lastCoin;
    if (engine::Text* text = TextOf(ChildAt(ChildAt(successAniPanel, kCounter), 1))) text->text = Number(lastCoin);
    SetActive(ChildAt(ChildAt(successAniPanel, kCoins), index), false);
    AudioManager::PlaySFX("calendar_coin");
}

// ---- the trophy -----------------------------------------------------------------------------------------

Sequence Calendar::UpgradeTrophy() {
    // Used up here, so replaying the date later does not run the upgrade again.
    firstSuccess = false;
    const int n = Clock::DaysInMonth(lastYear, lastMonth);
    // Already includes the win being celebrated, since CalendarSuccess raised the count before the
    // banner.
    const int w = Prefs::GetInt(BarKey(lastYear, lastMonth));
    // The grid may show another month by now; its progress is not this one's.
    const bool shownMonth = year == lastYear && month == lastMonth;
    if (shownMonth) ShowProgress(w, n);
    co_await Wait(0.3f);
    if (!shownMonth) {
        // The player has browsed away: the progress is saved and no marker moves, but isPlay still
        // has to be released.
        isPlay = true;
        co_return;
    }
    // Tested for equality, so a marker rises on the very win that reaches it. In a month of 30
    // days, wins 1, 15 and 30 each raise one, while win 16 just places the glint.
    if (w == n) {
        StartSequence(UpgradeTrophy2(2));
    } else if (w == kSilverDays) {
        StartSequence(UpgradeTrophy2(1));
    } else if (w == 1) {
        StartSequence(UpgradeTrophy2(0));
    } else {
        PlaceGlint(true);
    }
    // Does not wait for UpgradeTrophy2, which carries on by itself for about 3.8 seconds.
    isPlay = true;
}

Sequence Calendar::UpgradeTrophy2(int index) {
    // The index is checked because the scene may hold fewer markers than there are tiers.
    GameObject* marker = index >= 0 && index < static_cast<int>(boxs.size()) ? boxs[static_cast<std::size_t>(index)]
                                                                              : nullptr;
    GameObject* picture = ChildAt(marker, kMarkerPicture);
    GameObject* imageObject = ChildAt(marker, kMarkerImage);
    engine::Image* image = ImageOf(imageObject);
    // Markers count from 0 and tiers from 1, as tier 0 stands for a month without a trophy.
    const int tier = index + 1;
    const std::string m = Number(lastMonth);
    // 1.
    AudioManager::PlaySFX("box_UP");
    if (auto* animation = picture ? picture->GetComponent<engine::Animation>() : nullptr) animation->Play("box2");
    // The tier's image starts invisible and high, at 50. It fades in there and then drops to its
    // resting height while the animated picture fades away beneath it.
    SetAlpha(image, 0);
    if (imageObject) imageObject->transform().SetLocalPosition({0, 50, 0});
    co_await Wait(0.3f);
    // 2.
    if (image) Tween::Fade(image, 1.0f, 0.3f);
    co_await Wait(0.3f);
    // 3.
    if (imageObject) Tween::MoveLocalY(imageObject, kMarkerImageY, 0.3f);
    if (picture) Tween::MoveLocalY(picture, kMarkerPictureY, 0.3f);
    if (engine::Image* pictureImage = ImageOf(picture)) Tween::Fade(pictureImage, 0.0f, 0.3f);
    co_await Wait(0.3f);
    // 4.
    const std::string folder = TierFolder(tier);
    // The materials are set before the effect is switched on, so its first particles already match
    // the new tier.
    SetTrophyMaterials(tier, lastMonth);
    SetActive(trophyEffect, true);
    if (engine::ParticleSystem* particles = ParticlesOf(trophyEffect)) particles->Play();
    co_await Wait(0.4f);
    // 5.
    PlaceGlint(true);
    // The picture changes 0.4 seconds into the effect. The path has the form TierOfPicture
    // searches for, so a renamed folder must be changed in both places.
    if (calendarTrophy) calendarTrophy->SetSprite("UI/Calendar/" + folder + "/" + m);
    co_await Wait(2.5f);
    // 6.
    SetActive(trophyEffect, false);
    if (engine::ParticleSystem* particles = ParticlesOf(trophyEffect)) particles->Stop(true);
}

// ---- the trophy collection ------------------------------------------------------------------------------

void Calendar::Collect() {
    AudioManager::PlaySFX("block_tap");
    if (!collectPanel) {
        Log::Warning("Calendar: the scene has no trophy collection");
        return;
    }
    collectPanel->SetActive(true);
    // Entry 0 is January. A scene with more than twelve entries has the extra ones left alone.
    const int months = std::min(static_cast<int>(collectObject.size()), 12);
    // Taken on the first opening, before the loop below replaces any sprite. Read later, it could
    // take a trophy for the empty picture.
    if (collectPictures.size() < static_cast<std::size_t>(months)) {
        // The scene's own pictures, kept for the months without a trophy.
        collectPictures.assign(static_cast<std::size_t>(months), "");
        for (int i = 0; i < months; ++i) {
            const engine::Image* image = ImageOf(ChildAt(collectObject[static_cast<std::size_t>(i)], 0));
            if (image && image->sprite) collectPictures[static_cast<std::size_t>(i)] = image->sprite->path;
        }
    }
    for (int i = 0; i < months; ++i) {
        engine::Image* image = ImageOf(ChildAt(collectObject[static_cast<std::size_t>(i)], 0));
        if (!image) continue;
        const int m = i + 1;
        const int w = Prefs::GetInt(BarKey(year, m));
        const int tier = TrophyTier(w, Clock::DaysInMonth(year, m));
        if (tier == 0) {
            // Needed on later openings: the year may have changed, and an entry could still carry
            // the other year's trophy.
            image->SetSprite(collectPictures[static_cast<std::size_t>(i)]);
        } else {
            image->SetSprite("UI/Calendar/" + std::string(TierFolder(tier)) + "/" + Number(m));
        }
    }
}

void Calendar::CollectReturn() {
    AudioManager::PlaySFX("block_tap");
    SetActive(collectPanel, false);
}

// ---- the rotation tool ------------------------------------------------------------------------------------

void Calendar::UIChange() {
    UIManager* ui = UIManager::Instance;
    if (!ui) return;
    // The icons are hidden only if the rotation tool is on, while the pattern is restored either
    // way.
    if (ui->rotatorswitch) ui->HideIcons();
    ui->RestorePattern();
}

// ---- the state dump -------------------------------------------------------------------------------------

void Calendar::ResultState(nlohmann::ordered_json& state) const {
    // The dump reads the scene's objects more than the saved data, so it reports what is on
    // screen, even halfway through an animation.
    state["isAccount"] = isAccount;
    state["isSuccess"] = isSuccess;
    if (Shown(challengeSuccess)) {
        state["banner"] = "challengeSuccess";
    } else if (Shown(noPlaceLeft)) {
        state["banner"] = "noPlaceLeft";
    } else {
        state["banner"] = nullptr;
    }
    const engine::Image* ring = ImageOf(ChildAt(calendarAccount, kRing));
    GameObject* percentage = ChildAt(calendarAccount, kPercentage);
    const engine::Text* percent = TextOf(ChildAt(percentage, kPercentText));
    nlohmann::ordered_json account;
    account["shown"] = Shown(calendarAccount);
    // Rounded to three decimals, so a fill of 0.45678 is written as 0.457.
    account["ring"] = ring ? std::round(static_cast<double>(ring->fillAmount) * 1000) / 1000 : 0.0;
    const bool open = Shown(calendarAccount);
    // Null while the panel is closed or a win hides the group, so old text is not reported as
    // visible.
    account["percentage"] = open && Shown(percentage) && percent ? nlohmann::ordered_json(percent->text) : nullptr;
    account["win"] = Shown(ChildAt(calendarAccount, kWinGroup));
    account["buttons"] = Shown(victorybtn) ? "victory" : Shown(defeatbtn) ? "defeat" : "";
    // Stays -1 when the panel is closed or no message is on.
    int message = -1;
    for (int i = 0; open && defeatText && i < defeatText->transform().childCount(); ++i)
        if (Shown(ChildAt(defeatText, i))) message = i;
    account["lossMessage"] = message;
    account["winMessage"] = repetitionText ? repetitionText->text : "";
    state["account"] = account;
    state["serial"] = Prefs::GetInt("Serial");

    GameObject* counter = ChildAt(successAniPanel, kCounter);
    const engine::Text* counterText = TextOf(ChildAt(counter, 1));
    // The images keep their own flags when their container is hidden, so this count is used below
    // only while the container is on.
    int coinsShown = 0;
    for (int k = 0; k < kCoinImages; ++k)
        if (Shown(ChildAt(ChildAt(successAniPanel, kCoins), k))) ++coinsShown;
    state["success"] = {{"shown", Shown(successAniPanel)},
                        {"stamp", Shown(successAniPanel) && Shown(ChildAt(successAniPanel, kStamp))},
                        {"counter", Shown(counter) && counterText ? nlohmann::ordered_json(counterText->text) : nullptr},
                        {"coins", Shown(ChildAt(successAniPanel, kCoins)) ? coinsShown : 0},
                        {"lastDay", lastDay}};

    // What the player sees of the shown month's trophy: the picture and the markers reached.
    state["trophyShown"] = TierOfPicture(calendarTrophy);
    int reached = 0;
    for (GameObject* marker : boxs) {
        const engine::Image* image = ImageOf(ChildAt(marker, kMarkerImage));
        // UpgradeTrophy2 fades this image in from 0, so a marker counts as reached once it is more
        // than half visible.
        if (image && image->color.a > 0.5f) ++reached;
    }
    state["markers"] = reached;
    state["effect"] = Shown(trophyEffect);
    nlohmann::ordered_json collection = nlohmann::ordered_json::array();
    // Read from the entries' sprites, so these tiers are as of the last time Collect filled them
    // in.
    for (GameObject* entry : collectObject) collection.push_back(TierOfPicture(ImageOf(ChildAt(entry, 0))));
    state["collection"] = {{"shown", Shown(collectPanel)}, {"months", collection}};
}
