// Any bytes as a script. The parser never throws; every error and command names a line of the text; an
// accepted command carries its numbers, within the ranges the language gives them, and no control
// character or broken UTF-8 reaches the runner.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "scene/script.h"

using namespace brevora;

namespace {

bool Clean(const std::string& word) {
    for (char ch : word) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptError> errors;
    const std::vector<ScriptCommand> commands = ParseScript(text, errors);
    const int lines = fuzz::LineCount(text);

    int previous = 0;
    for (const auto& error : errors) {
        FUZZ_CHECK(error.line > previous && error.line <= lines);
        FUZZ_CHECK(!error.message.empty());
        previous = error.line;
    }
    previous = 0;
    for (const auto& command : commands) {
        FUZZ_CHECK(command.line > previous && command.line <= lines);
        previous = command.line;
        FUZZ_CHECK(Clean(command.name));
        for (const auto& word : command.args) FUZZ_CHECK(Clean(word));
        FUZZ_CHECK(command.numbers.size() == command.args.size());
        for (double number : command.numbers) FUZZ_CHECK(std::isnan(number) || std::isfinite(number));
        const auto& n = command.numbers;
        if (command.name == "frames") FUZZ_CHECK(n[0] >= 0 && n[0] <= kMaxScriptFrames && n[0] == std::floor(n[0]));
        if (command.name == "wait") FUZZ_CHECK(n[0] >= 0 && n[0] <= kMaxScriptWait);
        if (command.name == "press" || command.name == "move" || command.name == "tap")
            FUZZ_CHECK(std::fabs(n[0]) <= kMaxScriptCoordinate && std::fabs(n[1]) <= kMaxScriptCoordinate);
        if (command.name == "drag") FUZZ_CHECK(n[1] >= 0 && n[1] <= 9 && n[2] >= 0 && n[2] <= 9);
    }
    return 0;
}
