#include "framework/bus/command.h"

namespace nuvel::bus {

void MacroCommand::Execute(const INotification& notification) {
    if (!initialized_) {
        initialized_ = true;
        InitializeMacroCommand();
    }
    // Taken one at a time from the front, so the list is used up by this execution.
    while (!subcommands_.empty()) {
        const CommandFactory factory = subcommands_.front();
        if (factory)
            if (std::unique_ptr<ICommand> command = factory()) command->Execute(notification);
        subcommands_.erase(subcommands_.begin());
    }
}

}  // namespace nuvel::bus
