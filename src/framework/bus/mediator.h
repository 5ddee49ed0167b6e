#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/bus/interfaces.h"
#include "framework/bus/notifier.h"

namespace nuvel::bus {

// A named receiver on the bus. Not copyable: the bus knows a mediator by its address.
class Mediator : public Notifier, public IMediator {
public:
    static constexpr const char* NAME = "Mediator";

    // An empty name is taken as no name: the mediator is called NAME.
    explicit Mediator(std::string mediatorName = NAME, void* viewComponent = nullptr);
    // Leaves the bus if still registered, so a forgotten removal never leaves the bus pointing at nothing.
    ~Mediator() override;
    Mediator(const Mediator&) = delete;
    Mediator& operator=(const Mediator&) = delete;

    const std::string& MediatorName() const override { return mediatorName_; }
    // Takes effect at the next registration; the singletons set it once before they register.
    void SetMediatorName(std::string name);
    void* ViewComponent() const override { return viewComponent_; }
    void SetViewComponent(void* viewComponent) override { viewComponent_ = viewComponent; }
    std::vector<std::string> ListNotificationInterests() override { return {}; }
    void HandleNotification(const INotification& /*notification*/) override {}
    void OnRegister() override {}
    void OnRemove() override {}
    std::weak_ptr<const void> Lifetime() const override { return lifetime_; }

    using Notifier::SendNotification;

private:
    std::string mediatorName_;
    void* viewComponent_;
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace nuvel::bus
