// brevora: the desktop window, or with --headless the same game without one.
#include <iostream>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "headless/headless_host.h"
#include "scene/command_line.h"

int main(int argc, char** argv) {
    // argv[0] is kept out of the parsed arguments and goes separately to the run, which uses it to
    // find the assets folder.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto line = brevora::ParseCommandLine(args, error);
    if (!line) {
        std::cerr << "brevora: " << error << "\n" << brevora::UsageText();
        return 2;
    }
    if (line->help) {
        std::cout << brevora::UsageText();
        return 0;
    }
    if (line->version) {
        std::cout << "brevora " << BREVORA_VERSION << "\n";
        return 0;
    }
    // The move empties line only when this branch is taken, and its return leaves before the next
    // line could read it.
    if (line->headless) return brevora::RunHeadless(std::move(*line), argv[0]);
    return brevora::RunDesktop(std::move(*line), argv[0]);
}
