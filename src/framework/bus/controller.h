#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

class View;

// Command factories by notification name; reached through one observer per name on the View.
class Controller : public IController {
public:
    static constexpr const char* Singleton_MSG = "Controller Singleton already constructed!";

    // Throws SingletonError when a Controller exists. Makes the View (through View::getInstance).
    Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    static Controller& getInstance(const std::function<std::unique_ptr<Controller>()>& factory);

    virtual void InitializeController();
    // Makes a fresh command for the notification and executes it.
    void ExecuteCommand(const INotification& notification) override;
    // A second registration under the name swaps the factory and adds no second observer.
    void RegisterCommand(const std::string& notificationName, CommandFactory factory) override;
    void RemoveCommand(const std::string& notificationName) override;
    bool HasCommand(const std::string& notificationName) override;

private:
    static inline Controller* instance_ = nullptr;
    View* view_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, CommandFactory> commandMap_;
};

}  // namespace nuvel::bus
