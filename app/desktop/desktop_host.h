#pragma once
#include <string>

#include "scene/command_line.h"

namespace brevora {

// Opens the window and plays until it is closed; returns the exit status.
int RunDesktop(CommandLine line, const std::string& programPath);

}  // namespace brevora
