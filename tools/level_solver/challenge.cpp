#include "challenge.h"

namespace challenge {

Position Start(const Level& level) {
    Position position;
    position.codes = level.codes;
    position.flowers = level.flowers;
    position.goal = level.target;
    return position;
}

bool Fits(const Position& position, const Piece& piece, int row, int col) {
    return rules::Fits(position.codes, piece.cells, row, col);
}

Step Play(const Level& level, Position& position, Move move) {
    const Piece& piece = level.tray[static_cast<std::size_t>(move.slot)];
    std::array<rules::CellOffset, kCells> covered{};
    std::size_t count = 0;
    for (const rules::CellOffset& o : piece.cells) {
        const int row = move.row - o.y;
        const int col = move.col + o.x;
        position.codes[row][col] = 1;
        // A challenge piece carries no flower: the cell it fills loses the one it may have had.
        position.flowers[static_cast<std::size_t>(row * rules::kSize + col)] = false;
        covered[count++] = {col, row};
    }
    position.used |= 1u << move.slot;
    // The goal of a clearing level grows by the placed cells before its clears are counted.
    if (level.kind == Kind::Clear) position.goal += static_cast<int>(piece.cells.size());

    const rules::FullLines lines = rules::FindFullLines(position.codes, {covered.data(), count}, false);
    const rules::ClearOutcome outcome = rules::ApplyClear(position.codes, lines);
    Step step{lines.lines(), outcome.goneCount, outcome.locksHit, 0};
    for (const rules::BoardCell cell : outcome.gone()) {
        // The flag of a gathered flower stays on its empty cell, as on the game's board; it cannot be
        // gathered twice, since a cell must be filled again to be cleared again and filling drops it.
        if (position.flowers[static_cast<std::size_t>(cell.row * rules::kSize + cell.col)]) ++step.flowers;
    }
    position.progress += level.kind == Kind::Clear ? step.gone : step.flowers;
    return step;
}

State Judge(const Level& level, const Position& position) {
    if (position.progress >= position.goal) return State::Won;
    for (std::size_t slot = 0; slot < level.tray.size(); ++slot) {
        if (position.used & (1u << slot)) continue;
        if (rules::CountPlaces(position.codes, level.tray[slot].cells, 1) > 0) return State::Playing;
    }
    return State::Lost;
}

std::vector<Move> LegalMoves(const Level& level, const Position& position) {
    std::vector<Move> moves;
    for (std::size_t slot = 0; slot < level.tray.size(); ++slot) {
        if (position.used & (1u << slot)) continue;
        for (int row = 0; row < rules::kSize; ++row)
            for (int col = 0; col < rules::kSize; ++col)
                if (Fits(position, level.tray[slot], row, col)) moves.push_back({static_cast<int>(slot), row, col});
    }
    return moves;
}

int FilledCells(const rules::Board& codes) {
    int filled = 0;
    for (const auto& row : codes)
        for (const int code : row) filled += code > 0 ? 1 : 0;
    return filled;
}

int Locks(const rules::Board& codes) {
    int locks = 0;
    for (const auto& row : codes)
        for (const int code : row) locks += code > 1 ? code - 1 : 0;
    return locks;
}

int FlowersOnBlocks(const Position& position) {
    int flowers = 0;
    for (int row = 0; row < rules::kSize; ++row)
        for (int col = 0; col < rules::kSize; ++col)
            if (position.codes[row][col] > 0 && position.flowers[static_cast<std::size_t>(row * rules::kSize + col)])
                ++flowers;
    return flowers;
}

}  // namespace challenge
