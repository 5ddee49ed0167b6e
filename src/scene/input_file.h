#pragma once
// The whole text of a script or a recording named on the command line, or why it cannot be had (a
// folder, a missing or unreadable file), in words for a "FILE:1: ..." line.
#include <optional>
#include <string>

namespace brevora {

// what: "script" or "recording", for the message.
std::optional<std::string> ReadInputFile(const std::string& file, const char* what, std::string& text);

}  // namespace brevora
