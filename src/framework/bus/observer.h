#pragma once
#include <memory>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

// A callback and the object it belongs to; the context is compared by identity only.
class Observer : public IObserver {
public:
    Observer(NotifyMethod notifyMethod, const void* notifyContext);
    // Guarded by lifetime: once it expires the observer calls nothing.
    Observer(NotifyMethod notifyMethod, const void* notifyContext, std::weak_ptr<const void> lifetime);

    void SetNotifyMethod(NotifyMethod notifyMethod) override { notifyMethod_ = std::move(notifyMethod); }
    void SetNotifyContext(const void* notifyContext) override { notifyContext_ = notifyContext; }
    void NotifyObserver(const INotification& notification) override;
    bool CompareNotifyContext(const void* object) const override { return object == notifyContext_; }

private:
    NotifyMethod notifyMethod_;
    const void* notifyContext_;
    std::weak_ptr<const void> lifetime_;
    bool guarded_ = false;
};

}  // namespace nuvel::bus
