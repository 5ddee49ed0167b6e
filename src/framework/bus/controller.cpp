/*
 * Keeps one command factory per notification name and runs a fresh command for each notification.
 * The first registration of a name also puts an observer in the View, which calls back into
 * ExecuteCommand, where the map decides what runs. The lock covers only the map and is released
 * before the View or a command is called.
 */
#include "framework/bus/controller.h"

#include "framework/bus/observer.h"
#include "framework/bus/view.h"

namespace nuvel::bus {

Controller::Controller() {
    if (instance_) throw SingletonError(Singleton_MSG);
    instance_ = this;
    InitializeController();
}

Controller& Controller::getInstance(const std::function<std::unique_ptr<Controller>()>& factory) {
    // Lives for the whole process: ownership goes to instance_ (set by the constructor).
    if (!instance_) factory().release();
    return *instance_;
}

void Controller::InitializeController() {
    view_ = &View::getInstance([] { return std::make_unique<View>(); });
}

void Controller::ExecuteCommand(const INotification& notification) {
    CommandFactory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = commandMap_.find(notification.Name());
        if (it == commandMap_.end()) return;
        // Copied out under the lock, so the command may itself register or remove commands while
        // it runs.
        factory = it->second;
    }
    if (!factory) return;
    if (std::unique_ptr<ICommand> command = factory()) command->Execute(notification);
}

void Controller::RegisterCommand(const std::string& notificationName, CommandFactory factory) {
    bool firstForName = false;
    {
        std::lock_guard lock(mutex_);
        // A second registration only swaps the factory. Another observer would run the command
        // twice per notification.
        firstForName = commandMap_.count(notificationName) == 0;
        commandMap_[notificationName] = std::move(factory);
    }
    if (firstForName)
        view_->RegisterObserver(notificationName,
                                std::make_shared<Observer>(
                                    [this](const INotification& notification) { ExecuteCommand(notification); }, this));
}

void Controller::RemoveCommand(const std::string& notificationName) {
    {
        std::lock_guard lock(mutex_);
        if (commandMap_.erase(notificationName) == 0) return;
    }
    // `this` is the same key the observer was registered with, so other observers of the name are
    // not the ones asked for.
    view_->RemoveObserver(notificationName, this);
}

bool Controller::HasCommand(const std::string& notificationName) {
    std::lock_guard lock(mutex_);
    return commandMap_.count(notificationName) != 0;
}

}  // namespace nuvel::bus
