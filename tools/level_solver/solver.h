#pragma once
// An exhaustive search for a winning line of a challenge level: every order of the tray's pieces and
// every fitting place of each, with positions already shown to lose remembered so that no order of the
// same placements is searched twice.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "challenge.h"

namespace challenge {

struct Solution {
    bool winnable = false;
    bool complete = true;     // false when the node budget ran out before an answer
    std::vector<Move> moves;  // the winning line, in play order
    long long nodes = 0;      // positions searched
};

struct SolveOptions {
    bool shortest = false;        // the line with the fewest pieces (searched depth by depth)
    long long nodeBudget = 0;     // 0: no limit
};

Solution Solve(const Level& level, const SolveOptions& options = {});

// Plays the moves from the start: the state after the last one, or nullopt when a move names no unused
// slot, does not fit, or comes after the game ended.
std::optional<State> Replay(const Level& level, const std::vector<Move>& moves, Position* end = nullptr);

// One game of uniformly random legal placements (every fitting place of every unused piece equally
// likely) until it is won or lost; the pieces it used.
struct Playout {
    bool won = false;
    int pieces = 0;
};
Playout RandomPlayout(const Level& level, std::mt19937& random);

}  // namespace challenge
