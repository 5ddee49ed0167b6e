/*
 * Runs a stored callback for each notification, unless the lifetime it was given has ended.
 */
#include "framework/bus/observer.h"

namespace nuvel::bus {

Observer::Observer(NotifyMethod notifyMethod, const void* notifyContext)
    : notifyMethod_(std::move(notifyMethod)), notifyContext_(notifyContext) {}

// The flag is needed because an empty weak_ptr also counts as expired, which would silence
// observers made without a lifetime.
Observer::Observer(NotifyMethod notifyMethod, const void* notifyContext, std::weak_ptr<const void> lifetime)
    : notifyMethod_(std::move(notifyMethod)), notifyContext_(notifyContext), lifetime_(std::move(lifetime)),
      guarded_(true) {}

void Observer::NotifyObserver(const INotification& notification) {
    if (guarded_ && lifetime_.expired()) return;
    if (notifyMethod_) notifyMethod_(notification);
}

}  // namespace nuvel::bus
