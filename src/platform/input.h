#pragma once
// One primary pointer (mouse or first touch) and the keys of a hardware keyboard. Screen positions are
// pixels of the game screen with the origin at the bottom-left. The host feeds events; the game reads.
#include <string>
#include <string_view>

#include "platform/math.h"

namespace engine {

enum class KeyCode {
    None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape, Space, Return, Backspace, Tab, Left, Right, Up, Down
};

// "R", "1", "Escape" ... -> KeyCode (None when unknown).
KeyCode KeyFromName(std::string_view name);
std::string KeyName(KeyCode key);

struct InputState {
    bool down = false, held = false, up = false;
    Vector2 position;
    bool keysDown[64] = {};
    bool keysHeld[64] = {};
    bool multiTouch = true;
    std::string text;
};

class Input {
public:
    static bool GetMouseButtonDown(int button) { return button == 0 && state_.down; }
    static bool GetMouseButton(int button) { return button == 0 && state_.held; }
    static bool GetMouseButtonUp(int button) { return button == 0 && state_.up; }
    static Vector3 mousePosition() { return {state_.position.x, state_.position.y, 0}; }
    static int touchCount() { return state_.held || state_.up || state_.down ? 1 : 0; }
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool multiTouchEnabled() { return state_.multiTouch; }
    static void SetMultiTouchEnabled(bool enabled) { state_.multiTouch = enabled; }
    // Text typed this frame (for input fields).
    static const std::string& inputString() { return state_.text; }

    // Host side. NewFrame clears the one-frame flags before the frame's events are fed.
    static void NewFrame();
    static void PointerDown(Vector2 screen);
    static void PointerMove(Vector2 screen);
    static void PointerUp(Vector2 screen);
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    static void TypeText(std::string_view text);
    static void Reset() { state_ = InputState{}; }

private:
    static inline InputState state_{};
};

}  // namespace engine
