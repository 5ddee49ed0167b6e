#pragma once
// A challenge level played on the pure board rules: the record's board, its tray dealt once, the goal
// that grows with every placed piece in a clearing level, flowers gathered as their blocks leave, the win
// when the progress reaches the goal and the loss when no remaining piece fits.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/rules.h"

namespace challenge {

inline constexpr int kCells = rules::kSize * rules::kSize;
inline constexpr int kMaxTray = 5;

enum class Kind { Clear, Gather };

struct Piece {
    std::string name;                     // the template name, e.g. "12"
    std::vector<rules::CellOffset> cells; // offsets from cell 0, y up
};

struct Level {
    int levelId = 0;
    Kind kind = Kind::Clear;
    int divide = 0;
    int target = 0;
    std::vector<Piece> tray;  // the first 3 + divide pieces, slot order
    rules::Board codes{};
    std::array<bool, kCells> flowers{};  // [10 * row + col]
};

// Where a game stands between placements.
struct Position {
    rules::Board codes{};
    std::array<bool, kCells> flowers{};
    unsigned used = 0;  // tray slots already placed, one bit per slot
    int goal = 0;       // blocks to remove (grows with every placed piece) or flowers to gather
    int progress = 0;   // blocks removed or flowers gathered so far
};

enum class State { Playing, Won, Lost };

struct Move {
    int slot = 0;
    int row = 0;  // the board cell under the piece's cell 0
    int col = 0;
    constexpr bool operator==(const Move&) const = default;
};

// What one placement did.
struct Step {
    int lines = 0;     // rows plus columns cleared
    int gone = 0;      // blocks that left the board
    int locksHit = 0;  // lowerings that only broke a lock
    int flowers = 0;   // flowers gathered
};

Position Start(const Level& level);

bool Fits(const Position& position, const Piece& piece, int row, int col);

// Lays the piece of the move (which must fit and be unused) and clears its full lines.
Step Play(const Level& level, Position& position, Move move);

// After a placement: won when the progress reaches or passes the goal, lost when no remaining tray piece
// fits anywhere (an empty tray fits nowhere), playing otherwise.
State Judge(const Level& level, const Position& position);

// Every fitting placement of the unused pieces, slot by slot, rows from the top, columns from the left.
std::vector<Move> LegalMoves(const Level& level, const Position& position);

int FilledCells(const rules::Board& codes);
int Locks(const rules::Board& codes);  // a double lock counts two
int FlowersOnBlocks(const Position& position);

}  // namespace challenge
