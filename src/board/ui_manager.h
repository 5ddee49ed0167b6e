#pragma once
// The rotate switch of the tool panel: its button and its turning image, the hint beside it, and the
// rotate icons over the tray slots and the hold box, which spin while the switch is on. Turning,
// charging and restoring the pieces belong to BlockControl (block_rotation.cpp).
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class CanvasGroup;
class Image;
}  // namespace engine

class UIManager : public engine::Behaviour<UIManager> {
public:
    static constexpr const char* kTypeName = "UIManager";
    static inline UIManager* Instance = nullptr;

    static constexpr const char* kUseState = "UI/Game/UseState";
    static constexpr const char* kUnUseState = "UI/Game/UnUseState";
    // Degrees per second about the view axis; negative is clockwise, the way a tap turns a piece.
    static constexpr float kIconSpin = -20.0f;
    // The child of rotaterbuilder that serves the hold box; children 0 to 2 serve the tray slots.
    static constexpr int kBoxIcon = 3;

    bool rotatorswitch = false;
    bool swtich = true;                          // no switch animation is running
    engine::Image* rotatorpattern = nullptr;     // the switch's turning image
    engine::CanvasGroup* rototeText_m = nullptr;  // the hint's see-through layer: opaque while on
    engine::GameObject* blockbuilder = nullptr;  // the tray root

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The switch button.
    void RotatorSwitch();
    engine::Sequence RotatorSwitch2();

    // Only while the switch is on: each icon shows when its slot (or the hold box) holds a piece that
    // may turn.
    void ResetDetection();
    // Puts every piece on hand back to its start orientation (BlockControl's Restore).
    void Restore();
    // Only while on: off at once, without the animation and without touching the pieces.
    void RestorePattern();
    // Only while on: hide the icons around a panel, and bring them back after it.
    void TemporaryClose();
    void CloseToOpen();
    // After a daily challenge restart: the bomb count-down flag cleared, the switch free to animate.
    void ResetSwitch();
    // Fades the hint in or out over 0.3 s.
    void RotateTextShowMode(bool show);

    // The switch image turns clockwise twice by half a turn, 0.2 s each, then stands upright
    // with the given sprite: 0.4 s in all.
    engine::Sequence TurnPattern(std::string sprite);
    void HideIcons();

    // Whether the switch exists and is on: the board asks this at every press and placement.
    static bool SwitchOn() { return Instance && Instance->rotatorswitch; }

private:
    // The icon (child 0) of rotaterbuilder's child index; null when the scene has none.
    static engine::GameObject* Icon(int index);
    // The piece resting in the slot or the hold box that the icon holder at index serves.
    engine::GameObject* ServedPiece(int index) const;
    // Each icon shown exactly when its piece may turn.
    void ShowTurnableIcons();

    std::string rotatorpatternPath;
    std::string rototeTextPath;
    std::string blockbuilderPath;
    std::string switchbuttonPath;
};
