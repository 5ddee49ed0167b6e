#pragma once
// What a run plays before the player (or instead of one): a recording to replay and a script to run.
// Both hosts load and play them the same way.
#include <memory>
#include <ostream>
#include <vector>

#include "scene/command_line.h"
#include "scene/host_base.h"
#include "scene/recording.h"
#include "scene/script.h"

namespace brevora {

struct RunInputs {
    std::unique_ptr<InputReplay> replay;
    std::vector<ScriptCommand> commands;  // checked whole before anything runs
};

// Loads what the command line names; a recording's settings go into line.session. False after
// writing the problem to err.
bool LoadRunInputs(CommandLine& line, RunInputs& inputs, std::ostream& err);

// Plays the recording to its end, then the script. Returns the exit status: 2 when a script line fails.
int PlayRunInputs(HostBase& host, RunInputs& inputs, const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace brevora
