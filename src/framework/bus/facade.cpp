/*
 * Hands each bus call to one of three parts: proxies go to the Model, commands to the Controller,
 * mediators and dispatch to the View. The constructor fetches all three, so the forwarding methods
 * use the pointers without a null check. Sending wraps the arguments in a Notification, and the
 * call returns once the receivers have run.
 */
#include "framework/bus/facade.h"


#include "framework/bus/controller.h"
#include "framework/bus/model.h"
#include "framework/bus/notification.h"
#include "framework/bus/view.h"

namespace nuvel::bus {

// Nothing reached from the constructor may call this again: re-entering the set-up of a
// function-local static is undefined behaviour.
Facade& Facade::getInstance() {
    // Never destroyed: mediators of static singletons may still leave the bus while the process ends.
    static Facade* const facade = [] {
        // A Facade constructed directly beforehand is taken over here, because constructing a
        // second would throw.
        if (instance_) return instance_;
        return new Facade();
    }();
    return *facade;
}

Facade::Facade() {
    if (instance_) throw SingletonError(Singleton_MSG);
    instance_ = this;
    // A virtual call made from a constructor stops at this class, so overrides in a derived class
    // do not run here.
    InitializeFacade();
}

void Facade::InitializeFacade() {
    InitializeModel();
    InitializeController();
    InitializeView();
}

void Facade::InitializeModel() {
    model_ = &Model::getInstance([] { return std::make_unique<Model>(); });
}

void Facade::InitializeController() {
    controller_ = &Controller::getInstance([] { return std::make_unique<Controller>(); });
}

void Facade::InitializeView() {
    view_ = &View::getInstance([] { return std::make_unique<View>(); });
}

void Facade::RegisterCommand(const std::string& notificationName, CommandFactory factory) {
    controller_->RegisterCommand(notificationName, std::move(factory));
}

void Facade::RemoveCommand(const std::string& notificationName) { controller_->RemoveCommand(notificationName); }

bool Facade::HasCommand(const std::string& notificationName) { return controller_->HasCommand(notificationName); }

void Facade::RegisterProxy(IProxy* proxy) { model_->RegisterProxy(proxy); }

IProxy* Facade::RetrieveProxy(const std::string& proxyName) { return model_->RetrieveProxy(proxyName); }

IProxy* Facade::RemoveProxy(const std::string& proxyName) { return model_->RemoveProxy(proxyName); }

bool Facade::HasProxy(const std::string& proxyName) { return model_->HasProxy(proxyName); }

void Facade::RegisterMediator(IMediator* mediator) { view_->RegisterMediator(mediator); }

IMediator* Facade::RetrieveMediator(const std::string& mediatorName) { return view_->RetrieveMediator(mediatorName); }

IMediator* Facade::RemoveMediator(const std::string& mediatorName) { return view_->RemoveMediator(mediatorName); }

bool Facade::HasMediator(const std::string& mediatorName) { return view_->HasMediator(mediatorName); }

void Facade::SendNotification(const std::string& notificationName, std::any body, const std::string& type) {
    // The temporary lives only until the dispatch returns, so a receiver copies whatever it wants
    // to keep.
    NotifyObservers(Notification(notificationName, std::move(body), type));
}

// A vector of std::any picks this overload, so it travels as Param and the body stays empty.
void Facade::SendNotification(const std::string& notificationName, std::vector<std::any> param) {
    NotifyObservers(Notification(notificationName, std::move(param)));
}

void Facade::NotifyObservers(const INotification& notification) { view_->NotifyObservers(notification); }

}  // namespace nuvel::bus
