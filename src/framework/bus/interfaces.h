#pragma once
// The notification bus: named notifications carried from any sender to the mediators interested in them
// and to the commands mapped to them, synchronously and on the sending thread.
//
// Ownership: the bus never owns what is registered with it. A mediator or proxy stays alive while it is
// registered, which holds for both kinds in the game: process-wide singletons (never removed) and the
// mediator a scene component owns (removed by the component before it goes). A mediator that dies while
// still registered takes itself off the bus on the way out (see Mediator), and an observer of a dead
// mediator is skipped by a dispatch already under way.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nuvel::bus {

// Constructing a second Facade, Model, View or Controller; the message is that class's Singleton_MSG.
class SingletonError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class INotification {
public:
    virtual ~INotification() = default;
    virtual std::string ToString() const = 0;
    virtual const std::string& Name() const = 0;
    virtual const std::any& Body() const = 0;  // empty = no body
    virtual void SetBody(std::any body) = 0;
    virtual const std::string& Type() const = 0;  // empty = no type
    virtual void SetType(std::string type) = 0;
    // Present only on a notification made with the parameter-list constructor.
    virtual const std::optional<std::vector<std::any>>& Param() const = 0;
    virtual void SetParam(std::optional<std::vector<std::any>> param) = 0;
};

class INotifier {
public:
    virtual ~INotifier() = default;
    virtual void SendNotification(const std::string& notificationName, std::any body = {}, const std::string& type = {}) = 0;
    virtual void SendNotification(const std::string& notificationName, std::vector<std::any> param) = 0;
};

using NotifyMethod = std::function<void(const INotification&)>;

class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void SetNotifyMethod(NotifyMethod notifyMethod) = 0;
    virtual void SetNotifyContext(const void* notifyContext) = 0;
    virtual void NotifyObserver(const INotification& notification) = 0;
    virtual bool CompareNotifyContext(const void* object) const = 0;
};

// What a scene component implements to hear notifications through its own mediator.
class INotificationHandler {
public:
    virtual ~INotificationHandler() = default;
    virtual std::vector<std::string> ListNotificationInterests() = 0;
    virtual void HandleNotification(const INotification& notification) = 0;
};

class IMediator : public virtual INotifier {
public:
    virtual const std::string& MediatorName() const = 0;
    virtual void* ViewComponent() const = 0;
    virtual void SetViewComponent(void* viewComponent) = 0;
    virtual std::vector<std::string> ListNotificationInterests() = 0;
    virtual void HandleNotification(const INotification& notification) = 0;
    virtual void OnRegister() = 0;
    virtual void OnRemove() = 0;
    // Expires when the mediator dies; a dispatch under way skips observers of a dead mediator. A mediator
    // that gives none is trusted to outlive every dispatch that reaches it.
    virtual std::weak_ptr<const void> Lifetime() const { return {}; }
};

class IProxy : public virtual INotifier {
public:
    virtual const std::string& ProxyName() const = 0;
    virtual const std::any& Data() const = 0;
    virtual void SetData(std::any data) = 0;
    virtual void OnRegister() = 0;
    virtual void OnRemove() = 0;
};

class ICommand : public virtual INotifier {
public:
    virtual void Execute(const INotification& notification) = 0;
};

// A command is registered as a factory and made afresh for every notification.
using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

template <class T> CommandFactory MakeCommand() {
    return [] { return std::unique_ptr<ICommand>(std::make_unique<T>()); };
}

class IModel {
public:
    virtual ~IModel() = default;
    virtual void RegisterProxy(IProxy* proxy) = 0;
    virtual IProxy* RetrieveProxy(const std::string& proxyName) = 0;
    virtual IProxy* RemoveProxy(const std::string& proxyName) = 0;
    virtual bool HasProxy(const std::string& proxyName) = 0;
};

class IView {
public:
    virtual ~IView() = default;
    virtual void RegisterObserver(const std::string& notificationName, std::shared_ptr<IObserver> observer) = 0;
    virtual void RemoveObserver(const std::string& notificationName, const void* notifyContext) = 0;
    virtual void NotifyObservers(const INotification& notification) = 0;
    virtual void RegisterMediator(IMediator* mediator) = 0;
    virtual IMediator* RetrieveMediator(const std::string& mediatorName) = 0;
    virtual IMediator* RemoveMediator(const std::string& mediatorName) = 0;
    virtual bool HasMediator(const std::string& mediatorName) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& notificationName, CommandFactory factory) = 0;
    virtual void ExecuteCommand(const INotification& notification) = 0;
    virtual void RemoveCommand(const std::string& notificationName) = 0;
    virtual bool HasCommand(const std::string& notificationName) = 0;
};

class IFacade : public virtual INotifier {
public:
    virtual void RegisterProxy(IProxy* proxy) = 0;
    virtual IProxy* RetrieveProxy(const std::string& proxyName) = 0;
    virtual IProxy* RemoveProxy(const std::string& proxyName) = 0;
    virtual bool HasProxy(const std::string& proxyName) = 0;
    virtual void RegisterCommand(const std::string& notificationName, CommandFactory factory) = 0;
    virtual void RemoveCommand(const std::string& notificationName) = 0;
    virtual bool HasCommand(const std::string& notificationName) = 0;
    virtual void RegisterMediator(IMediator* mediator) = 0;
    virtual IMediator* RetrieveMediator(const std::string& mediatorName) = 0;
    virtual IMediator* RemoveMediator(const std::string& mediatorName) = 0;
    virtual bool HasMediator(const std::string& mediatorName) = 0;
    virtual void NotifyObservers(const INotification& notification) = 0;
};

}  // namespace nuvel::bus
