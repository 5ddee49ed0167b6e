/*
 * Turns the argument list into one settings object, or into an error message when something is
 * wrong. A single left-to-right pass matches each option exactly, and an option that takes a value
 * also consumes the argument after it. Values are checked as they are read, while rules that
 * involve two options wait until the pass is over, so the order of options does not matter.
 * Parsing stops at the first problem.
 */
#include "scene/command_line.h"

#include <cstdlib>
#include <random>

#include "platform/clock.h"

namespace brevora {

// The adjacent literals join into one string with static lifetime, so the caller must not free it.
// The list is kept by hand: a new branch in the parser needs its entry here too.
const char* UsageText() {
    return "usage: brevora [--headless] [--data-dir DIR] [--assets-dir DIR] [--seed N]\n"
           "               [--date YYYY-MM-DD[THH:MM:SS]] [--network on|off] [--window WxH]\n"
           "               [--script FILE|-] [--record FILE] [--replay FILE] [--bot NAME --games N]\n"
           "               [--bot-revive decline|accept] [--dump-state FILE] [--simulated-services]\n"
           "               [--version] [--help] [--trace-saves FILE|-]\n";
}

// The arguments must come without the program name, which would be rejected as unknown. The error
// is written only when the result is empty. A repeated option overwrites its earlier value, and
// --help or --version only sets a flag, so a bad argument after it still fails the parse.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine line;
    bool gamesGiven = false;
    bool reviveGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances the loop index past the value, so the loop does not read it as an option. Only
        // a leading "--" is refused: a lone "-" gets through for --script, and "-5" is left to the
        // number checks.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // "--data-dir --headless" is a forgotten value, not a folder named "--headless".
            if (args[i + 1].rfind("--", 0) == 0) {
                error = arg + " needs a value, not the option '" + args[i + 1] + "'";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--simulated-services") {
            line.session.simulatedServices = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--data-dir") {
            if (!value(line.session.dataDir)) return std::nullopt;
        } else if (arg == "--assets-dir") {
            if (!value(line.session.assetsDir)) return std::nullopt;
        } else if (arg == "--seed") {
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
            // Empty text would convert to 0 with nothing left over, so it needs its own test. So
            // does the minus sign, because strtoull wraps negatives: "-18446744073709551615" would
            // come out as 1. In "12x" the end pointer stops at the x.
            if (text.empty() || *end != '\0' || text[0] == '-' || seed > 0xffffffffULL) {
                error = "--seed needs a whole number from 0 to 4294967295, not '" + text + "'";
                return std::nullopt;
            }
            line.session.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--date") {
            if (!value(text)) return std::nullopt;
            // The parse only validates here; the session gets the text itself.
            if (!engine::Clock::Parse(text)) {
                error = "--date needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not '" + text + "'";
                return std::nullopt;
            }
            line.session.date = text;
        } else if (arg == "--network") {
            if (!value(text)) return std::nullopt;
            if (text != "on" && text != "off") {
                error = "--network needs on or off, not '" + text + "'";
                return std::nullopt;
            }
            line.session.network = text == "on";
        } else if (arg == "--window") {
            if (!value(text)) return std::nullopt;
            int w = 0;
            int h = 0;
            char extra = 0;
            // The trailing %c catches leftovers: "450x800" converts two items and passes,
            // "450x800px" converts three and "450" only one, so both fail.
            if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 90 || h < 160 || w > 8192 ||
                h > 8192) {
                error = "--window needs WxH (at least 90x160), not '" + text + "'";
                return std::nullopt;
            }
            line.session.screenWidth = w;
            line.session.screenHeight = h;
            line.windowGiven = true;
        } else if (arg == "--script") {
            if (!value(line.script)) return std::nullopt;
        } else if (arg == "--record") {
            if (!value(line.record)) return std::nullopt;
        } else if (arg == "--replay") {
            if (!value(line.replay)) return std::nullopt;
        } else if (arg == "--bot") {
            if (!value(line.bot)) return std::nullopt;
        } else if (arg == "--games") {
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const long games = std::strtol(text.c_str(), &end, 10);
            // A number too large for long comes back as the largest long, so the upper limit
            // rejects that as well.
            if (text.empty() || *end != '\0' || games < 1 || games > 100000) {
                error = "--games needs a whole number from 1 to 100000, not '" + text + "'";
                return std::nullopt;
            }
            line.games = static_cast<int>(games);
            // The count defaults to 1, so its value alone could not show that --games 1 was given
            // without a bot.
            gamesGiven = true;
        } else if (arg == "--bot-revive") {
            if (!value(text)) return std::nullopt;
            if (text != "decline" && text != "accept") {
                error = "--bot-revive needs decline or accept, not '" + text + "'";
                return std::nullopt;
            }
            line.botAcceptsRevive = text == "accept";
            reviveGiven = true;
        } else if (arg == "--dump-state") {
            if (!value(line.dumpState)) return std::nullopt;
        } else if (arg == "--trace-saves") {
            if (!value(line.traceSaves)) return std::nullopt;
        } else {
            error = "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    if (!line.record.empty() && !line.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return std::nullopt;
    }
    // A recording always fixes the random source, so that its replay draws the same pieces.
    if (!line.record.empty() && !line.session.seed) line.session.seed = std::random_device{}();
    if (gamesGiven && line.bot.empty()) {
        error = "--games counts the games of --bot NAME, which is missing";
        return std::nullopt;
    }
    if (reviveGiven && line.bot.empty()) {
        error = "--bot-revive tells --bot NAME how to answer the revive offer, and --bot is missing";
        return std::nullopt;
    }
    // The bot plays without a window.
    if (!line.bot.empty()) line.headless = true;
    return line;
}

}  // namespace brevora
