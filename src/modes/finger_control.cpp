// FingerControl: the guided drag of the tutorial, the hold-box hint with its arrow, and the rotation
// hint. Every loop here runs as long as its hint is wanted, so each is a background sequence: a
// "settle" does not wait for a finger that keeps showing the way.
#include "modes/finger_control.h"

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/builder.h"
#include "board/ui_manager.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/screen.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/setting.h"

using engine::GameObject;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

constexpr float kTick = 0.1f;
constexpr float kPulseScale = 0.8f;
constexpr float kPulseTime = 0.5f;
// The rotation hint's finger rests its tip just under the middle of the piece it points at.
constexpr float kBelowPiece = 0.5f;

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void SetScale(GameObject* object, float s) {
    if (object) object->transform().SetLocalScale({s, s, s});
}

bool InEndlessGame() { return Builder::Instance && IsEndless(Builder::Instance->mode); }

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

void FingerControl::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "finger", fingerPath_);
    engine::ReadField(values, "arrows", arrowsPath_);
    engine::ReadField(values, "coinFinger", coinFingerPath_);
    engine::ReadField(values, "fingerShade", fingerShadePath_);
    engine::ReadField(values, "box", boxPath_);
    engine::ReadField(values, "hint", hintPath_);
    engine::ReadField(values, "target2", target2);
}

void FingerControl::Awake() {
    Instance = this;
    engine::World* world = gameObject().world();
    auto find = [world](const std::string& path, const char* what) -> GameObject* {
        GameObject* object = world && !path.empty() ? world->Find(path) : nullptr;
        if (!object) engine::Log::Warning(std::string("FingerControl: no ") + what + " at '" + path + "'");
        return object;
    };
    finger = find(fingerPath_, "finger");
    arrows = find(arrowsPath_, "arrow");
    coinFinger = find(coinFingerPath_, "coin finger");
    fingerShade = find(fingerShadePath_, "finger shade");
    box = find(boxPath_, "hold box");
    hintCard = find(hintPath_, "hint card");
}

void FingerControl::Start() {
    initial = {-0.82f, -6.8f, 0};
    target = {1, 1, 0};
    rotationbtn = {-4.3f, -4.6f, 0};
    // On a tall screen the hold box stands closer to the edge: the arrow keeps nearer its middle.
    const float c = engine::Screen::height() < 2 * engine::Screen::width() ? 0.3f : 0.2f;
    const Vector3 at = box ? box->transform().position() : Vector3::zero();
    arrowsorigin = at + Vector3{c, -0.5f, 0};
    arrowdestination = at + Vector3{c, -0.9f, 0};
    // Its tip just over the rotate switch.
    if (coinFinger) coinFinger->transform().SetLocalPosition({-250, -335, 0});
    ShowFinger(false);
    SetActive(arrows, false);
    ShowRotationSwitchPointer(false);
}

void FingerControl::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// ---- the loop of the finger ---------------------------------------------------------------------

bool FingerControl::TickWaits(TickRule rule, bool lastStage) const {
    if (!fingerswitch) return false;
    const Mode mode = Builder::Instance ? Builder::Instance->mode : Mode::Start;
    if (rule == TickRule::Endless) return IsEndless(mode);
    return !lastStage || mode == Mode::Normal;
}

void FingerControl::StartHint(Sequence sequence) {
    const engine::SequenceHandle handle = StartSequence(std::move(sequence));
    if (engine::World* world = gameObject().world(); world && handle) world->sequences().SetBackground(handle);
}

void FingerControl::ShowFinger(bool shown) { SetActive(finger, shown); }

Sequence FingerControl::FingerLoop(Vector3 from, Vector3 to, TickRule rule) {
    do {
        // 1. A pause with the finger away.
        ShowFinger(false);
        for (int i = 0; i < 5 && TickWaits(rule, false); ++i) co_await Wait(kTick);
        SetScale(finger, 1);
        for (int i = 0; i < 5 && TickWaits(rule, false); ++i) co_await Wait(kTick);
        if (!fingerswitch) break;
        // 2. The press.
        SetScale(finger, 1);
        if (finger) finger->transform().SetPosition(from);
        ShowFinger(true);
        if (finger) Tween::Scale(finger, kPulseScale, 1).SetBackground(true);
        for (int i = 0; i < 10 && TickWaits(rule, false); ++i) co_await Wait(kTick);
        if (!fingerswitch) break;
        // 3. The drag.
        if (finger) Tween::Move(finger, to, 1).SetBackground(true);
        for (int i = 0; i < 10 && TickWaits(rule, false); ++i) co_await Wait(kTick);
        if (!fingerswitch) break;
        // 4. The release: the finger lifts and goes.
        if (finger) Tween::Scale(finger, 1, 1).SetBackground(true).OnComplete([this] { ShowFinger(false); });
        for (int i = 0; i < 20 && TickWaits(rule, true); ++i) co_await Wait(kTick);
        // Outside the endless games the hold-box hint has nothing to point at.
        if (rule == TickRule::Endless && !InEndlessGame()) {
            fingerswitch = false;
            ShowFinger(false);
            SetActive(arrows, false);
            hint_ = Hint::None;
            co_return;
        }
    } while (fingerswitch);
}

// ---- the tutorial's guided drag -----------------------------------------------------------------

void FingerControl::FingerGuidance0() {
    StopAllSequences();
    StopTweens();
    if (finger) finger->transform().SetPosition(initial);
    fingerswitch = true;
    hint_ = Hint::Step;
    ShowFinger(true);
    StartHint(FingerLoop(initial, target, TickRule::Guided));
}

// ---- the hold-box hint --------------------------------------------------------------------------

bool FingerControl::HoldBoxFull() const { return box && box->transform().childCount() > 0; }

void FingerControl::FingerMove(const GameObject* piece) {
    if (Prefs::GetInt("Guidance") != 3 || !piece) return;
    const engine::Transform* slot = piece->transform().parent();
    const Vector3 slotAt = slot ? slot->position() : piece->transform().position();
    const Vector3 boxAt = box ? box->transform().position() : slotAt;
    // The finger's tip is its position: it presses just under the piece and lets go over the box.
    origin = slotAt + Vector3{0.2f, 0.5f, 0};
    destination = boxAt + Vector3{0.2f, 1.1f, 0};
    StopAllSequences();
    StopTweens();
    fingerswitch = true;
    hint_ = Hint::HoldBox;
    StartHint(FingerLoop(origin, destination, TickRule::Endless));
    StartHint(ArrowsBob());
}

Sequence FingerControl::ArrowsBob() {
    if (!arrows) co_return;
    arrows->transform().SetPosition(arrowsorigin);
    SetActive(arrows, true);
    while (true) {
        Tween::MoveY(arrows, arrowdestination.y, kPulseTime).SetBackground(true);
        for (int i = 0; i < 5 && !HoldBoxFull(); ++i) co_await Wait(kTick);
        Tween::MoveY(arrows, arrowsorigin.y, kPulseTime).SetBackground(true);
        for (int i = 0; i < 5 && !HoldBoxFull(); ++i) co_await Wait(kTick);
        if (HoldBoxFull() || !InEndlessGame()) {
            Tween::Kill(arrows);
            SetActive(arrows, false);
            if (hint_ == Hint::HoldBox && !fingerswitch) hint_ = Hint::None;
            co_return;
        }
    }
}

// ---- the rotation hint --------------------------------------------------------------------------

void FingerControl::RotationGuide(const GameObject* piece) {
    if (!piece) return;
    // Without a coin the switch cannot be turned on, and a hint that locks the pieces until it is
    // would leave the player with nothing to do: the hint waits for a coin.
    if (!UIManager::SwitchOn() && Prefs::GetInt("Coin") <= 0) {
        engine::Log::Info("FingerControl: no coin to turn the stuck piece with; the rotation hint waits");
        Prefs::SetInt("RotateRulling", 0);
        return;
    }
    StopAllSequences();
    StopTweens();
    fingerswitch = false;
    SetActive(arrows, false);
    hint_ = Hint::Rotation;
    rotationPiece_ = piece->id();
    StartHint(RotationGuide2(rotationPiece_));
}

GameObject* FingerControl::PieceById(std::uint64_t id) const {
    engine::World* world = gameObject().world();
    return world && id != 0 && world->IsAlive(id) ? world->FindById(id) : nullptr;
}

Sequence FingerControl::Pulse(GameObject* pointer) {
    if (pointer) Tween::Scale(pointer, kPulseScale, kPulseTime).SetBackground(true);
    co_await Wait(kPulseTime);
    if (pointer) Tween::Scale(pointer, 1, kPulseTime).SetBackground(true);
    co_await Wait(kPulseTime);
}

Sequence FingerControl::RotationGuide2(std::uint64_t pieceId) {
    if (Setting::Instance) Setting::Instance->topswitch = false;
    if (BlockControl::Instance) BlockControl::Instance->barswitch = false;
    if (UIManager::Instance) UIManager::Instance->swtich = true;
    while (Prefs::GetInt("RotateRull") == 0) {
        GameObject* piece = PieceById(pieceId);
        if (!piece) break;  // the piece left play (a new game): nothing to point at
        if (UIManager::SwitchOn()) {
            // The piece can only be tapped to turn.
            Prefs::SetInt("UnMove", 1);
            Prefs::SetInt("UnClick", 0);
            ShowRotationSwitchPointer(false);
            if (finger && !finger->activeSelf()) {
                finger->transform().SetPosition(piece->transform().position() + Vector3{0, -kBelowPiece, 0});
                SetScale(finger, 1);
                ShowFinger(true);
            }
            while (Prefs::GetInt("RotateRull") == 0 && UIManager::SwitchOn() && PieceById(pieceId))
                co_await Pulse(finger);
            if (Prefs::GetInt("RotateRull") == 0 && !UIManager::SwitchOn()) ShowFinger(false);
        } else {
            // The switch first: pieces cannot be tapped until it is on.
            Prefs::SetInt("UnClick", 1);
            Prefs::SetInt("UnMove", 0);
            ShowFinger(false);
            ShowRotationSwitchPointer(true);
            while (!UIManager::SwitchOn() && PieceById(pieceId)) co_await Pulse(coinFinger);
            if (finger) finger->transform().SetPosition(piece->transform().position() + Vector3{0, -kBelowPiece, 0});
        }
    }
    ShowFinger(false);
    ShowRotationSwitchPointer(false);
    if (Prefs::GetInt("RotateRull") == 0) {
        // Stopped without a fit: the pieces are free again and the hint may come back later.
        Prefs::SetInt("UnMove", 0);
        Prefs::SetInt("UnClick", 0);
        Prefs::SetInt("RotateRulling", 0);
        if (Setting::Instance) Setting::Instance->topswitch = true;
    }
    hint_ = Hint::None;
    rotationPiece_ = 0;
}

void FingerControl::ShowRotationSwitchPointer(bool shown) {
    if (coinFinger) {
        SetScale(coinFinger, shown ? 1.0f : 0.0f);
        SetActive(coinFinger, shown);
        if (auto* image = coinFinger->GetComponent<engine::Image>()) image->enabled = true;
        if (!shown) Tween::Kill(coinFinger);
    }
    if (fingerShade) {
        SetScale(fingerShade, shown ? 1.0f : 0.0f);
        SetActive(fingerShade, shown);
    }
}

void FingerControl::BreakIn() {
    if (BlockControl::Instance) BlockControl::Instance->rull = false;
    if (coinFinger)
        if (auto* image = coinFinger->GetComponent<engine::Image>()) image->enabled = false;
    SetScale(fingerShade, 0);
}

// ---- standing down ------------------------------------------------------------------------------

void FingerControl::FingerDisappear() {
    fingerswitch = false;
    StopAllSequences();
    StopTweens();
    ShowFinger(false);
    SetActive(arrows, false);
    if (hint_ == Hint::Rotation) {
        ShowRotationSwitchPointer(false);
        rotationPiece_ = 0;
    }
    hint_ = Hint::None;
}

void FingerControl::PiecePicked() {
    if (hint_ == Hint::Rotation) {
        ShowFinger(false);
        return;
    }
    FingerDisappear();
}

void FingerControl::PieceBack() {
    if (hint_ == Hint::Rotation && UIManager::SwitchOn()) ShowFinger(true);
}

void FingerControl::StopTweens() {
    if (finger) Tween::Kill(finger);
    if (arrows) Tween::Kill(arrows);
}

void FingerControl::HideArrows() { SetActive(arrows, false); }

void FingerControl::ShowHintText(const std::string& text) {
    if (!hintCard) return;
    if (text.empty()) {
        Tween::Kill(hintCard);
        hintCard->SetActive(false);
        return;
    }
    if (!hintCard->activeSelf()) {
        hintCard->transform().SetLocalScale({0.6f, 0.6f, 1});
        hintCard->SetActive(true);
        Tween::Scale(hintCard, engine::Vector3{1, 1, 1}, 0.3f).SetEase(engine::Ease::OutBack);
    }
    if (auto* label = hintCard->GetComponentInChildren<engine::Text>()) label->text = text;
}

void FingerControl::HideCoinFinger() {
    if (coinFinger)
        if (auto* image = coinFinger->GetComponent<engine::Image>()) image->enabled = false;
}
