#include "headless/headless_host.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "bots.h"
#include "platform/log.h"
#include "platform/offscreen.h"
#include "platform/screen.h"
#include "scene/script.h"

namespace brevora {

using engine::Log;

bool HeadlessHost::Screenshot(const std::string& file) {
    return engine::SaveOffscreenScreenshot(session().world(), file, engine::Screen::width(), engine::Screen::height());
}

int RunHeadless(CommandLine line, const std::string& programPath) {
    std::unique_ptr<InputReplay> replay;
    if (!line.replay.empty()) {
        replay = std::make_unique<InputReplay>();
        if (!replay->Load(line.replay)) return 2;
        replay->ApplySettings(line.session);
    }
    // A script is checked whole before anything runs.
    std::vector<ScriptCommand> commands;
    if (!line.script.empty() && !LoadScript(line.script, commands, std::cerr)) return 2;
    line.session.assetsDir = FindAssetsFolder(line.session.assetsDir, programPath);
    Session session(line.session);
    if (!session.Start()) return 1;
    HeadlessHost host(session);
    if (!line.record.empty() && !host.StartRecording(line.record)) return 1;

    int status = 0;
    if (replay) {
        const auto end = replay->endFrame();
        host.StartReplay(std::move(replay));
        while (session.frame() < end && !session.quitRequested()) host.RunFrame();
    }
    if (!commands.empty()) {
        ScriptRunner runner(host, std::cout);
        ScriptError error;
        if (!runner.Run(commands, error)) {
            std::cerr << line.script << ":" << error.line << ": " << error.message << "\n";
            status = 2;
        }
    } else if (!line.bot.empty()) {
        status = RunBot(host, line.bot, line.games, std::cout);
    } else if (line.replay.empty()) {
        host.RunFrame();
    }
    if (!host.Finish(line.dumpState) && status == 0) status = 1;
    return status;
}

}  // namespace brevora
