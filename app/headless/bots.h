#pragma once
#include <ostream>
#include <string>

#include "scene/bot.h"

namespace brevora {

class Host;

// Plays whole endless games with the named bot, answering the revive offer as options say, and prints a
// JSON summary. Returns the exit status.
int RunBot(Host& host, const std::string& name, int games, const BotOptions& options, std::ostream& out);

}  // namespace brevora
