#pragma once
// What the script runner, the recorder and the bots need of a host: queue input for the next frame,
// run one frame, save a picture of it.
#include <string>

#include "platform/input.h"
#include "platform/math.h"

namespace brevora {

class Session;

struct InputEvent {
    enum class Kind { Down, Move, Up, Key, Text, Pause, Resume, FocusOn, FocusOff, Quit };
    InputEvent() = default;
    InputEvent(Kind k, engine::Vector2 at = {}) : kind(k), position(at) {}
    Kind kind = Kind::Move;
    engine::Vector2 position;  // game-screen pixels, origin bottom-left
    engine::KeyCode key = engine::KeyCode::None;
    std::string text;
};

class Host {
public:
    virtual ~Host() = default;
    virtual Session& session() = 0;
    // Applied at the start of the next frame, after the host's own events.
    virtual void QueueInput(const InputEvent& event) = 0;
    // One whole frame (input, game, drawing when there is a screen).
    virtual void RunFrame() = 0;
    virtual bool Screenshot(const std::string& file) = 0;
};

// Applies one event to the engine's input state or to the session.
void ApplyInput(Session& session, const InputEvent& event);
const char* InputKindName(InputEvent::Kind kind);
bool InputKindFromName(const std::string& name, InputEvent::Kind& kind);

}  // namespace brevora
