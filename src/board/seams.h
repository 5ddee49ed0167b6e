#pragma once
// Narrow stand-ins for components that come later. Each call stays at its place in the board's
// sequences; the stand-in does nothing (or the least that keeps play honest) until the real component
// replaces it. One struct per later component, named as that component and its operations.
#include <string>
#include <vector>

#include "screens/audio_manager.h"
#include "screens/setting.h"

namespace engine {
class GameObject;
}  // namespace engine

// ---- Board input side ------------------------------------------------------------------------------

// The tutorial pointer.
struct FingerControl {
    // Will be the pointer's one instance; none until it exists.
    static inline FingerControl* Instance = nullptr;
    // Will stop every hint: the pointer and the hold box's arrow hidden.
    void FingerDisappear() {}
    // Will stand the pointer down when the player presses the rotate switch.
    static void BreakIn() {}
    // Will hide the pointer while a piece is held.
    static void Hide() {}
    // Will show the pointer again after a piece went back.
    static void Show() {}
    // Will stop the pointer's running tweens.
    static void StopTweens() {}
    // Will restart the pointer's current tutorial step (steps 0 to 2).
    static void RestartStep() {}
    // Will point at dragging the piece into the hold box.
    static void FingerMove(const engine::GameObject* /*piece*/) {}
    // Will start the rotation guide on a stuck piece that a turn would free.
    static void RotationGuide(const engine::GameObject* /*piece*/) {}
    // Will hide the tutorial's arrows (leaving for the start screen).
    static void HideArrows() {}
    // Will turn off the image of the tutorial's coin finger (a challenge starts before the coin hint
    // was used).
    static void HideCoinFinger() {}
};

// The scripted tutorial's placement follow-up.
struct Tutorial {
    // Will stop the skip-tutorial button from taking touches while a tutorial piece is laid.
    static void SkipButtonOff() {}
    // Will advance the tutorial step, clear the board and run the next staged step.
    static void AfterPlacement() {}
};

// The screen controller (Setting) and the sounds (AudioManager) live in screens/.

// ---- Board dealing and scoring side ----------------------------------------------------------------

