/*
 * Records pointer, key and text events in the current context's input state, where the game reads
 * them during the frame. The host calls NewFrame first and then feeds the frame's events; in the
 * other order their one-frame flags would be wiped before being read. Key names and key states are
 * both indexed by the KeyCode value.
 */
#include "platform/input.h"

#include <array>

namespace engine {
namespace {

// Position equals the KeyCode value, so a change to the enum's order must be repeated here: "7"
// sits at 27 + 7 = 34, which is Alpha7.
constexpr std::array<std::string_view, 48> kNames = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Escape", "Space", "Return", "Backspace",
    "Tab", "Left", "Right", "Up", "Down", "", ""};

int Index(KeyCode key) { return static_cast<int>(key); }

}  // namespace

// Ignores case, so "escape" finds Escape. The search starts at 1 because None is already the
// answer when nothing matches.
KeyCode KeyFromName(std::string_view name) {
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        const auto& candidate = kNames[i];
        if (candidate.empty() || candidate.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c)
            same = std::tolower(static_cast<unsigned char>(name[c])) == std::tolower(static_cast<unsigned char>(candidate[c]));
        if (same) return static_cast<KeyCode>(i);
    }
    return KeyCode::None;
}

std::string KeyName(KeyCode key) { return std::string(kNames[static_cast<std::size_t>(Index(key))]); }

bool Input::GetKeyDown(KeyCode key) { return S().keysDown[Index(key)]; }
bool Input::GetKey(KeyCode key) { return S().keysHeld[Index(key)]; }

// Held keys, the held pointer and its position carry over until an event changes them.
void Input::NewFrame() {
    S().down = false;
    S().up = false;
    for (bool& k : S().keysDown) k = false;
    S().text.clear();
}

void Input::PointerDown(Vector2 screen) {
    S().position = screen;
    S().down = true;
    S().held = true;
}

void Input::PointerMove(Vector2 screen) { S().position = screen; }

void Input::PointerUp(Vector2 screen) {
    S().position = screen;
    // A press and release within one frame leave both down and up set with held false, so a quick
    // tap is not lost.
    S().up = true;
    S().held = false;
}

void Input::KeyDown(KeyCode key) {
    S().keysDown[Index(key)] = true;
    S().keysHeld[Index(key)] = true;
}

void Input::KeyUp(KeyCode key) { S().keysHeld[Index(key)] = false; }

void Input::TypeText(std::string_view text) { S().text += text; }

}  // namespace engine
