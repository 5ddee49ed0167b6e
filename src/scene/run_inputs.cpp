/*
 * Loads the recording and the script before a run, then plays them through the host, recording
 * first. Loading stops at the first problem.
 */
#include "scene/run_inputs.h"

namespace brevora {

bool LoadRunInputs(CommandLine& line, RunInputs& inputs, std::ostream& err) {
    if (!line.replay.empty()) {
        inputs.replay = std::make_unique<InputReplay>();
        std::string error;
        if (!inputs.replay->Load(line.replay, error)) {
            err << error << "\n";
            return false;
        }
        // Changes the caller's command line, so a session meant to follow the recording has to
        // take its options after this call.
        inputs.replay->ApplySettings(line.session);
    }
    return line.script.empty() || LoadScript(line.script, inputs.commands, err);
}

int PlayRunInputs(HostBase& host, RunInputs& inputs, const CommandLine& line, std::ostream& out, std::ostream& err) {
    Session& session = host.session();
    if (inputs.replay) {
        // Read before the move, which leaves inputs.replay null. A second call with the same
        // inputs would replay nothing.
        const auto end = inputs.replay->endFrame();
        host.StartReplay(std::move(inputs.replay));
        while (session.frame() < end && !session.quitRequested()) host.RunFrame();
    }
    if (inputs.commands.empty()) return 0;
    ScriptRunner runner(host, out);
    ScriptError error;
    if (runner.Run(inputs.commands, error)) return 0;
    err << line.script << ":" << error.line << ": " << error.message << "\n";
    return 2;
}

}  // namespace brevora
