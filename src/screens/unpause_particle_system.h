#pragma once
// Keeps a particle effect moving while the game's time scale is 0 (a panel that pauses the game): every
// such frame the particle system on this object advances by the unscaled frame time and plays on.
#include "platform/object.h"

namespace engine {
class ParticleSystem;
}

class UnpauseParticleSystem : public engine::Behaviour<UnpauseParticleSystem> {
public:
    static constexpr const char* kTypeName = "UnpauseParticleSystem";

    void Awake() override;
    void Update() override;

private:
    engine::ParticleSystem* particle_ = nullptr;
};
