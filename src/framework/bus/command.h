#pragma once
#include <vector>

#include "framework/bus/interfaces.h"
#include "framework/bus/notifier.h"

namespace nuvel::bus {

class SimpleCommand : public Notifier, public ICommand {
public:
    void Execute(const INotification& /*notification*/) override {}
    using Notifier::SendNotification;
};

// Runs its steps first-added first, each a fresh command from its factory. A subclass adds the steps in
// InitializeMacroCommand. C++ gives a constructor no access to a subclass's override, so the hook runs
// at the start of the first Execute instead; the Controller makes a new macro command per notification,
// so every notification still runs all steps.
class MacroCommand : public Notifier, public ICommand {
public:
    virtual void InitializeMacroCommand() {}
    void Execute(const INotification& notification) override;
    using Notifier::SendNotification;

protected:
    void AddSubCommand(CommandFactory factory) { subcommands_.push_back(std::move(factory)); }

private:
    std::vector<CommandFactory> subcommands_;
    bool initialized_ = false;
};

}  // namespace nuvel::bus
