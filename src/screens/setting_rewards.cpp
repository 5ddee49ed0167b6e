// Coins: the treasure boxes after the first win of a card today, the prop panel with its free-coin
// video, and the daily gift.
//
// Child layout the code relies on (assets/prefabs/UI/Award.json, GetItems.json):
//   treasurebox[i] child 0: the box's art, with the clips "box" (opening), "box2" (a hop), "box3" (the
//                  coin landing); its child 0 is the closed box, child 1 the opened one
//   coin[i] child 0: where flying coins start; cointext's parent child 0: where they land
//   getitemsBG and its siblings form the gift panel under one root, which is shown while it is open
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/builder.h"
#include "modes/challenge_info.h"
#include "platform/effects.h"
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

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;
using Json = nlohmann::ordered_json;

namespace {

// The template for one coin in flight; FlyCoin makes a copy of it for each coin a box pays.
constexpr const char* kFlyingCoin = "Prefabs/TreasureCoin";
// The treasure-box panel's line under its coin count, before and after the free box.
constexpr const char* kHintPath = "Hint";
// Shown by Award while the first pick is still free; AddCoin swaps it for the video line as soon
// as that pick is made.
constexpr const char* kHintFree = "Pick a box - the first one is free";
constexpr const char* kHintVideo = "Watch a video to open one more";

void SendItem(RecordItem item) { GameAnalytics::Instance().SendAnalyticsString(item, ""); }

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

GameObject* ChildAt(GameObject* parent, int index) {
    if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
    return &parent->transform().GetChild(index)->gameObject();
}

GameObject* ParentOf(GameObject* object) {
    engine::Transform* parent = object ? object->transform().parent() : nullptr;
    return parent ? &parent->gameObject() : nullptr;
}

// Gives null for an index outside the list, and an entry inside it can be null too, since
// FindRewardReferences stores whatever the scene yields. Callers have to test the result either
// way.
template <class T> T* Nth(const std::vector<T*>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

// The pointer leads into the vector itself, so it holds only until that vector is next changed.
template <class T> const T* NthValue(const std::vector<T>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

GameObject* ObjectOf(engine::Component* component) { return component ? &component->gameObject() : nullptr; }

void ShowCount(engine::Text* text, int count) {
    if (text) text->text = std::to_string(count);
}

void SetBoardInput(bool on) {
    if (BlockControl::Instance) BlockControl::Instance->isuse = on;
}

// Changes the stored balance alone. A text that shows the balance stays as it was until ShowCount
// or ShowCoin is called.
void AddCoins(int amount) { Prefs::SetInt("Coin", Prefs::GetInt("Coin") + amount); }

// The first time ever that a box of card i is opened.
struct FirstFinish {
    // The stored flag: 0 until the event has been sent, 1 afterwards.
    const char* key;
    RecordItem item;
};
// Looked up by the card (curchallengelevel), not by the box that was tapped, so the order of the
// rows has to follow the cards.
constexpr FirstFinish kFirstFinish[Setting::kBoxes] = {
    {"IsFinishChallenge1Player", RecordItem::FinishChallenge1Player},
    {"IsFinishChallenge2Player", RecordItem::FinishChallenge2Player},
    {"IsFinishChallenge3Player", RecordItem::FinishChallenge3Player},
};

}  // namespace

// ---- scene references -------------------------------------------------------------------------------

void Setting::FindRewardReferences() {
    // A missing object gives null without a warning from here; an object that exists but carries
    // no text component is reported, and also gives null.
    auto text = [this](const std::string& key) {
        GameObject* object = FindPath(key);
        auto* found = object ? object->GetComponent<engine::Text>() : nullptr;
        if (object && !found) Log::Warning("Setting: '" + paths_.at(key) + "' has no text for " + key);
        return found;
    };
    award_continue = FindPath("award_continue");
    cointext = text("cointext");
    awardFlyCoin = FindPath("awardFlyCoin");
    propcoin = text("propcoin");
    freeText = text("freeText");
    coins = FindPath("coins");
    cointitle = text("cointitle");
    targetcoin = FindPath("targetcoin");
    // Emptied first, because the loop below appends: a second call would otherwise leave six
    // entries, with the old ones still in front.
    treasurebox.clear();
    kind.clear();
    kindpos.clear();
    coin.clear();
    coinpos.clear();
    btn.clear();
    cointxt.clear();
    // An entry is pushed even when the object is missing, so index i means the same box in all
    // these lists. The positions recorded here are the resting places that the shuffle and the
    // coins return to, so this has to run before anything has moved them.
    for (int i = 0; i < kBoxes; ++i) {
        const std::string n = std::to_string(i);
        treasurebox.push_back(FindPath("treasurebox" + n));
        GameObject* holder = FindPath("kind" + n);
        kind.push_back(holder);
        kindpos.push_back(holder ? holder->transform().localPosition() : engine::Vector3{});
        GameObject* shown = FindPath("coin" + n);
        coin.push_back(shown);
        coinpos.push_back(shown ? shown->transform().localPosition() : engine::Vector3{});
        GameObject* button = FindPath("btn" + n);
        btn.push_back(button ? button->GetComponent<engine::Button>() : nullptr);
        cointxt.push_back(text("cointxt" + n));
    }
    boxOpened_.assign(kBoxes, false);
    // Where each gift coin rests before it first flies; GetItems2 puts the coins back there for
    // each gift.
    giftHome_.clear();
    if (coins)
        for (const auto& child : coins->transform().children()) giftHome_.push_back(child->transform().localPosition());
}

// ---- the treasure boxes -----------------------------------------------------------------------------

namespace {

void PlayBox(GameObject* box, const char* clip) {
    GameObject* art = ChildAt(box, 0);
    auto* animation = art ? art->GetComponent<engine::Animation>() : nullptr;
    if (animation) animation->Play(clip);
}

void ButtonLook(engine::Button* button, const char* sprite) {
    auto* image = button ? button->gameObject().GetComponent<engine::Image>() : nullptr;
    if (image) image->SetSprite(sprite);
}

void ShowButton(engine::Button* button, bool shown) { SetActive(ObjectOf(button), shown); }

void ShowHint(GameObject* panel, const char* line) {
    engine::Transform* hint = panel ? panel->transform().Find(kHintPath) : nullptr;
    auto* text = hint ? hint->gameObject().GetComponent<engine::Text>() : nullptr;
    if (text) text->text = line;
}

}  // namespace

// Sets the art and the flag together. GetCoin raises the flag earlier by itself, while the box
// still looks closed, and calls this once the opening clip has had its second.
void Setting::ShowBoxOpened(int index, bool opened) {
    GameObject* art = ChildAt(Nth(treasurebox, index), 0);
    SetActive(ChildAt(art, 0), !opened);
    SetActive(ChildAt(art, 1), opened);
    if (index >= 0 && index < static_cast<int>(boxOpened_.size())) boxOpened_[static_cast<std::size_t>(index)] = opened;
}

// Brings the board's coin count and a panel's own count in line with the stored balance. Pass null
// when no panel text needs refreshing, as the daily gift does.
void Setting::ShowCoin(engine::Text* panelCount) {
    const int balance = Prefs::GetInt("Coin");
    if (Builder* builder = Builder::Instance) {
        ShowCount(builder->coin, balance);
        builder->RotaterCoin();
    }
    ShowCount(panelCount, balance);
}

// Resets the boxes to closed, draws their contents and starts the chain AwardOpen, BoxwAnimation,
// SwitchBox, at whose end the player may pick. Coins are paid later, by GetCoin.
void Setting::Award() {
    isTimer = false;
    if (!award) {
        // A scene without the boxes: the win counts as a box opened without coins, and the game goes on.
        Log::Warning("Setting: the scene has no treasure boxes; the card is marked cleared without them");
        // The same marks that AwardBtn makes on a pick, made here because no pick can happen.
        Prefs::SetInt("IsCleard" + std::to_string(award_index), 1);
        if (Builder* builder = Builder::Instance; builder && award_index >= 0 &&
                                                  award_index < static_cast<int>(builder->challengelevel.size()))
            if (ChallengeInfo* card = builder->challengelevel[static_cast<std::size_t>(award_index)]) {
                card->iscleard = true;
                SetActive(card->cleard, true);
            }
        // Set before ReturnDecide, the same order in which ChallengeContinue leaves the panel.
        award_return_switch = true;
        ReturnDecide();
        return;
    }
    if (award->activeSelf() && !awardClosing_) {
        // A second call while the boxes are up would shuffle them again under the player's finger.
        Log::Info("Setting: the treasure boxes are open already");
        return;
    }
    isOpen = false;
    // Still true from the previous continue; left so, AwardBtn and ChallengeContinue would refuse
    // each tap.
    awardClosing_ = false;
    ShowCount(cointext, Prefs::GetInt("Coin"));
    // Zero is what makes the next pick free, see AddCoin.
    treasure_box_opennum = 0;
    SetActive(award_continue, false);
    ShowHint(award, kHintFree);
    coinnum.clear();
    for (int i = 0; i < kBoxes; ++i) {
        // The upper end of Range is exclusive, so the + 1 lets a box hold kMostBoxCoins itself.
        const int amount = engine::Random::Range(kLeastBoxCoins, kMostBoxCoins + 1);
        coinnum.push_back(amount);
        if (engine::Text* label = Nth(cointxt, i)) label->text = "x" + std::to_string(amount);
        ButtonLook(Nth(btn, i), kBoxOpenSprite);
        // Hidden until SwitchBox has dealt the boxes out, so that no box can be picked while it
        // moves.
        ShowButton(Nth(btn, i), false);
        SetActive(Nth(coin, i), false);
        // The previous shuffle left the holders on each other's places; each goes back to its own
        // before the contents are shown.
        if (GameObject* holder = Nth(kind, i)) holder->transform().SetLocalPosition(kindpos[static_cast<std::size_t>(i)]);
        ShowBoxOpened(i, false);
    }
    Log::Info("Setting: treasure boxes for card " + std::to_string(award_index) + " hold " +
              std::to_string(coinnum[0]) + ", " + std::to_string(coinnum[1]) + ", " + std::to_string(coinnum[2]));
    StartSequence(AwardOpen());
}

// Each stage is awaited before the next starts, so the pop, the falling coins and the shuffle
// never overlap. Board input is switched off first, so pieces cannot be dragged behind the panel.
Sequence Setting::AwardOpen() {
    SetBoardInput(false);
    normalshadeswitch = false;
    NormalShadeOpen();
    award->SetActive(true);
    for (GameObject* box : treasurebox) PlayBox(box, "box2");
    Tween::Scale(award, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    co_await Wait(kPanelTime);
    co_await BoxwAnimation();
}

// Shows the player what each box holds, then drops the coins in: a second's pause, the hop with
// the coins appearing at their recorded places, 0.3 s to look, 0.3 s of falling, and then the
// shuffle.
Sequence Setting::BoxwAnimation() {
    co_await Wait(1.0f);
    for (int i = 0; i < kBoxes; ++i) {
        PlayBox(Nth(treasurebox, i), "box2");
        if (GameObject* shown = Nth(coin, i)) {
            shown->transform().SetLocalPosition(coinpos[static_cast<std::size_t>(i)]);
            shown->SetActive(true);
        }
    }
    co_await Wait(0.3f);
    // Started side by side rather than awaited, so the three coins fall together; the wait below
    // is as long as one fall.
    for (int i = 0; i < kBoxes; ++i) StartSequence(CoinFall(i));
    co_await Wait(0.3f);
    co_await SwitchBox();
}

// Moves the coin in world space, since coin and box need not share a parent. The coin stays hidden
// at the box afterwards, which is where GetCoin lets it rise from.
Sequence Setting::CoinFall(int index) {
    GameObject* shown = Nth(coin, index);
    GameObject* box = Nth(treasurebox, index);
    if (shown && box) Tween::Move(shown, box->transform().position(), 0.3f).SetEase(engine::Ease::InExpo);
    co_await Wait(0.3f);
    PlayBox(box, "box3");
    SetActive(shown, false);
}

// Gathers the three holders on the middle place, hides two so that a single box seems to shake,
// then deals them out to shuffled places. Only the holders move: box i keeps its contents,
// coinnum[i], and its button btn[i] wherever it lands.
Sequence Setting::SwitchBox() {
    for (GameObject* holder : kind)
        if (holder) Tween::MoveLocal(holder, kindpos[1], 0.5f);
    co_await Wait(0.5f);
    if (GameObject* first = Nth(kind, 0)) Tween::ShakeScale(first, 1.0f, 0.1f, 10, 90, false, true);
    SetActive(Nth(kind, 1), false);
    SetActive(Nth(kind, 2), false);
    co_await Wait(1.0f);
    SetActive(Nth(kind, 1), true);
    SetActive(Nth(kind, 2), true);
    // Without this, a second shuffle would find three places already given out, SelectPos would
    // stop rejecting repeats, and two boxes could land on one spot.
    selectran.clear();
    for (int i = 0; i < kBoxes; ++i) {
        const int at = SelectPos(i);
        if (GameObject* holder = Nth(kind, i)) Tween::MoveLocal(holder, kindpos[static_cast<std::size_t>(at)], 0.3f);
    }
    co_await Wait(0.3f);
    // Only now can a box be picked; AwardBtn itself does not check whether the shuffle is over.
    for (engine::Button* button : btn) ShowButton(button, true);
}

// Draws a place until it finds one not yet given out, and records it. Say the draws are 2, 2, 0,
// 0, 1: holder 0 takes place 2, holder 1 rejects the repeated 2 and takes 0, holder 2 rejects 0
// and takes 1. Index 0 skips the check because the list has just been cleared.
int Setting::SelectPos(int index) {
    int at = engine::Random::Range(0, kBoxes);
    // Once every position is given out a further holder takes any; the shuffle gives out three.
    if (index != 0)
        while (static_cast<int>(selectran.size()) < kBoxes &&
               std::find(selectran.begin(), selectran.end(), at) != selectran.end())
            at = engine::Random::Range(0, kBoxes);
    selectran.push_back(at);
    return at;
}

void Setting::AwardBtn0() { AwardBtn(0); }
void Setting::AwardBtn1() { AwardBtn(1); }
void Setting::AwardBtn2() { AwardBtn(2); }

// Refuses taps while the panel closes, before Award has drawn any contents, and on a box already
// opened. An accepted tap marks the card cleared, whether or not a video then pays out; a later
// tap just writes the same marks again.
void Setting::AwardBtn(int index) {
    if (awardClosing_ || index < 0 || index >= static_cast<int>(coinnum.size())) return;
    if (boxOpened_[static_cast<std::size_t>(index)]) return;
    AudioManager::PlaySFX("block_tap");
    StartSequence(AddCoin(index));
    Prefs::SetInt("IsCleard" + std::to_string(award_index), 1);
    if (Builder* builder = Builder::Instance;
        builder && award_index >= 0 && award_index < static_cast<int>(builder->challengelevel.size()))
        if (ChallengeInfo* card = builder->challengelevel[static_cast<std::size_t>(award_index)]) {
            card->iscleard = true;
            SetActive(card->cleard, true);
        }
}

// Decides how the tapped box is paid for: the first pick goes straight to GetCoin, later ones only
// after a rewarded video. For example, with box 2 tapped first, box 2 opens at once and the
// buttons of boxes 0 and 1 change to the video look.
Sequence Setting::AddCoin(int index) {
    if (curchallengelevel >= 0 && curchallengelevel < kBoxes) {
        const FirstFinish& first = kFirstFinish[curchallengelevel];
        // The flag is stored right after the event is sent, so opening more boxes of the same
        // card, today or later, does not send it again.
        if (Prefs::GetInt(first.key) == 0) {
            SendItem(first.item);
            Prefs::SetInt(first.key, 1);
        }
    }
    if (treasure_box_opennum == 0) {
        ShowButton(Nth(btn, index), false);
        for (engine::Button* button : btn) ButtonLook(button, kBoxVideoSprite);
        ShowHint(award, kHintVideo);
        // Raised here and not left to GetCoin, which counts only after its one-second wait: a
        // second box tapped within that second must already take the video path.
        ++treasure_box_opennum;
        StartSequence(GetCoin(index));
        co_await Wait(1.3f);
        co_return;
    }
    // The callback ignores its argument and goes by isShowRewardedVideo. If the flag is false no
    // video is shown; in either case it is true afterwards.
    LoadAD_R([this, index](bool) {
        if (isShowRewardedVideo) {
            Util::Instance().ShowRewardedVideo([this, index](bool rewarded) {
                if (!rewarded) {
                    Log::Info("Setting: box " + std::to_string(index) + "'s video ended without its reward");
                    return;
                }
                // The panel may have closed, or the box opened, while the video was on screen.
                if (!award || !award->activeSelf() || awardClosing_ || boxOpened_[static_cast<std::size_t>(index)]) {
                    Log::Info("Setting: box " + std::to_string(index) + "'s reward came after the box was gone");
                    return;
                }
                SendItem(RecordItem::ChallengeRewardNum);
                // From here the box is paid exactly like the free one.
                StartSequence(GetCoin(index));
                ShowButton(Nth(btn, index), false);
            });
        }
        isShowRewardedVideo = true;
    });
}

// Pays box index: the opening clip, the coin rising out of the box, the balance, then the flying
// coins. Both the free pick and the video's reward end here, and the caller must have checked that
// the box is still unopened.
Sequence Setting::GetCoin(int index) {
    // Marked at once, so that a second tap or a late video cannot pay the same box twice.
    boxOpened_[static_cast<std::size_t>(index)] = true;
    GameObject* box = Nth(treasurebox, index);
    PlayBox(box, "box");
    co_await Wait(1.0f);
    ShowBoxOpened(index, true);
    if (GameObject* shown = Nth(coin, index)) {
        shown->SetActive(true);
        Tween::MoveLocal(shown, coinpos[static_cast<std::size_t>(index)], 0.3f).SetEase(engine::Ease::OutBack);
    }
    // The balance is stored before any coin flies. FlyCoin only shows it, so closing the panel in
    // mid-flight loses nothing.
    AddCoins(coinnum[static_cast<std::size_t>(index)]);
    ++treasure_box_opennum;
    Log::Info("Setting: box " + std::to_string(index) + " pays " + std::to_string(coinnum[static_cast<std::size_t>(index)]) +
              " coins; the balance is " + std::to_string(Prefs::GetInt("Coin")));
    co_await Wait(0.2f);
    AudioManager::PlaySFX("block_key");
    co_await Wait(0.1f);
    // These two run side by side: the continue button appears after 0.3 s, even while a long row
    // of coins is still flying.
    StartSequence(FlyCoin(index));
    StartSequence(AddCoin_2());
}

// Sends one coin every 0.1 s, each flying 0.3 s, and refreshes the count when the last has landed.
// With 5 coins the launches are at 0 to 0.4 s and the last lands at 0.7 s; the loop ends at 0.5 s
// and the final 0.2 s wait makes up the rest.
Sequence Setting::FlyCoin(int index) {
    const GameObject* flying = engine::Resources::LoadTemplate(kFlyingCoin);
    GameObject* from = ChildAt(Nth(coin, index), 0);
    GameObject* to = ChildAt(ParentOf(ObjectOf(cointext)), 0);
    if (!flying || !from || !to || !awardFlyCoin) {
        Log::Warning("Setting: the box's coins cannot fly (a template or a place is missing); the count shows at once");
    } else {
        const int count = coinnum[static_cast<std::size_t>(index)];
        for (int n = 0; n < count; ++n) {
            // Made under awardFlyCoin so that AwardClose can find and remove the coins that have
            // not landed.
            GameObject* one = engine::Instantiate(*flying, from->transform().position(), &awardFlyCoin->transform());
            one->transform().SetLocalScale({1, 1, 1});
            Tween::Move(one, to->transform().position(), 0.3f).OnComplete([one] { engine::Destroy(one); });
            co_await Wait(0.1f);
        }
        co_await Wait(0.2f);
    }
    // Also reached when nothing could fly, so the panel shows the new balance either way.
    ShowCoin(cointext);
}

// Brings up the continue button after the first paid box. For later boxes it is active already,
// and the test keeps it from shrinking to nothing and popping up again.
Sequence Setting::AddCoin_2() {
    co_await Wait(0.1f);
    co_await Wait(0.2f);
    if (award_continue && !award_continue->activeSelf()) {
        award_continue->SetActive(true);
        award_continue->transform().SetLocalScale({0, 0, 0});
        Tween::Scale(award_continue, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    }
}

void Setting::ChallengeContinue() {
    if (awardClosing_) return;
    if (repetitionAD) {
        // A box's video is still being looked for: the way on opens once it has answered.
        Log::Info("Setting: continue waits for the running ad wait");
        return;
    }
    // Set before the ad and not after it: from this point box taps and a second continue are
    // refused, and a video reward that comes late is dropped in AddCoin.
    awardClosing_ = true;
    isOpen = true;
    AudioManager::PlaySFX("block_tap");
    // The one way out, with or without an ad. The ad callback takes its own copy, because this
    // local is gone by the time that callback may run.
    auto leave = [this] {
        award_return_switch = true;
        StartSequence(AwardClose());
        ReturnDecide();
    };
    if (fullscreenAD != 0) {
        leave();
        return;
    }
    // Leaving is handed to ShowInterstitial as its second callback, so on this path the panel
    // stays up until that is called.
    LoadAD([this, leave](bool) {
        SendItem(RecordItem::IntChallengeWinContinueNum);
        StartSequence(FullScreenAD());
        Util::Instance().ShowInterstitial({}, leave);
    });
}

// Switches the panel off only after it has shrunk, since an inactive panel would vanish at once.
Sequence Setting::AwardClose() {
    NormalShade();
    if (award) Tween::Scale(award, 0.0f, kPanelTime);
    co_await Wait(kPanelTime);
    SetActive(award, false);
    // Coins of a box paid out just before continue may still be on their way.
    if (awardFlyCoin)
        for (const auto& flying : awardFlyCoin->transform().children()) engine::Destroy(flying.get());
}

// ---- the prop panel ---------------------------------------------------------------------------------

void Setting::Prop() {
    const Builder* builder = Builder::Instance;
    // During the tutorial the panel opens only from the start screen; without a Builder it counts
    // as not being there.
    if (Prefs::GetInt("Guidance") != 3 && !(builder && builder->mode == Mode::Start)) return;
    // Once per player: the first free-coin video is set to pay 2. Without this, the amount would
    // read as 0 until a video had been watched.
    if (Prefs::GetInt("FirstPropFree") == 0) {
        Prefs::SetInt("FreeText", 2);
        Prefs::SetInt("FirstPropFree", 1);
    }
    ShowCount(freeText, Prefs::GetInt("FreeText"));
    ShowCount(propcoin, Prefs::GetInt("Coin"));
    UI(proppanel, ObjClose::Prop);
}

// Pays the amount announced beforehand and only then settles the next one, so the player gets what
// the panel promised.
void Setting::PropFree() {
    LoadAD_R([this](bool) {
        if (isShowRewardedVideo) {
            Util::Instance().ShowRewardedVideo([this](bool rewarded) {
                if (!rewarded) {
                    Log::Info("Setting: the free-coin video ended without its reward");
                    return;
                }
                const int paid = Prefs::GetInt("FreeText");
                AddCoins(paid);
                ShowCoin(propcoin);
                AudioManager::PlaySFX("block_tap");
                int next = 2;
                // The first two rewards each fix the next at 2; from the third on it is drawn as 1
                // or 2. Starting from the 2 that Prop stores, videos one to three therefore pay 2
                // each, and the fourth is the first that may pay 1.
                if (Prefs::GetInt("PropFree") < 2) {
                    Prefs::SetInt("PropFree", Prefs::GetInt("PropFree") + 1);
                } else {
                    next = engine::Random::Range(1, 3);
                }
                Prefs::SetInt("FreeText", next);
                if (freeText) freeText->text = "x" + std::to_string(next);
                SendItem(RecordItem::GetCoinAdNum);
                Log::Info("Setting: the free-coin video pays " + std::to_string(paid) + "; the next pays " +
                          std::to_string(next));
            });
        }
        isShowRewardedVideo = true;
    });
}

// ---- the daily gift ---------------------------------------------------------------------------------

GameObject* Setting::GiftPanel() const { return ParentOf(getitemsBG); }

// Opens the gift panel; nothing is paid until GetItemsOK. giftOpen_ stays true until the panel is
// hidden again, so a call during the closing animation is refused as well.
void Setting::GetItems() {
    if (giftOpen_) {
        Log::Info("Setting: the daily gift is open already");
        return;
    }
    // GetItems2 and GetItemsOK2 use these three without testing them again, so this check has to
    // stay in front of both.
    if (!getitemsBG || !coins || !GiftPanel()) {
        Log::Warning("Setting: the scene has no daily gift panel; no gift is given");
        return;
    }
    giftOpen_ = true;
    giftPaying_ = false;
    StartSequence(GetItems2());
}

Sequence Setting::GetItems2() {
    // Remembered rather than assumed on: the gift may open while board input is off already, and
    // closing it must not switch input on.
    giftBoardInput_ = BlockControl::Instance && BlockControl::Instance->isuse;
    SetBoardInput(false);
    GameObject* panel = GiftPanel();
    panel->SetActive(true);
    ShowCount(cointitle, Prefs::GetInt("Coin"));
    engine::Transform& holder = coins->transform();
    for (int i = 0; i < holder.childCount(); ++i) {
        GameObject& one = holder.GetChild(i)->gameObject();
        // The last payout left the coins at the target, shrunk and hidden; position, scale and
        // visibility are all put back here.
        if (const engine::Vector3* home = NthValue(giftHome_, i)) one.transform().SetLocalPosition(*home);
        one.transform().SetLocalScale({0, 0, 1});
        Tween::Scale(&one, engine::Vector3{0.7f, 0.7f, 1}, kPanelTime).SetEase(engine::Ease::OutBack);
        one.SetActive(true);
    }
    // Also brings back getitemsBG, which the previous payout shrank to nothing.
    for (const auto& part : panel->transform().children()) {
        GameObject& piece = *part;
        piece.transform().SetLocalScale({0, 0, 0});
        Tween::Scale(&piece, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    }
    normalshadeswitch = false;
    NormalShadeOpen();
    co_await Wait(kPanelTime);
}

void Setting::GetItemsOK() {
    // Mend: the panel takes 0.3 s to shrink, and a second tap meanwhile paid the gift again.
    if (!giftOpen_ || giftPaying_) return;
    // Stays true after the payout; GetItems clears it when the next gift opens.
    giftPaying_ = true;
    AudioManager::PlaySFX("block_tap");
    StartSequence(GetItemsOK2());
}

// The gift is worth as many coins as the holder has children, so adding a coin to the scene raises
// the payout. With 10 children and a balance of 40 the count climbs from 41 to 50, one coin every
// 0.1 s.
Sequence Setting::GetItemsOK2() {
    Tween::Scale(getitemsBG, 0.0f, kPanelTime);
    coins->SetActive(true);
    // Read once, in world space; without a target the coins gather at their own holder.
    const engine::Vector3 target = targetcoin ? targetcoin->transform().position() : coins->transform().position();
    engine::Transform& holder = coins->transform();
    const int count = holder.childCount();
    for (int i = 0; i < count; ++i) {
        GameObject* one = &holder.GetChild(i)->gameObject();
        Tween::Move(one, target, 0.5f).SetEase(engine::Ease::InExpo);
        Tween::Scale(one, 0.5f, 0.5f);
        // Runs on its own, so the next coin can start 0.1 s later instead of waiting for this one
        // to arrive.
        StartSequence(CoinDisappear(one));
        co_await Wait(0.1f);
        // Stored coin by coin, so the balance and the title's count rise together.
        AddCoins(1);
        ShowCount(cointitle, Prefs::GetInt("Coin"));
    }
    Log::Info("Setting: the daily gift pays " + std::to_string(count) + " coins; the balance is " +
              std::to_string(Prefs::GetInt("Coin")));
    // Null because the title has been kept up to date in the loop; only the board's count is still
    // behind.
    ShowCoin(nullptr);
    // The last coin started 0.1 s before the loop ended and flies for 0.5 s, so this is the rest
    // of its flight.
    co_await Wait(0.4f);
    if (GameObject* frame = ParentOf(ObjectOf(cointitle))) Tween::Scale(frame, 0.0f, kPanelTime);
    normalshadeswitch = true;
    NormalShadeClose();
    co_await Wait(kPanelTime);
    SetActive(GiftPanel(), false);
    // Cleared only once the panel is hidden: a gift opened earlier would be switched off by the
    // line above.
    giftOpen_ = false;
    SetBoardInput(giftBoardInput_);
}

// Waits as long as the flight in GetItemsOK2 takes, then hides the coin rather than destroying it,
// because the next gift uses it again.
Sequence Setting::CoinDisappear(GameObject* object) {
    co_await Wait(0.5f);
    SetActive(object, false);
}

// ---- the dump ---------------------------------------------------------------------------------------

Json Setting::RewardsState() const {
    // Reads the state and changes nothing. "boxes" stays null unless the treasure panel is
    // visible, which tells a closed panel from one with an empty list.
    Json state = Json::object();
    Json boxes = nullptr;
    if (award && award->activeInHierarchy()) {
        boxes = Json::array();
        for (int i = 0; i < static_cast<int>(coinnum.size()); ++i) {
            Json box = Json::object();
            box["coins"] = coinnum[static_cast<std::size_t>(i)];
            // The place (0 left, 1 middle, 2 right) the holder stands on; null while it moves.
            Json place = nullptr;
            if (GameObject* holder = Nth(kind, i))
                for (int p = 0; p < static_cast<int>(kindpos.size()); ++p) {
                    const engine::Vector3 at = holder->transform().localPosition();
                    const engine::Vector3 spot = kindpos[static_cast<std::size_t>(p)];
                    // Half a unit of tolerance on each axis, so a holder counts as standing on a
                    // place shortly before its move ends. While all three are gathered in the
                    // middle, each reports 1.
                    if (std::fabs(at.x - spot.x) < 0.5f && std::fabs(at.y - spot.y) < 0.5f) place = p;
                }
            box["position"] = place;
            box["opened"] = i < static_cast<int>(boxOpened_.size()) && boxOpened_[static_cast<std::size_t>(i)];
            // The open button: null while hidden, else "free" or "video" by its look.
            Json button = nullptr;
            if (engine::Button* open = Nth(btn, i); open && open->gameObject().activeInHierarchy()) {
                const auto* image = open->gameObject().GetComponent<engine::Image>();
                // Anything but the video sprite is reported as "free", including a button without
                // an image.
                button = image && image->sprite && image->sprite->path == kBoxVideoSprite ? "video" : "free";
            }
            box["button"] = button;
            boxes.push_back(box);
        }
    }
    state["boxes"] = boxes;
    state["continue"] = award_continue && award_continue->activeInHierarchy();
    state["freeText"] = freeText ? Json(freeText->text) : Json(nullptr);
    Json gift = Json::object();
    gift["open"] = giftOpen_;
    // The number of coins the gift pays, not the player's balance; 0 when the scene has no gift
    // coins.
    gift["coins"] = coins ? coins->transform().childCount() : 0;
    gift["paying"] = giftPaying_;
    state["gift"] = gift;
    return state;
}
