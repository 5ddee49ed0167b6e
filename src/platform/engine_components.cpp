#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/rect_transform.h"

namespace engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<BoxCollider>();
}

}  // namespace engine
