#pragma once
// Plays an animation clip at real-time speed, so it runs on while the game's time scale is changed or 0
// (a paused game's pop-ups still animate).
#include <functional>
#include <optional>
#include <string>

#include "platform/effects.h"
#include "platform/sequence.h"

namespace nuvel {

// What happens when an ignore-time-scale playback reaches the end of its clip.
enum class WrapMode {
    Default,       // logs that no mode was chosen and ends
    Once,          // ends
    Clamp,         // ends
    Loop,          // starts over
    PingPong,      // runs back the other way
    ClampForever,  // holds the last pose and never ends
};

class AnimationPlayIgnoreTimeScale {
public:
    static constexpr const char* kDefaultModeWarning =
        "A Default Anim Finished. Animation should be played with wrap mode specified.";

    // A sequence for the caller to start on one of its components. With ignoreTimeScale the clip is
    // posed from real time every frame and onComplete runs one frame after it ends; without, the clip
    // plays on the engine's game clock and onComplete is never called (a warning says so when one is
    // given). The engine's clips only know looping or not; wrapMode, when given, chooses any mode
    // (otherwise a looping clip loops and any other plays once). The animation's object must outlive
    // the sequence or be destroyed with the caller; if it goes first the sequence ends quietly.
    static engine::Sequence Play(engine::Animation* animation, std::string clipName, bool ignoreTimeScale,
                                 std::function<void()> onComplete = {},
                                 std::optional<WrapMode> wrapMode = std::nullopt);
};

}  // namespace nuvel
