/*
 * Makes the message, dialog and rate-us pop-up views known to the component registry, one call for
 * each view type.
 */
#include "framework/util/util_components.h"

#include "framework/util/native_popups.h"
#include "platform/component_registry.h"

namespace nuvel {

void RegisterUtilComponents() {
    engine::ComponentRegistry::Register<PopupsMessageView>();
    engine::ComponentRegistry::Register<PopupsDialogView>();
    engine::ComponentRegistry::Register<PopupsRateUsView>();
}

}  // namespace nuvel
