/*
 * Hands seven component types to the registry one by one and leaves the ad components to
 * RegisterAdComponents, called last. A new screen component needs its own line here, and
 * registration has to come before loading anything that names the type.
 */
#include "screens/screen_components.h"

#include "modes/challenge_info.h"
#include "modes/time_tool.h"
#include "platform/component_registry.h"
#include "screens/ad_components.h"
#include "screens/audio_manager.h"
#include "screens/destroy_self.h"
#include "screens/feedback_note.h"
#include "screens/setting.h"
#include "screens/unpause_particle_system.h"

void RegisterScreenComponents() {
    engine::ComponentRegistry::Register<Setting>();
    engine::ComponentRegistry::Register<ChallengeInfo>();
    engine::ComponentRegistry::Register<TimeTool>();
    engine::ComponentRegistry::Register<AudioManager>();
    engine::ComponentRegistry::Register<DestroySelf>();
    engine::ComponentRegistry::Register<FeedbackNote>();
    engine::ComponentRegistry::Register<UnpauseParticleSystem>();
    RegisterAdComponents();
}
