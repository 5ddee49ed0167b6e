#pragma once
// One primary pointer (mouse or first touch) and the keys of a hardware keyboard. Screen positions are
// pixels of the game screen with the origin at the bottom-left. The host feeds events; the game reads.
#include <string>
#include <string_view>

#include "platform/context.h"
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

class Input {
public:
    static bool GetMouseButtonDown(int button) { return button == 0 && S().down; }
    static bool GetMouseButton(int button) { return button == 0 && S().held; }
    static bool GetMouseButtonUp(int button) { return button == 0 && S().up; }
    static Vector3 mousePosition() { return {S().position.x, S().position.y, 0}; }
    static int touchCount() { return S().held || S().up || S().down ? 1 : 0; }
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool multiTouchEnabled() { return S().multiTouch; }
    static void SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }
    // Text typed this frame (for input fields).
    static const std::string& inputString() { return S().text; }

    // Host side. NewFrame clears the one-frame flags before the frame's events are fed.
    static void NewFrame();
    static void PointerDown(Vector2 screen);
    static void PointerMove(Vector2 screen);
    static void PointerUp(Vector2 screen);
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    static void TypeText(std::string_view text);
private:
    static InputState& S() { return Context::Current().input; }
};

}  // namespace engine
