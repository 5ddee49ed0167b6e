/*
 * Announces a plug-in to the bus as it is constructed and resolves the manager it reports back to.
 */
#include "services/manager/sdk_base.h"

#include "framework/bus/facade.h"
#include "services/manager/sdk_manager.h"

namespace nuvel::sdk {

SDKBase::SDKBase() : bus::Mediator(kMediatorName, nullptr) { facade().RegisterMediator(this); }

SDKManager& SDKBase::Manager() const { return manager_ ? *manager_ : SDKManager::Instance(); }

}  // namespace nuvel::sdk
