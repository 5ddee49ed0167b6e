// The day's challenges and the star bar: the daily set-up, the star bar update after a clear, the
// treasure of a full bar and the way to the challenge page when a card unlocks.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/builder.h"
#include "modes/challenge_info.h"
#include "modes/time_tool.h"
#include "platform/clock.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

// Gives null for a null object or an index out of range, so calls can be nested and a missing link
// anywhere ends in null.
GameObject* ChildAt(GameObject* object, int index) {
    if (!object || index < 0 || index >= object->transform().childCount()) return nullptr;
    return &object->transform().GetChild(index)->gameObject();
}

// The fill image sits on the bar's second child. Without it GetCoin still takes the stars and only
// skips the animation.
engine::Image* BarFill(GameObject* bar) {
    GameObject* fill = ChildAt(bar, 1);
    return fill ? fill->GetComponent<engine::Image>() : nullptr;
}

// A star position's burst: the first child of its first child.
void PlayBurst(const std::vector<GameObject*>& starpos, std::size_t index) {
    GameObject* burst = index < starpos.size() ? ChildAt(ChildAt(starpos[index], 0), 0) : nullptr;
    if (auto* particles = burst ? burst->GetComponent<engine::ParticleSystem>() : nullptr) particles->Play();
}

// The bar's steps are 0, 1 and 2; anything else can only come from a damaged store.
int StoredBarStep() {
    const int stored = Prefs::GetInt("LastBarStar");
    if (stored >= 0 && stored <= 2) return stored;
    Log::Warning("Builder: the stored star bar step \"LastBarStar\" " + std::to_string(stored) +
                 " is not 0 to 2; reading it as 0");
    // The corrected step is stored too, so the next read finds a value in range.
    Prefs::SetInt("LastBarStar", 0);
    return 0;
}

// One star passes through the bar: it leaves the pending ones and counts for today.
void TakeStar() {
    // The floor of 0 keeps the pending count from going negative.
    Prefs::SetInt("BarStar", std::max(0, Prefs::GetInt("BarStar") - 1));
    Prefs::SetInt("TodayStar", rules::SaturatingAdd(Prefs::GetInt("TodayStar"), 1));
}

Vector3 PathPoint(const std::vector<engine::Vector2>& path, std::size_t index) {
    if (index >= path.size()) return Vector3::zero();
    return {path[index].x, path[index].y, 0};
}

}  // namespace

// --- scene values ---

void Builder::ReadDailyValues(const nlohmann::json& values) {
    // An absent key leaves movepath as it is; FindDailyReferences then makes sure that it holds
    // three points.
    auto given = values.find("movepath");
    if (given == values.end()) return;
    movepath.clear();
    bool readable = given->is_array();
    if (readable)
        for (const auto& point : *given) {
            if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number()) {
                // One bad point rejects the whole path: points already read are replaced below by
                // three zero points.
                readable = false;
                break;
            }
            movepath.push_back({point[0].get<float>(), point[1].get<float>()});
        }
    // BarBoxAni needs exactly three points: the start, the stop after the pop-out and the end of
    // the flight.
    if (readable && movepath.size() == 3) return;
    Log::Warning("Builder: \"movepath\" is not three points [x, y]; the treasure coin stays at its box");
    movepath.assign(3, engine::Vector2{0, 0});
}

void Builder::FindDailyReferences() {
    awardbarslider = FindPath("awardbarslider");
    treasurebox = FindPath("treasurebox");
    flyCoinParent = FindPath("flyCoinParent");
    addtext = FindPath("addtext");
    if (movepath.size() != 3) movepath.assign(3, engine::Vector2{0, 0});
}

// --- the daily set-up ---

void Builder::Award() {
    // Returning here leaves "Day" untouched, so a later call that has a TimeTool still sees the
    // new day.
    TimeTool* tool = TimeTool::Instance;
    if (!tool) {
        Log::Error("Builder: no TimeTool in the scene; the day's challenges stay as they were");
        return;
    }
    tool->TimeUpdate();
    tool->LoadHistory();
    const int today = engine::Clock::Now().day;
    // A new day clears the star count and the cards' announced flags. "Day" is stored afterwards,
    // so further calls on the same day keep both.
    if (Prefs::GetInt("Day") != today) {
        Prefs::SetInt("TodayStar", 0);
        Prefs::SetInt("TotalDay", rules::SaturatingAdd(Prefs::GetInt("TotalDay"), 1));
        for (int i = 0; i < TimeTool::kCards; ++i) Prefs::SetInt("Challenge" + std::to_string(i), 0);
        tool->ChooseChallengeLevel();
        Prefs::SetInt("Day", today);
    }
    tool->Initiazation();
    // This key is separate from "Day", so asking for the daily items is tracked independently of
    // the challenge reset.
    if (Prefs::GetInt("AwardDay") != today) {
        if (Setting::Instance) Setting::Instance->GetItems();
        Prefs::SetInt("AwardDay", today);
    }
}

// --- the star bar ---

engine::Sequence Builder::GetCoin() {
    // Runs only while awarding is set, and clears it at the end. The loop reads "BarStar" again on
    // each pass, so stars added during a wait are taken in the same run.
    if (!awarding) co_return;
    engine::Image* fill = BarFill(awardbarslider);
    while (Prefs::GetInt("BarStar") > 0) {
        // 1.
        const int last = StoredBarStep();
        // The step goes 1, 2, 0 and round again, where 0 means a full bar. Five pending stars from
        // step 0 give 1, 2, 0, 1, 2: one treasure, with the bar left at step 2.
        const int step = last == 2 ? 0 : last + 1;
        Prefs::SetInt("LastBarStar", step);
        // 2.
        const float amount = step == 1 ? kBarStep1 : step == 2 ? kBarStep2 : 1.0f;
        if (fill)
            Tween::To(
                &fill->gameObject(), [fill] { return fill->fillAmount; }, [fill](float f) { fill->fillAmount = f; },
                amount, 0.3f);
        co_await Wait(0.3f);
        // 3.
        TakeStar();
        // Steps 1 and 2 play bursts 0 and 1; the full bar plays burst 2 below.
        if (step != 0) {
            PlayBurst(starpos, static_cast<std::size_t>(step - 1));
            continue;
        }
        AudioManager::PlaySFX("block_key");
        // Not awaited: the next stars move on while the box animates, and its coin is paid about
        // 2.5 s later.
        StartSequence(BarBoxAni());
        if (fill) {
            // The tween is stopped first, as one still running could write its own value over the
            // 0.
            Tween::Kill(&fill->gameObject());
            fill->fillAmount = 0;
        }
        for (std::size_t i = 0; i < 2 && i < barstar.size(); ++i)
            if (barstar[i]) barstar[i]->SetActive(false);
        PlayBurst(starpos, 2);
    }
    // 4.
    if (UnlockDue()) UnlockChallenges();
    // 5.
    if (Prefs::GetInt("UnLock") == 1) {
        // A card is announced once its star condition is met and its flag is still 0. An unlock
        // just above raises the stars to the first condition, so card 0 can be announced in this
        // same run.
        for (std::size_t k = 0; k < condition.size(); ++k) {
            const std::string announced = "Challenge" + std::to_string(k);
            if (Prefs::GetInt("TodayStar") < condition[k] || Prefs::GetInt(announced) != 0) continue;
            Prefs::SetInt(announced, 1);
            // In other modes the card is flagged and counted all the same, but no page opens.
            if (mode == Mode::Normal) ChallengeBtnAppear(static_cast<int>(k));
            if (Setting::Instance) Setting::Instance->TipCount();
        }
    }
    // 6.
    awarding = false;
}

// True at most until "UnLock" is set. The score can be enough alone, or a separate score limit
// applies once "Index" has reached kUnlockGames.
bool Builder::UnlockDue() const {
    if (Prefs::GetInt("UnLock") != 0 || mode != Mode::Normal || Prefs::GetInt("GuideFinish") != 1) return false;
    const int points = Prefs::GetInt("Score");
    return points >= kUnlockScore || (Prefs::GetInt("Index") >= kUnlockGames && points >= kUnlockGamesScore);
}

void Builder::UnlockChallenges() {
    Prefs::SetInt("UnLock", 1);
    // Stars already collected today stay: the unlock only makes sure that card 0 can be played.
    const int first = condition.empty() ? 0 : condition[0];
    // If the first condition were 3, 1 star would become 3 and 5 stars would stay 5.
    Prefs::SetInt("TodayStar", std::max(Prefs::GetInt("TodayStar"), first));
    if (challengebtn) {
        if (auto* image = challengebtn->GetComponent<engine::Image>()) {
            // The button's own image turns transparent but still takes touches, while its first
            // child shows the face.
            image->SetColor({0, 0, 0, 0});
            image->raycastTarget = true;
        }
        if (GameObject* face = ChildAt(challengebtn, 0)) face->SetActive(true);
    }
    if (startchallengebtn) startchallengebtn->SetActive(true);
    if (startchallengebtnUnlock) startchallengebtnUnlock->SetActive(false);
    Log::Info("Builder: the challenges are unlocked");
}

// Plays the treasure in timed steps of about 3.3 s in all. The coin is paid after the flight, and
// also when there is no flyer, since the waits don't depend on it.
engine::Sequence Builder::BarBoxAni() {
    auto* box = treasurebox ? treasurebox->GetComponent<engine::Animation>() : nullptr;
    // 1.
    if (box) box->Play("box");
    co_await Wait(1.0f);
    // 2.
    GameObject* flyer = nullptr;
    if (const GameObject* templ = engine::Resources::LoadTemplate("Prefabs/TreasureCoin"); templ && flyCoinParent) {
        flyer = engine::Instantiate(*templ, &flyCoinParent->transform());
        // The path points are local to flyCoinParent.
        flyer->transform().SetLocalPosition(PathPoint(movepath, 0));
        flyer->transform().SetLocalScale({1, 1, 1});
        flyer->SetActive(true);
        // The pop-out takes 0.2 s of the 0.5 s wait, so the coin rests for about 0.3 s before
        // flying on.
        Tween::MoveLocal(flyer, PathPoint(movepath, 1), 0.2f).SetEase(engine::Ease::OutBack);
    } else if (!flyCoinParent) {
        Log::Warning("Builder: no flyCoinParent in the scene; the treasure coin is paid without its flight");
    }
    co_await Wait(0.5f);
    // 3.
    RotaterFade(true);
    // The flight lasts as long as the wait below, so the coin arrives as it is paid.
    if (flyer) Tween::MoveLocal(flyer, PathPoint(movepath, 2), 1.0f).SetEase(engine::Ease::OutQuad);
    co_await Wait(1.0f);
    // 4.
    if (box) box->Play("box3");
    if (flyer) flyer->SetActive(false);
    Prefs::SetInt("Coin", rules::SaturatingAdd(Prefs::GetInt("Coin"), 1));
    if (coin) coin->text = std::to_string(Prefs::GetInt("Coin"));
    Prefs::SetInt("OpenRotate", 1);
    RotaterCoin();
    if (flyer) engine::Destroy(flyer);
    auto* gain = addtext ? addtext->GetComponent<engine::CanvasGraphic>() : nullptr;
    if (addtext) {
        addtext->SetActive(true);
        Tween::MoveLocalY(addtext, 45, 0.3f);
    }
    if (gain) Tween::Fade(gain, 1.0f, 0.2f);
    co_await Wait(0.5f);
    // 5.
    if (addtext) Tween::MoveLocalY(addtext, 25, 0.3f);
    co_await Wait(0.1f);
    // 6.
    if (gain) Tween::Fade(gain, 0.0f, 0.2f);
    co_await Wait(0.2f);
}

// Looks from card 0 up to index for the first uncleared card that today's stars can pay for, which
// may be a lower one than index. With index 2, card 0 cleared and card 1 affordable, it picks card
// 1.
void Builder::ChallengeBtnAppear(int index) {
    const int stars = Prefs::GetInt("TodayStar");
    for (int i = 0; i <= index && i < static_cast<int>(challengelevel.size()); ++i) {
        const ChallengeInfo* card = challengelevel[static_cast<std::size_t>(i)];
        if (!card || card->iscleard || card->needstar > stars) continue;
        // The page opens only while isoperation is set and "Reel" is not 0. Otherwise the search
        // still ends here, without trying a later card.
        if (BlockControl::Instance && BlockControl::Instance->isoperation && Prefs::GetInt("Reel") != 0 &&
            Setting::Instance)
            Setting::Instance->PuzzlePage(i);
        return;
    }
}
