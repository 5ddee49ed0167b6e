#pragma once
// Frame time of the current world. The host advances it once per frame; tests advance it with a
// fixed step.
#include <cstdint>

#include "platform/context.h"

namespace engine {

class Time {
public:
    static float deltaTime() { return static_cast<float>(S().delta); }
    static float unscaledDeltaTime() { return static_cast<float>(S().unscaledDelta); }
    static float timeScale() { return S().timeScale; }
    static void SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }
    static float time() { return static_cast<float>(S().time); }
    static float unscaledTime() { return static_cast<float>(S().unscaledTime); }
    static float realtimeSinceStartup() { return static_cast<float>(S().unscaledTime); }
    static std::uint64_t frameCount() { return S().frame; }

    // Full precision, for the scheduler and tweens.
    static double timeExact() { return S().time; }
    static double unscaledTimeExact() { return S().unscaledTime; }

    static void Advance(double unscaledDelta) {
        TimeState& state = S();
        state.unscaledDelta = unscaledDelta;
        state.delta = unscaledDelta * state.timeScale;
        state.time += state.delta;
        state.unscaledTime += unscaledDelta;
        ++state.frame;
    }

private:
    static TimeState& S() { return Context::Current().time; }
};

}  // namespace engine
