#pragma once
// The base of every service plug-in: a mediator named "SDK" that registers itself on creation. Every
// plug-in carries that name, so only the first one made in the process is on the bus; the bus ignores
// the others. No plug-in listens to notifications.
#include "framework/bus/mediator.h"
#include "services/manager/sdk_interfaces.h"

namespace nuvel::sdk {

class SDKManager;

class SDKBase : public bus::Mediator, public ILifeCycle {
public:
    static constexpr const char* kMediatorName = "SDK";

    SDKBase();

    void OnInit() override {}
    void OnPause() override {}
    void OnResume() override {}
    void OnDestroy() override {}
    void OnUpdate() override {}

    // The manager that installed this plug-in; the plug-in's own events and records go back through it.
    // A plug-in made outside a manager talks to the process-wide one.
    SDKManager& Manager() const;
    void SetManager(SDKManager* manager) { manager_ = manager; }

private:
    SDKManager* manager_ = nullptr;
};

}  // namespace nuvel::sdk
