/*
 * Turns a mediator's interests into observers filed by notification name, and dispatches each
 * notification to the observers under its name. One lock covers both maps and is released before a
 * mediator or observer is told anything. Removal comes in two forms: RemoveMediator asks the
 * mediator for its interests and notifies it, while ForgetMediator searches by address alone.
 */
#include "framework/bus/view.h"

#include <algorithm>

#include "framework/bus/observer.h"

namespace nuvel::bus {

View::View() {
    if (instance_) throw SingletonError(Singleton_MSG);
    instance_ = this;
    InitializeView();
}

View& View::getInstance(const std::function<std::unique_ptr<View>()>& factory) {
    // Lives for the whole process: ownership goes to instance_ (set by the constructor).
    if (!instance_) factory().release();
    return *instance_;
}

void View::RegisterObserver(const std::string& notificationName, std::shared_ptr<IObserver> observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    observerMap_[notificationName].push_back(std::move(observer));
}

void View::NotifyObservers(const INotification& notification) {
    std::vector<std::shared_ptr<IObserver>> snapshot;
    {
        std::lock_guard lock(mutex_);
        auto it = observerMap_.find(notification.Name());
        if (it == observerMap_.end()) return;
        // Copying the shared pointers keeps each observer alive through the loop, even if a
        // receiver removes it meanwhile.
        snapshot = it->second;
    }
    // Registrations and removals made by a receiver count from the next dispatch on.
    for (const auto& observer : snapshot) observer->NotifyObserver(notification);
}

void View::RemoveObserver(const std::string& notificationName, const void* notifyContext) {
    std::lock_guard lock(mutex_);
    auto it = observerMap_.find(notificationName);
    if (it == observerMap_.end()) return;
    auto& observers = it->second;
    auto match = std::find_if(observers.begin(), observers.end(),
                              [&](const auto& observer) { return observer->CompareNotifyContext(notifyContext); });
    if (match != observers.end()) observers.erase(match);
    // Erasing the entry ends the life of the list that observers refers to, so this comes last.
    if (observers.empty()) observerMap_.erase(it);
}

void View::RegisterMediator(IMediator* mediator) {
    if (!mediator) return;
    {
        std::lock_guard lock(mutex_);
        if (!mediatorMap_.emplace(mediator->MediatorName(), mediator).second) return;
    }
    const std::vector<std::string> interests = mediator->ListNotificationInterests();
    if (!interests.empty()) {
        NotifyMethod method = [mediator](const INotification& notification) { mediator->HandleNotification(notification); };
        // A mediator without a lifetime of its own is trusted to outlive every dispatch.
        const std::weak_ptr<const void> lifetime = mediator->Lifetime();
        // The context is the IMediator address, which both removal paths also compare with.
        // IMediator is a second base of Mediator, so a Mediator pointer turned straight into void
        // may hold another address.
        const auto observer = lifetime.expired() ? std::make_shared<Observer>(std::move(method), mediator)
                                                 : std::make_shared<Observer>(std::move(method), mediator, lifetime);
        // RegisterObserver takes the lock itself, so it must not be held here. A name listed twice
        // is filed twice and heard twice per dispatch.
        for (const std::string& interest : interests) RegisterObserver(interest, observer);
    }
    // The observers are already in place, so the mediator can hear what it sends from OnRegister.
    mediator->OnRegister();
}

IMediator* View::RetrieveMediator(const std::string& mediatorName) {
    std::lock_guard lock(mutex_);
    auto it = mediatorMap_.find(mediatorName);
    return it == mediatorMap_.end() ? nullptr : it->second;
}

IMediator* View::RemoveMediator(const std::string& mediatorName) {
    IMediator* removed = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = mediatorMap_.find(mediatorName);
        if (it == mediatorMap_.end()) return nullptr;
        removed = it->second;
        mediatorMap_.erase(it);
    }
    // Asks for the interests again, so the list must match the one given at registration; a name
    // missing now would keep its observer. A name listed twice is removed twice, which matches how
    // it was filed.
    for (const std::string& interest : removed->ListNotificationInterests()) RemoveObserver(interest, removed);
    removed->OnRemove();
    return removed;
}

bool View::HasMediator(const std::string& mediatorName) {
    std::lock_guard lock(mutex_);
    return mediatorMap_.count(mediatorName) != 0;
}

void View::ForgetMediator(const IMediator* mediator) {
    std::lock_guard lock(mutex_);
    // Searches by address because the mediator's name may have changed since it registered, or may
    // belong to another mediator that got there first.
    for (auto it = mediatorMap_.begin(); it != mediatorMap_.end();) {
        if (it->second == mediator) {
            it = mediatorMap_.erase(it);
        } else {
            ++it;
        }
    }
    // The observers of a mediator have it as their context (the interface's IMediator address).
    const void* context = mediator;
    for (auto it = observerMap_.begin(); it != observerMap_.end();) {
        // Goes through every list instead of asking for interests: in a base destructor the
        // derived class's override is no longer reachable.
        std::erase_if(it->second, [&](const auto& observer) { return observer->CompareNotifyContext(context); });
        if (it->second.empty()) {
            it = observerMap_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::string> View::ObservedNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // Both removal paths erase emptied lists, so each key here has an observer. Names come out in
    // the map's sorted order.
    for (const auto& [name, observers] : observerMap_) names.push_back(name);
    return names;
}

}  // namespace nuvel::bus
