// brevora_level_solver: proves challenge levels winnable. For every level file given it prints one JSON
// line with a winning line (tray slot, row and column of the anchor cell per move, in play order) or
// "winnable": false when the exhaustive search found none.
//
//     brevora_level_solver [--assets DIR] [--shortest] [--budget NODES] FILE...
//
// Exit status: 0 when every level is winnable, 1 when one is not (or the budget ran out), 2 when a file
// cannot be read.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "level_file.h"
#include "solver.h"

namespace {

int Usage() {
    std::cerr << "usage: brevora_level_solver [--assets DIR] [--shortest] [--budget NODES] FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path assets = BREVORA_ASSETS_DIR;
    challenge::SolveOptions options;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (arg == "--shortest") {
            options.shortest = true;
        } else if (arg == "--budget" && i + 1 < argc) {
            options.nodeBudget = std::stoll(argv[++i]);
        } else if (arg.starts_with("--")) {
            return Usage();
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) return Usage();

    int status = 0;
    for (const std::filesystem::path& file : files) {
        std::string error;
        const std::optional<challenge::Level> level = challenge::ReadLevel(file, assets, &error);
        if (!level) {
            std::cerr << error << "\n";
            status = 2;
            continue;
        }
        const challenge::Solution solution = challenge::Solve(*level, options);
        std::cout << "{\"file\":\"" << file.generic_string() << "\",\"levelId\":" << level->levelId
                  << ",\"kind\":\"" << (level->kind == challenge::Kind::Clear ? "Common" : "Flower")
                  << "\",\"winnable\":" << (solution.winnable ? "true" : "false")
                  << ",\"complete\":" << (solution.complete ? "true" : "false")
                  << ",\"pieces\":" << solution.moves.size() << ",\"nodes\":" << solution.nodes
                  << ",\"moves\":" << challenge::MovesJson(solution.moves) << "}\n";
        if (!solution.winnable && status == 0) status = 1;
    }
    return status;
}
