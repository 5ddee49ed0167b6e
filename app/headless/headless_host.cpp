/*
 * Runs the game without a window: it loads the inputs, starts a session, puts a host on it, begins
 * any recording or save trace, and only then lets a script, replay, bot or single frame drive the
 * host.
 */
#include "headless/headless_host.h"

#include <iostream>

#include "bots.h"
#include "platform/log.h"
#include "platform/offscreen.h"
#include "platform/screen.h"
#include "scene/run_inputs.h"

namespace brevora {

using engine::Log;

bool HeadlessHost::Screenshot(const std::string& file) {
    return engine::SaveOffscreenScreenshot(session().world(), file, engine::Screen::width(), engine::Screen::height());
}

int RunHeadless(CommandLine line, const std::string& programPath) {
    RunInputs inputs;
    if (!LoadRunInputs(line, inputs, std::cerr)) return 2;
    line.session.assetsDir = FindAssetsFolder(line.session.assetsDir, programPath);
    Session session(line.session);
    if (!session.Start()) return 1;
    HeadlessHost host(session);
    if (!line.record.empty() && !host.StartRecording(line.record)) return 1;
    if (!line.traceSaves.empty() && !host.StartSaveTrace(line.traceSaves)) return 1;

    // A script takes precedence: when it has commands, line.bot is ignored.
    const bool scripted = !inputs.commands.empty();
    int status = PlayRunInputs(host, inputs, line, std::cout, std::cerr);
    if (!scripted && !line.bot.empty()) {
        BotOptions options;
        if (line.botAcceptsRevive) options.revive = BotOptions::Revive::Accept;
        status = RunBot(host, line.bot, line.games, options, std::cout);
    } else if (!scripted && line.replay.empty()) {
        host.RunFrame();
    }
    // Finish runs even after a failed play, but its failure gives 1 only over a 0, so a bot's 2 is
    // kept.
    if (!host.Finish(line.dumpState) && status == 0) status = 1;
    return status;
}

}  // namespace brevora
