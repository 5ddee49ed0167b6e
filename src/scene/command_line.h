#pragma once
// The program's command line:
//   brevora [--headless] [--data-dir DIR] [--assets-dir DIR] [--seed N] [--date YYYY-MM-DD[THH:MM:SS]]
//           [--network on|off] [--window WxH] [--script FILE] [--record FILE] [--replay FILE]
//           [--bot NAME --games N [--bot-revive decline|accept]] [--dump-state FILE] [--simulated-services] [--version] [--help]
//           [--trace-saves FILE]
#include <optional>
#include <string>
#include <vector>

#include "scene/session.h"

namespace brevora {

struct CommandLine {
    SessionOptions session;
    bool headless = false;
    bool windowGiven = false;
    std::string script;  // "-" reads standard input
    std::string record;
    std::string replay;
    std::string bot;
    int games = 1;
    bool botAcceptsRevive = false;  // the bot takes the revive offer's video instead of its no-thanks
    std::string dumpState;
    std::string traceSaves;  // "-" writes to standard output
    bool version = false;
    bool help = false;
};

// The error names the offending argument.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace brevora
