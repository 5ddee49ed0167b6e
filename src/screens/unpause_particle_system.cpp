/*
 * Looks up the object's particle system once in Awake and steps it in Update while time is
 * stopped; without one, Awake warns and Update does nothing.
 */
#include "screens/unpause_particle_system.h"

#include "platform/effects.h"
#include "platform/log.h"
#include "platform/time.h"

void UnpauseParticleSystem::Awake() {
    particle_ = gameObject().GetComponent<engine::ParticleSystem>();
    if (!particle_) engine::Log::Warning("UnpauseParticleSystem: no particle system on '" + gameObject().name() + "'");
}

void UnpauseParticleSystem::Update() {
    if (!particle_ || engine::Time::timeScale() != 0) return;
    particle_->Simulate(engine::Time::unscaledDeltaTime());
    particle_->Play();
}
