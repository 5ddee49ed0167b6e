#include "platform/input.h"

#include <array>

namespace engine {
namespace {

constexpr std::array<std::string_view, 48> kNames = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Escape", "Space", "Return", "Backspace",
    "Tab", "Left", "Right", "Up", "Down", "", ""};

int Index(KeyCode key) { return static_cast<int>(key); }

}  // namespace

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

bool Input::GetKeyDown(KeyCode key) { return state_.keysDown[Index(key)]; }
bool Input::GetKey(KeyCode key) { return state_.keysHeld[Index(key)]; }

void Input::NewFrame() {
    state_.down = false;
    state_.up = false;
    for (bool& k : state_.keysDown) k = false;
    state_.text.clear();
}

void Input::PointerDown(Vector2 screen) {
    state_.position = screen;
    state_.down = true;
    state_.held = true;
}

void Input::PointerMove(Vector2 screen) { state_.position = screen; }

void Input::PointerUp(Vector2 screen) {
    state_.position = screen;
    state_.up = true;
    state_.held = false;
}

void Input::KeyDown(KeyCode key) {
    state_.keysDown[Index(key)] = true;
    state_.keysHeld[Index(key)] = true;
}

void Input::KeyUp(KeyCode key) { state_.keysHeld[Index(key)] = false; }

void Input::TypeText(std::string_view text) { state_.text += text; }

}  // namespace engine
