/*
 * Registers the engine's component types with ComponentRegistry: RectTransform, Camera and
 * BoxCollider directly, the others through one function each for UI, rendering, effects and audio.
 */
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/effects.h"
#include "platform/rect_transform.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<BoxCollider>();
    RegisterUiComponents();
    RegisterRenderComponents();
    RegisterEffectComponents();
    RegisterAudioComponents();
}

}  // namespace engine
