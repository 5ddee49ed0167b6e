/*
 * Hands both ad component types to the registry in one explicit call, without static initialisers.
 */
#include "screens/ad_components.h"

#include "platform/component_registry.h"
#include "screens/ad_overlay.h"
#include "screens/ar_manager.h"

void RegisterAdComponents() {
    engine::ComponentRegistry::Register<AdvertisementOverlay>();
    engine::ComponentRegistry::Register<ARManager>();
}
