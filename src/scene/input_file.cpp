/*
 * Reads a whole file into text and turns each way of failing into a message that starts with
 * "cannot read the" and the given word.
 */
#include "scene/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace brevora {

std::optional<std::string> ReadInputFile(const std::string& file, const char* what, std::string& text) {
    const std::string cannot = std::string("cannot read the ") + what;
    try {
        std::error_code code;
        // The error code keeps this test from throwing. A missing file counts as no folder here
        // and fails at the open below, which adds the system's reason.
        if (std::filesystem::is_directory(file, code)) return cannot + ": it is a folder";
        std::ifstream in(file, std::ios::binary);
        if (!in) return cannot + ": " + std::strerror(errno);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return cannot;
    } catch (const std::ios_base::failure& failure) {
        // The stream library throws for some read errors even without exceptions switched on.
        return cannot + ": " + failure.what();
    }
    return std::nullopt;
}

}  // namespace brevora
