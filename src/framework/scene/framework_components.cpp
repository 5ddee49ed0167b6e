/*
 * Enters ScrollRectEx, the one component listed here, in the engine's component registry.
 */
#include "framework/scene/framework_components.h"

#include "framework/scene/scroll_rect_ex.h"
#include "platform/component_registry.h"

namespace nuvel {

void RegisterFrameworkComponents() { engine::ComponentRegistry::Register<ScrollRectEx>(); }

}  // namespace nuvel
