/*
 * Registers both promotion components by type in one call, which belongs before the loading of
 * scenes that name them.
 */
#include "services/online/online_components.h"

#include "platform/component_registry.h"
#include "services/online/app_recommend.h"
#include "services/online/ui_recommend.h"

namespace Recommend {

void RegisterRecommendComponents() {
    engine::ComponentRegistry::Register<AppRecommend>();
    engine::ComponentRegistry::Register<UIRecommend>();
}

}  // namespace Recommend
