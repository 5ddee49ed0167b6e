// The rotate switch: the button, its animation both ways, the hint, and the icons over the tray.
#include "board/ui_manager.h"

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/builder.h"
#include "board/seams.h"
#include "modes/finger_control.h"
#include "platform/effects.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

using engine::GameObject;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

// A part that is not found costs a warning and gives null, and the callers carry on without it.
GameObject* Find(const std::string& path, const char* what) {
    engine::World* world = engine::World::Current();
    GameObject* object = world && !path.empty() ? world->Find(path) : nullptr;
    if (!object) engine::Log::Warning(std::string("UIManager: no ") + what + " at '" + path + "'");
    return object;
}

engine::Transform* IconHolders() {
    Builder* builder = Builder::Instance;
    return builder && builder->rotaterbuilder ? &builder->rotaterbuilder->transform() : nullptr;
}

// Counts 0 without a Builder or its icon root, so the icon loops then do nothing.
int IconCount() {
    const engine::Transform* holders = IconHolders();
    return holders ? holders->childCount() : 0;
}

}  // namespace

void UIManager::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "rotatorpattern", rotatorpatternPath);
    engine::ReadField(values, "rototeText_m", rototeTextPath);
    engine::ReadField(values, "blockbuilder", blockbuilderPath);
    engine::ReadField(values, "switchbutton", switchbuttonPath);
}

void UIManager::Awake() {
    Instance = this;
    swtich = true;
    if (GameObject* pattern = Find(rotatorpatternPath, "switch image")) rotatorpattern = pattern->GetComponent<engine::Image>();
    if (GameObject* hint = Find(rototeTextPath, "switch hint")) rototeText_m = hint->GetComponent<engine::CanvasGroup>();
    blockbuilder = Find(blockbuilderPath, "tray");
    if (GameObject* object = Find(switchbuttonPath, "switch button")) {
        if (auto* button = object->GetComponent<engine::Button>()) {
            button->onClick.AddListener([this] { RotatorSwitch(); });
        } else {
            engine::Log::Warning("UIManager: '" + switchbuttonPath + "' is no button; the switch cannot be pressed");
        }
    }
}

void UIManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void UIManager::Update() {
    if (!rotatorswitch) return;
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.05 s
    // turns each icon by -1 degree.
    const float turn = kIconSpin * engine::Time::deltaTime();
    for (int i = 0; i < IconCount(); ++i) {
        if (GameObject* icon = Icon(i)) {
            engine::Vector3 angles = icon->transform().localEulerAngles();
            angles.z += turn;
            icon->transform().SetLocalEulerAngles(angles);
        }
    }
}

// ---- The switch ---------------------------------------------------------------------------------

void UIManager::RotatorSwitch() { StartSequence(RotatorSwitch2()); }

Sequence UIManager::RotatorSwitch2() {
    BlockControl* control = BlockControl::Instance;
    // 1. No coins to spend, the bomb's count-down, or the last press still animating.
    if (Prefs::GetInt("Coin") == 0 || (control && control->barswitch) || !swtich) co_return;
    // 2.
    if (FingerControl* finger = FingerControl::Instance) finger->BreakIn();
    // Taken before the first wait, so a press during the animation ends at the test above. Each
    // branch gives it back after its TurnPattern.
    swtich = false;
    AudioManager::PlaySFX("block_tap");
    // Flipped before the animation, so SwitchOn already answers with the new state while the image
    // still turns.
    rotatorswitch = !rotatorswitch;
    if (rotatorswitch) {
        // 3.
        RotateTextShowMode(true);
        ShowTurnableIcons();
        co_await TurnPattern(kUseState);
        swtich = true;
    } else {
        // 4. No pick while the pieces turn back.
        RotateTextShowMode(false);
        // Cleared before Restore starts and set again only after the image has turned, about 0.4 s
        // later.
        if (control) control->isuse = false;
        // Starts a sequence on BlockControl and does not wait for it, so the pieces turn back
        // while the image turns.
        Restore();
        HideIcons();
        co_await TurnPattern(kUnUseState);
        if (control) control->isuse = true;
        swtich = true;
    }
}

// The sprite name comes by value, so the coroutine keeps its own copy across the waits. Both waits
// run even without an image, so the switch stays locked equally long.
Sequence UIManager::TurnPattern(std::string sprite) {
    GameObject* pattern = rotatorpattern ? &rotatorpattern->gameObject() : nullptr;
    Tween half;
    if (pattern)
        half = Tween::RotateLocal(pattern, {0, 0, -180}, 0.2f, engine::RotateMode::FastBeyond360).SetEase(engine::Ease::Linear);
    co_await Wait(0.2f);
    // Land the first half exactly, so the second starts from -180 and not a frame short of it.
    half.Kill(true);
    Tween whole;
    if (pattern)
        whole = Tween::RotateLocal(pattern, {0, 0, -360}, 0.2f, engine::RotateMode::FastBeyond360).SetEase(engine::Ease::Linear);
    co_await Wait(0.2f);
    whole.Kill(true);
    // -360 and 0 look the same, but the next press must start from 0 for its first half to end at
    // -180.
    if (pattern) pattern->transform().SetLocalEulerAngles({0, 0, 0});
    if (rotatorpattern) rotatorpattern->SetSprite(sprite);
}

void UIManager::Restore() {
    if (BlockControl* control = BlockControl::Instance) control->StartSequence(control->Restore());
}

// Clearing the flag also stops the spin in Update. When the switch is already off, the sprite and
// the hint are left alone.
void UIManager::RestorePattern() {
    if (!rotatorswitch) return;
    rotatorswitch = false;
    // The older spelling of the off-sprite; the resources resolve it to the same picture.
    if (rotatorpattern) rotatorpattern->SetSprite("UI/Game/UnuseState");
    RotateTextShowMode(false);
}

// Clears two of the three conditions that make RotatorSwitch2 refuse a press; having no coins
// still refuses it.
void UIManager::ResetSwitch() {
    if (BlockControl* control = BlockControl::Instance) control->barswitch = false;
    swtich = true;
}

void UIManager::RotateTextShowMode(bool show) {
    if (rototeText_m) Tween::Fade(rototeText_m, show ? 1.0f : 0.0f, 0.3f);
}

// ---- The icons ----------------------------------------------------------------------------------

GameObject* UIManager::Icon(int index) {
    // Null for an index out of range and for a holder without children, so callers test the result
    // before using it.
    engine::Transform* holders = IconHolders();
    if (!holders || index < 0 || index >= holders->childCount()) return nullptr;
    engine::Transform* holder = holders->GetChild(index);
    return holder->childCount() > 0 ? &holder->GetChild(0)->gameObject() : nullptr;
}

GameObject* UIManager::ServedPiece(int index) const {
    engine::Transform* holders = IconHolders();
    Builder* builder = Builder::Instance;
    if (!holders || !builder || index < 0 || index >= holders->childCount()) return nullptr;
    GameObject* resting = nullptr;
    // The hold box is known by its index, the tray slots by name. The slots may therefore stand in
    // any order under the tray root, but the box's icon must be child 3.
    if (index == kBoxIcon) {
        resting = builder->box;
    } else if (blockbuilder) {
        // Holders are named like the slot they serve.
        engine::Transform* slot = blockbuilder->transform().Find(holders->GetChild(index)->gameObject().name());
        resting = slot ? &slot->gameObject() : nullptr;
    }
    // An empty slot or box gives null, which ShowTurnableIcons takes as nothing to turn.
    if (!resting || resting->transform().childCount() == 0) return nullptr;
    return &resting->transform().GetChild(0)->gameObject();
}

void UIManager::ShowTurnableIcons() {
    BlockControl* control = BlockControl::Instance;
    for (int i = 0; i < IconCount(); ++i) {
        GameObject* icon = Icon(i);
        if (!icon) continue;
        GameObject* piece = ServedPiece(i);
        // Sets both ways, so an icon left on from an earlier piece goes off here. Without a
        // BlockControl every icon is hidden.
        icon->SetActive(piece && control && control->IsRotate(piece));
    }
}

void UIManager::ResetDetection() {
    if (rotatorswitch) ShowTurnableIcons();
}

void UIManager::HideIcons() {
    for (int i = 0; i < IconCount(); ++i)
        if (GameObject* icon = Icon(i)) icon->SetActive(false);
}

// rotatorswitch stays true while the icons are hidden, and CloseToOpen relies on that to know they
// should return.
void UIManager::TemporaryClose() {
    if (rotatorswitch) HideIcons();
}

// Only the icons of pieces that may turn come back: an icon over an empty slot would promise a turn
// that a tap cannot give.
void UIManager::CloseToOpen() {
    if (rotatorswitch) ShowTurnableIcons();
}
