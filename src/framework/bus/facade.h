#pragma once
// The single entry point of the bus. Created on first use of getInstance, with its Model, Controller and
// View (in that order; the View comes into being inside the Controller's set-up), and never destroyed.
#include <any>
#include <string>
#include <vector>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

class Model;
class View;
class Controller;

class Facade : public IFacade {
public:
    static constexpr const char* Singleton_MSG = "Facade Singleton already constructed!";

    static Facade& getInstance();

    // Throws SingletonError when a Facade exists; the existing one stays in place.
    Facade();
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    virtual void InitializeFacade();
    virtual void InitializeController();
    virtual void InitializeModel();
    virtual void InitializeView();

    void RegisterCommand(const std::string& notificationName, CommandFactory factory) override;
    void RemoveCommand(const std::string& notificationName) override;
    bool HasCommand(const std::string& notificationName) override;

    void RegisterProxy(IProxy* proxy) override;
    IProxy* RetrieveProxy(const std::string& proxyName) override;
    IProxy* RemoveProxy(const std::string& proxyName) override;
    bool HasProxy(const std::string& proxyName) override;

    // Non-owning: the mediator must stay alive while registered. A mediator with a taken name is ignored.
    void RegisterMediator(IMediator* mediator) override;
    IMediator* RetrieveMediator(const std::string& mediatorName) override;
    IMediator* RemoveMediator(const std::string& mediatorName) override;
    bool HasMediator(const std::string& mediatorName) override;

    void SendNotification(const std::string& notificationName, std::any body = {}, const std::string& type = {}) override;
    void SendNotification(const std::string& notificationName, std::vector<std::any> param) override;
    void NotifyObservers(const INotification& notification) override;

    Model& model() const { return *model_; }
    View& view() const { return *view_; }
    Controller& controller() const { return *controller_; }

private:
    static inline Facade* instance_ = nullptr;
    Controller* controller_ = nullptr;
    Model* model_ = nullptr;
    View* view_ = nullptr;
};

}  // namespace nuvel::bus
