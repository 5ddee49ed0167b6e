// The screen controller's buttons: the menu and its three switches, the start screen's continue and
// new game, home, the tutorial's skip, rating, the leaderboard, the feedback form, the board clear used
// when a mode is left and the return panel.
#include <string>

#include "board/block_control.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "framework/util/config.h"
#include "modes/calendar.h"
#include "modes/finger_control.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/audio_manager.h"
#include "screens/feedback_note.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/feedback/feed_back.h"
#include "services/manager/sdk_manager.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

constexpr const char* kFeedbackSubject = "Brevora-FeedBack";
// The feedback panel's children: the form (its input field is the form's child 1) and the thank-you note.
constexpr int kMailForm = 3;
constexpr int kMailFormInput = 1;
constexpr int kMailThanks = 4;
constexpr int kTraySlots = 3;

GameObject* ChildAt(GameObject* parent, int index) {
    if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
    return &parent->transform().GetChild(index)->gameObject();
}

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

GameObject* ModePanel(const Builder& builder, std::size_t index) {
    return index < builder.modetotal.size() ? builder.modetotal[index] : nullptr;
}

GameObject* BoxHolder(const Builder& builder) {
    return builder.box && builder.box->transform().parent() ? &builder.box->transform().parent()->gameObject() : nullptr;
}

// Without a recycle holder a piece would stay where it is, and the loop would never end.
void RecycleChildren(GameObject* holder, const Builder& builder) {
    if (!holder || !builder.underblockcycle) return;
    while (holder->transform().childCount() > 0) builder.Recycle(&holder->transform().GetChild(0)->gameObject());
}

}  // namespace

// ---- the menu and its switches ----------------------------------------------------------------------

void Setting::Menu() {
    Builder* builder = Builder::Instance;
    const bool startScreen = !builder || builder->mode == Mode::Start;
    if (Prefs::GetInt("Guidance") != 3 && !startScreen) return;
    // A second tap while the menu opens must not swap its content under the player's finger.
    if (allswitch || click || !topswitch) return;
    SetActive(startpanel, startScreen);
    SetActive(normalpanel, !startScreen);
    UI(menu, ObjClose::Menu);
}

void Setting::ShowSwitch(GameObject* knob, engine::Image* state, bool off, bool animate) {
    if (knob) {
        const float x = off ? kKnobOff : kKnobOn;
        if (animate) {
            Tween::MoveLocalX(knob, x, kKnobTime);
        } else {
            engine::Vector3 at = knob->transform().localPosition();
            at.x = x;
            knob->transform().SetLocalPosition(at);
        }
    }
    if (state) state->SetSprite(off ? kSwitchOff : kSwitchOn);
}

void Setting::Music() {
    const bool turnOn = Prefs::GetInt("Music") == 1;
    if (AudioManager::Instance) AudioManager::Instance->SetBGMVolume(turnOn ? 1.0f : 0.0f);
    ShowSwitch(musicswitch, musicstate, !turnOn, true);
    Prefs::SetInt("Music", turnOn ? 0 : 1);
    AudioManager::PlaySFX("block_tap");
}

void Setting::Sound() {
    const bool turnOn = Prefs::GetInt("Sound") == 1;
    ShowSwitch(soundswitch, soundstate, !turnOn, true);
    Prefs::SetInt("Sound", turnOn ? 0 : 1);
    // Played after the store: the tap is heard when sound comes on, and not when it goes off.
    AudioManager::PlaySFX("block_tap");
}

void Setting::Shake() {
    const bool turnOn = Prefs::GetInt("Shake") == 1;
    Prefs::SetInt("Shake", turnOn ? 0 : 1);
    ShowSwitch(shakeswitch, shakestate, !turnOn, true);
    AudioManager::PlaySFX("block_tap");
}

// ---- the start screen -------------------------------------------------------------------------------

void Setting::Continuebtn() { EnterEndlessGame(/*fresh=*/false); }

void Setting::NewStart() { EnterEndlessGame(/*fresh=*/true); }

void Setting::EnterEndlessGame(bool fresh) {
    Builder* builder = Builder::Instance;
    if (!builder) {
        Log::Error("Setting: no Builder in the scene; the game cannot start");
        return;
    }
    if (Calendar* calendar = Calendar::Instance) {
        calendar->ShowObj(3, true);
        calendar->ShowGameTitle(0, true);
        calendar->ShowGameTitle(1, false);
        calendar->ShowBottom(false);
    }
    if (builder->bottom) builder->bottom->SetActive(false);

    AudioManager::PlaySFX("block_tap");
    builder->mode = Mode::Normal;
    SetActive(ModePanel(*builder, 0), false);
    SetActive(ModePanel(*builder, 1), true);
    SetActive(BoxHolder(*builder), true);

    builder->scoretext = "Score";
    builder->bestscoretext = "BestScore";
    if (builder->score) builder->score->text = std::to_string(Prefs::GetInt(builder->scoretext));
    if (builder->bestscore) builder->bestscore->text = std::to_string(Prefs::GetInt(builder->bestscoretext));

    // "CurState" 2 is a stored game that has ended: Normal then starts a fresh one in its place.
    if (fresh || Prefs::GetInt("Afresh") == 1) Prefs::SetInt("CurState", 2);

    for (int slot = 0; slot < kTraySlots; ++slot) SetActive(ChildAt(builder->blockbuilder, slot), true);
    builder->Normal();
    TipCount();
}

// ---- home ------------------------------------------------------------------------------------------

void Setting::Main_Start() {
    Builder* builder = Builder::Instance;
    if (!builder) {
        Log::Error("Setting: no Builder in the scene; there is no start screen to go to");
        return;
    }
    if (builder->unlockScore) builder->unlockScore->text = std::to_string(Prefs::GetInt("Score")) + "/1000";
    builder->StartPanelAdapter();
    if (BoxProp::Instance) BoxProp::Instance->isuse = false;
    const bool calendar = builder->mode == Mode::Calendar;
    if (Calendar* days = Calendar::Instance) {
        days->ShowObj(0, !calendar);
        days->ShowObj(1, calendar);
        days->ShowObj(2, false);
        days->ShowObj(3, false);
    }
    if (FingerControl* finger = FingerControl::Instance) finger->HideArrows();

    if (fullscreenAD != 0) {
        GoHome();
        return;
    }
    LoadAD([this](bool shown) {
        if (shown) {
            isShowRewardedVideo = true;
            Util::Instance().ShowInterstitial({}, {});
            GameAnalytics::Instance().SendAnalyticsString(RecordItem::IntHomeRestartNum, "");
            StartSequence(FullScreenAD());
        }
        GoHome();
    });
}

void Setting::GoHome() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    AudioManager::PlaySFX("block_tap");
    if (Calendar::Instance) Calendar::Instance->UIChange();
    Shade();
    SetActive(ModePanel(*builder, 0), true);
    SetActive(ModePanel(*builder, 1), false);
    SetActive(ModePanel(*builder, 2), false);
    SetActive(BoxHolder(*builder), false);
    builder->mode = Mode::Start;
    Liquidation();
    TipCount();
    if (Calendar::Instance) Calendar::Instance->ShowBottom(true);
}

// ---- the tutorial's skip ----------------------------------------------------------------------------

void Setting::SkipGuidance() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    Prefs::SetInt("GuidanceEnd", 1);
    // The tutorial's dimming undone: the box's own colour is what an undimmed material shows.
    if (engine::Material* box = engine::Resources::LoadMaterial("Material/Box")) box->color = boxLook_;
    if (GameObject* skip = builder->skipGuidance)
        if (auto* button = skip->GetComponentInChildren<engine::Button>()) button->interactable = true;
    Prefs::SetInt("Coin", rules::SaturatingAdd(Prefs::GetInt("Coin"), 10));
    if (builder->coin) builder->coin->text = std::to_string(Prefs::GetInt("Coin"));
    builder->RotaterCoin();
    Liquidation();
    for (int slot = 0; slot < kTraySlots; ++slot) SetActive(ChildAt(builder->blockbuilder, slot), true);
    Builder::StoreGuidanceFinished();
    builder->Guidance();
}

// ---- rate, leaderboard ------------------------------------------------------------------------------

void Setting::Like() {
    const std::optional<std::string> url = nuvel::Config::ID().GetValue("AppUrl");
    if (!url || url->empty()) {
        Log::Warning("Setting: the configuration has no \"AppUrl\"; there is no store page to open");
        return;
    }
    // The device layer opens only http, https and market addresses, and logs any other it refuses.
    if (!engine::Device::OpenUrl(*url)) Log::Warning("Setting: the store page address \"AppUrl\" was not opened");
}

void Setting::Rank() {
    AudioManager::PlaySFX("block_tap");
    nuvel::sdk::SDKManager::Instance().ShowLeaderboard();
}

// ---- the feedback form ------------------------------------------------------------------------------

void Setting::Mail() {
    AudioManager::PlaySFX("block_tap");
    StartSequence(MailOpen());
}

Sequence Setting::MailOpen() {
    SetActive(ChildAt(mailpanel, kMailForm), true);
    SetActive(ChildAt(mailpanel, kMailThanks), false);
    if (BlockControl::Instance) BlockControl::Instance->isuse = false;
    objclose = ObjClose::Mail;
    if (menu) Tween::Scale(menu, 0.0f, kPanelTime);
    if (mailpanel) {
        mailpanel->SetActive(true);
        Tween::Scale(mailpanel, 1.0f, kPanelTime);
    }
    co_await Wait(kPanelTime);
    SetActive(menu, false);
}

void Setting::Send() {
    GameObject* form = ChildAt(mailpanel, kMailForm);
    GameObject* field = ChildAt(form, kMailFormInput);
    auto* input = field ? field->GetComponent<engine::InputField>() : nullptr;
    if (!input) {
        Log::Warning("Setting: the feedback form has no input field (child 1 of the form, child 3 of the panel)");
        return;
    }
    // Sent as typed, also when empty. The note shows the mail's way; it is told before the send,
    // since a send that cannot start answers at once.
    FeedbackNote* note = mailpanel->GetComponent<FeedbackNote>();
    if (note) note->Sending(input->text());
    FeedBack::Instance().SendMail(
        kFeedbackSubject, input->text(),
        [] {
            if (FeedbackNote::Instance) FeedbackNote::Instance->Sent();
        },
        [](const std::string& message) {
            if (FeedbackNote::Instance) FeedbackNote::Instance->Failed(message);
        });
    AudioManager::PlaySFX("block_tap");
    SetActive(form, false);
    SetActive(ChildAt(mailpanel, kMailThanks), true);
    input->SetText("");
}

// ---- the board clear --------------------------------------------------------------------------------

void Setting::Liquidation() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // The cells.
    for (int r = 0; r < Builder::kSize; ++r)
        for (int c = 0; c < Builder::kSize; ++c) {
            GameObject* cell = builder->Cell(r, c);
            if (Grid* grid = builder->gridstate[r][c]) {
                grid->gridblockdata = 0;
                grid->isstar = false;
            }
            GameObject* visual = ChildAt(cell, 1);
            if (!visual) continue;
            visual->SetActive(false);
            Builder::SetLook(ChildAt(visual, 0), builder->looks().underBlock);
            // A third child of the block visual is a lock overlay.
            if (GameObject* lock = ChildAt(visual, 2)) engine::DestroyImmediate(lock);
        }
    // The tray.
    if (builder->blockbuilder)
        for (const auto& slot : builder->blockbuilder->transform().children()) RecycleChildren(slot.get(), *builder);
    // The shadows: every tile hidden, each holder put aside until the next deal places it, and the tray
    // slot of the same index hidden.
    if (builder->shadebuilder) {
        const int holders = builder->shadebuilder->transform().childCount();
        for (int i = 0; i < holders; ++i) {
            GameObject* holder = ChildAt(builder->shadebuilder, i);
            for (const auto& tile : holder->transform().children()) tile->SetActive(false);
            holder->transform().SetLocalPosition({4, 0.426f, 0});
            SetActive(ChildAt(builder->blockbuilder, i), false);
        }
    }
    // The hold box.
    RecycleChildren(builder->box, *builder);
}

void Setting::ReturnPanel() { UI(returnpanel, ObjClose::ReturnFalse); }
