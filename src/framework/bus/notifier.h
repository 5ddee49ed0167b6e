#pragma once
#include <any>
#include <string>
#include <vector>

#include "framework/bus/facade.h"
#include "framework/bus/interfaces.h"

namespace nuvel::bus {

// Sends through the facade. The base of Mediator, Proxy, SimpleCommand and MacroCommand.
class Notifier : public virtual INotifier {
public:
    Facade& facade() const { return Facade::getInstance(); }
    void SendNotification(const std::string& notificationName, std::any body = {}, const std::string& type = {}) override;
    void SendNotification(const std::string& notificationName, std::vector<std::any> param) override;
};

}  // namespace nuvel::bus
