#pragma once
// Frame time. The host advances it once per frame; tests advance it with a fixed step.
#include <cstdint>

namespace engine {

struct TimeState {
    double delta = 0;
    double unscaledDelta = 0;
    double time = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    std::uint64_t frame = 0;
};

class Time {
public:
    static float deltaTime() { return static_cast<float>(state_.delta); }
    static float unscaledDeltaTime() { return static_cast<float>(state_.unscaledDelta); }
    static float timeScale() { return state_.timeScale; }
    static void SetTimeScale(float scale) { state_.timeScale = scale < 0 ? 0 : scale; }
    static float time() { return static_cast<float>(state_.time); }
    static float unscaledTime() { return static_cast<float>(state_.unscaledTime); }
    static float realtimeSinceStartup() { return static_cast<float>(state_.unscaledTime); }
    static std::uint64_t frameCount() { return state_.frame; }

    // Full precision, for the scheduler and tweens.
    static double timeExact() { return state_.time; }
    static double unscaledTimeExact() { return state_.unscaledTime; }

    static void Advance(double unscaledDelta) {
        state_.unscaledDelta = unscaledDelta;
        state_.delta = unscaledDelta * state_.timeScale;
        state_.time += state_.delta;
        state_.unscaledTime += unscaledDelta;
        ++state_.frame;
    }
    static void Reset() { state_ = TimeState{}; }

private:
    static inline TimeState state_{};
};

}  // namespace engine
