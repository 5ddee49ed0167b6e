#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

// Mediators by name and observer lists by notification name. Lives for the whole process.
// The maps are guarded by one lock, which is never held while a receiver runs, so a receiver may
// register, remove and send at will (its sends are dispatched at once, depth first).
class View : public IView {
public:
    static constexpr const char* Singleton_MSG = "View Singleton already constructed!";

    // Throws SingletonError when a View exists; the existing one stays in place.
    View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The existing View, or the one factory makes (called once, when there is none).
    static View& getInstance(const std::function<std::unique_ptr<View>()>& factory);
    // The View if one was made, else null; never makes one.
    static View* Existing() { return instance_; }

    virtual void InitializeView() {}
    // Appends; the same observer may be registered more than once.
    void RegisterObserver(const std::string& notificationName, std::shared_ptr<IObserver> observer) override;
    // Calls the observers of the name in registration order, on a copy of the list taken at the start.
    void NotifyObservers(const INotification& notification) override;
    // Removes the first observer of the name whose context matches; an emptied list removes the name.
    void RemoveObserver(const std::string& notificationName, const void* notifyContext) override;
    // A name already in use: the new mediator is ignored (no observers, no OnRegister).
    void RegisterMediator(IMediator* mediator) override;
    IMediator* RetrieveMediator(const std::string& mediatorName) override;
    IMediator* RemoveMediator(const std::string& mediatorName) override;
    bool HasMediator(const std::string& mediatorName) override;

    // Drops a dying mediator's entry (if the name still maps to it) and every observer it owns, without
    // calling it. For Mediator's destructor.
    void ForgetMediator(const IMediator* mediator);
    // The notification names with at least one observer.
    std::vector<std::string> ObservedNames();

private:
    static inline View* instance_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, IMediator*> mediatorMap_;
    std::map<std::string, std::vector<std::shared_ptr<IObserver>>> observerMap_;
};

}  // namespace nuvel::bus
