/*
 * Makes the named bot and lets it play on the given host; an unknown name returns 2 with nothing
 * written to out.
 */
#include "bots.h"

#include <iostream>

#include "scene/bot.h"

namespace brevora {

int RunBot(Host& host, const std::string& name, int games, const BotOptions& options, std::ostream& out) {
    auto bot = MakeBot(name, options);
    if (!bot) {
        std::cerr << "brevora: unknown bot '" << name << "' (known: " << KnownBots() << ")\n";
        return 2;
    }
    out << bot->Play(host, games).dump() << std::endl;
    return 0;
}

}  // namespace brevora
