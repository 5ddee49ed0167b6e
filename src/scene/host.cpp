/*
 * Names each kind of input event for recordings, reads those names back, and plays an event into
 * the running game. Pointer, key and text events go to the engine's static input state, while
 * pause, focus and quit go to the session.
 */
#include "scene/host.h"

#include <array>
#include <utility>

#include "scene/session.h"

namespace brevora {
namespace {

// Both lookups below search this one table, so a name that was written can be read back. A new
// kind needs a row here and a larger array size, or InputKindName would call it "move".
constexpr std::array<std::pair<InputEvent::Kind, const char*>, 10> kKindNames{{
    {InputEvent::Kind::Down, "down"},
    {InputEvent::Kind::Move, "move"},
    {InputEvent::Kind::Up, "up"},
    {InputEvent::Kind::Key, "key"},
    {InputEvent::Kind::Text, "text"},
    {InputEvent::Kind::Pause, "pause"},
    {InputEvent::Kind::Resume, "resume"},
    {InputEvent::Kind::FocusOn, "focus-on"},
    {InputEvent::Kind::FocusOff, "focus-off"},
    {InputEvent::Kind::Quit, "quit"},
}};

}  // namespace

const char* InputKindName(InputEvent::Kind kind) {
    for (auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "move";
}

// On an unknown name kind keeps its old value, so callers must look at the result first.
bool InputKindFromName(const std::string& name, InputEvent::Kind& kind) {
    for (auto& [k, n] : kKindNames)
        if (name == n) {
            kind = k;
            return true;
        }
    return false;
}

void ApplyInput(Session& session, const InputEvent& event) {
    using engine::Input;
    switch (event.kind) {
        case InputEvent::Kind::Down: Input::PointerDown(event.position); break;
        case InputEvent::Kind::Move: Input::PointerMove(event.position); break;
        case InputEvent::Kind::Up: Input::PointerUp(event.position); break;
        // Press and release are played together, so a key event can't express a key held over
        // several frames.
        case InputEvent::Kind::Key: Input::KeyDown(event.key); Input::KeyUp(event.key); break;
        case InputEvent::Kind::Text: Input::TypeText(event.text); break;
        case InputEvent::Kind::Pause: session.Pause(true); break;
        case InputEvent::Kind::Resume: session.Pause(false); break;
        case InputEvent::Kind::FocusOn: session.Focus(true); break;
        case InputEvent::Kind::FocusOff: session.Focus(false); break;
        case InputEvent::Kind::Quit: session.RequestQuit(); break;
    }
}

}  // namespace brevora
