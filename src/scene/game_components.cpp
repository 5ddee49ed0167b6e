#include "scene/game_components.h"

#include "board/board_components.h"
#include "framework/scene/framework_components.h"
#include "framework/scene/scene_base.h"
#include "framework/util/util_components.h"
#include "modes/finger_control.h"
#include "platform/component_registry.h"
#include "platform/effects.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "screens/screen_components.h"
#include "services/online/online_components.h"

namespace brevora {

void RegisterGameComponents() {
    RegisterBoardComponents();
    RegisterScreenComponents();
    engine::ComponentRegistry::Register<FingerControl>();
    nuvel::RegisterFrameworkComponents();
    nuvel::RegisterUtilComponents();
    Recommend::RegisterRecommendComponents();
    engine::ComponentRegistry::Register<nuvel::SceneBase>();
}

void InstallFrameSystems(engine::World& world) {
    // Made up front so that every run advances them in the same order: tweens, then effects, then bodies.
    world.System<engine::TweenSystem>();
    world.System<engine::EffectsSystem>();
    world.System<engine::PhysicsSystem>();
}

}  // namespace brevora
