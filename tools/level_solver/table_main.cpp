// brevora_level_table: how hard each challenge level plays. For every level of assets/levels/common and
// assets/levels/flower it prints the share of random legal play-outs that win (every fitting place of
// every unused piece equally likely, seeded), the fewest pieces a winning line needs, the tray size and
// the locks on the board (a double lock counts two); then the mean of each column for the hard levels
// (identifiers below 100) and for the easy ones.
//
//     brevora_level_table [--assets DIR] [--playouts N] [--seed N]
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "level_file.h"
#include "solver.h"

namespace {

struct Row {
    double share = 0;
    int pieces = 0;
    int tray = 0;
    int locks = 0;
};

struct Sum {
    double share = 0, pieces = 0, tray = 0, locks = 0;
    int levels = 0;
    void Add(const Row& row) {
        share += row.share;
        pieces += row.pieces;
        tray += row.tray;
        locks += row.locks;
        ++levels;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path assets = BREVORA_ASSETS_DIR;
    int playouts = 20000;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--assets") assets = argv[i + 1];
        else if (arg == "--playouts") playouts = std::max(1, std::stoi(argv[i + 1]));
        else if (arg == "--seed") seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
        else {
            std::cerr << "usage: brevora_level_table [--assets DIR] [--playouts N] [--seed N]\n";
            return 2;
        }
    }
    std::printf("| set | level | wins of random play-outs | pieces needed | tray | locks |\n");
    std::printf("|---|---|---|---|---|---|\n");
    int status = 0;
    for (const char* set : {"common", "flower"}) {
        Sum hard, easy;
        for (const std::filesystem::path& file : challenge::LevelFiles(assets / "levels" / set)) {
            std::string error;
            const std::optional<challenge::Level> level = challenge::ReadLevel(file, assets, &error);
            if (!level) {
                std::cerr << error << "\n";
                status = 2;
                continue;
            }
            std::mt19937 random(seed);
            int wins = 0;
            for (int i = 0; i < playouts; ++i) wins += challenge::RandomPlayout(*level, random).won ? 1 : 0;
            const challenge::Solution shortest = challenge::Solve(*level, {true, 0});
            Row row{static_cast<double>(wins) / playouts, static_cast<int>(shortest.moves.size()),
                    static_cast<int>(level->tray.size()), challenge::Locks(level->codes)};
            if (!shortest.winnable) status = 1;
            (level->levelId >= 100 ? easy : hard).Add(row);
            std::printf("| %s | %d | %.3f %% | %s | %d | %d |\n", set, level->levelId, 100.0 * row.share,
                        shortest.winnable ? std::to_string(row.pieces).c_str() : "none", row.tray, row.locks);
        }
        for (const auto& [name, sum] : {std::pair<const char*, Sum>{"hard", hard}, {"easy", easy}}) {
            if (sum.levels == 0) continue;
            std::printf("| %s | %s mean (%d) | %.3f %% | %.2f | %.2f | %.2f |\n", set, name, sum.levels,
                        100.0 * sum.share / sum.levels, sum.pieces / sum.levels, sum.tray / sum.levels,
                        sum.locks / sum.levels);
        }
    }
    return status;
}
