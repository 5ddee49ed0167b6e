#pragma once
// Board rules that need no scene: fit tests, place counts, full lines, the line-maker search, the forced
// piece and the tray pools. They work on plain arrays so that a drag frame, the dealer and the benchmarks
// can call them without touching scene objects.
#include <array>
#include <functional>
#include <span>

namespace rules {

inline constexpr int kSize = 10;

// A piece cell measured from cell 0, y up. Also used for a board cell as (column, row), as `vec` is.
struct CellOffset {
    int x = 0;
    int y = 0;
    constexpr bool operator==(const CellOffset&) const = default;
};

// A board cell by row and column (row 0 at the top).
struct BoardCell {
    int row = 0;
    int col = 0;
    constexpr bool operator==(const BoardCell&) const = default;
};

// Cell codes, [row][col]: 0 empty, 1 block, 2 lock, 3 double lock.
using Board = std::array<std::array<int, kSize>, kSize>;
// The selection scratch board, [row][col]: 1 where the cell is empty, 0 where it is occupied.
using FillArray = std::array<std::array<int, kSize>, kSize>;

FillArray ToFill(const Board& board);

// An anchor on (row, col) covers (col + dx, row - dy) for every offset; all must be inside and of code 0.
bool Fits(const Board& board, std::span<const CellOffset> offsets, int row, int col);

// Scans rows from 0, each row from column 0, over empty anchor cells, and stops at the limit-th fit.
// Returns the number of fits found (at most limit); lastAnchor receives (column, row) of the last one.
int CountPlaces(const Board& board, std::span<const CellOffset> offsets, int limit = 2,
                CellOffset* lastAnchor = nullptr);

// A line is full when every cell's code is above 0.
bool RowFull(const Board& board, int row);
bool ColumnFull(const Board& board, int col);

// The result of one line search, in a fixed-size store so a drag frame allocates nothing.
struct FullLines {
    static constexpr int kMaxCells = 2 * kSize * kSize;
    std::array<BoardCell, kMaxCells> cellStore{};
    std::array<int, kSize> rowStore{};
    std::array<int, kSize> columnStore{};
    int cellCount = 0;
    int rowCount = 0;
    int columnCount = 0;

    // Row cells first, then column cells; a cell of code 2 or 3 on a crossing appears twice.
    std::span<const BoardCell> cells() const { return {cellStore.data(), static_cast<std::size_t>(cellCount)}; }
    std::span<const int> rows() const { return {rowStore.data(), static_cast<std::size_t>(rowCount)}; }
    std::span<const int> columns() const { return {columnStore.data(), static_cast<std::size_t>(columnCount)}; }
    int lines() const { return rowCount + columnCount; }
};

// Full rows, then full columns, among the lines through the covered cells (given as (column, row)), each
// in order of first appearance. In preview the covered cells count as filled whatever their code. A column
// cell whose row is already full and whose code is 1 is taken once, with the row.
FullLines FindFullLines(const Board& board, std::span<const CellOffset> covered, bool preview);

// One clearing of a line through a cell lowers its code by one: a double lock becomes a lock, a lock
// goes and leaves the block, a block leaves the board.
constexpr int LoweredCode(int code) { return code != 0 ? code - 1 : code; }

// What a clearing did: the cells whose block left the board (code 1 before its last lowering) and the
// lowerings that only broke a lock, in the order of FullLines::cells.
struct ClearOutcome {
    std::array<BoardCell, kSize * kSize> goneStore{};
    int goneCount = 0;
    int locksHit = 0;

    std::span<const BoardCell> gone() const { return {goneStore.data(), static_cast<std::size_t>(goneCount)}; }
};

// Lowers the code of every listed cell once per listing (LoweredCode), as the clearing step does after a
// placement; a cell listed twice (a lock on a crossing) is lowered twice.
ClearOutcome ApplyClear(Board& board, const FullLines& lines);

// Rows plus columns whose ten entries are all 0 (occupied).
int JudgeRemove(const FillArray& fill);

// Template numbers first..last are skipped; 0..0 skips nothing.
struct ExcludedRange {
    int first = 0;
    int last = 0;
    constexpr bool operator==(const ExcludedRange&) const = default;
    constexpr bool Contains(int templateId) const {
        return !(first == 0 && last == 0) && templateId >= first && templateId <= last;
    }
};

struct LineMaker {
    int lines = 0;
    int templateId = 0;
    constexpr bool operator==(const LineMaker&) const = default;
};

using TemplateOffsets = std::function<std::span<const CellOffset>(int templateId)>;

// The most lines one placement of one template 1..upperLimit (outside the excluded ranges) completes,
// with the lowest template reaching it; {0, 0} when that is below 3.
LineMaker SelectBlock(const Board& board, int upperLimit, ExcludedRange excluded1, ExcludedRange excluded2,
                      const TemplateOffsets& templateOffsets);

// The line-maker search arguments for a score.
struct SelectLimits {
    int upperLimit = 25;
    ExcludedRange excluded1;
    ExcludedRange excluded2;
    constexpr bool operator==(const SelectLimits&) const = default;
};
SelectLimits MaxRemoveLimits(int score);

struct ForcedPiece {
    int templateId = 0;     // 0: force nothing
    int nextCertainly = 0;  // the new value of "NextCertainly"
    constexpr bool operator==(const ForcedPiece&) const = default;
};
// Whether the fill starts with the best line-maker, held back with chance (r in 0..9) and then owed to
// the next fill that finds one.
ForcedPiece MaxRemoveDecision(int score, LineMaker best, int r, int nextCertainly);

// Tray pools 1..6, drawn with r in 0..99: the inclusive template range of the row holding r.
struct TemplateRange {
    int first = 1;
    int last = 1;
    constexpr bool operator==(const TemplateRange&) const = default;
};
// An unknown pool or an r outside 0..99 gives the single cell, which fits any empty cell.
TemplateRange PoolRange(int pool, int r);
// pickInclusive(a, b) draws a whole number from a to b, both included.
int PoolTemplate(int pool, int r, const std::function<int(int, int)>& pickInclusive);
int PoolForScore(int score, int refresh);

// A quarter turn clockwise: (dx, dy) becomes (dy, -dx).
constexpr CellOffset TurnClockwise(CellOffset o) { return {o.y, -o.x}; }
// Some empty cell can take the anchor of these offsets.
bool AfterChange(const Board& board, std::span<const CellOffset> offsets);
// The offsets fit somewhere after one, two or three quarter turns; the rotation count is not consulted.
bool AllSides(const Board& board, std::span<const CellOffset> offsets);

// Whether laying a turned piece costs a coin: R is the applicable repeat number, k its quarter turns.
bool IsDeductCoin(bool starOnCentre, int repeatNumber, int rotateIndex);

// Stored scores and counters are 32-bit: a change that would pass either end stops there instead of
// wrapping, so a score kept near the top never turns negative.
constexpr int SaturatingAdd(int value, long long change) {
    const long long sum = static_cast<long long>(value) + change;
    constexpr long long low = -2147483647LL - 1, high = 2147483647LL;
    return static_cast<int>(sum < low ? low : sum > high ? high : sum);
}

}  // namespace rules
