/*
 * Forwards both forms of sending to the one Facade, which the first send creates if there is none
 * yet.
 */
#include "framework/bus/notifier.h"

namespace nuvel::bus {

void Notifier::SendNotification(const std::string& notificationName, std::any body, const std::string& type) {
    Facade::getInstance().SendNotification(notificationName, std::move(body), type);
}

void Notifier::SendNotification(const std::string& notificationName, std::vector<std::any> param) {
    Facade::getInstance().SendNotification(notificationName, std::move(param));
}

}  // namespace nuvel::bus
