/*
 * Names a mediator and takes it off the View when it dies.
 */
#include "framework/bus/mediator.h"

#include "framework/bus/view.h"

namespace nuvel::bus {

Mediator::Mediator(std::string mediatorName, void* viewComponent)
    : mediatorName_(mediatorName.empty() ? std::string(NAME) : std::move(mediatorName)),
      viewComponent_(viewComponent) {}

Mediator::~Mediator() {
    // Expires the observers' guard first, so a dispatch working from its own copy of the list
    // skips this mediator.
    lifetime_.reset();
    if (View* view = View::Existing()) view->ForgetMediator(this);
}

void Mediator::SetMediatorName(std::string name) { mediatorName_ = name.empty() ? std::string(NAME) : std::move(name); }

}  // namespace nuvel::bus
