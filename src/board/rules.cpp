/*
 * Works out where pieces fit on the board, which lines they fill, what a clear leaves and which
 * template is dealt next. SelectBlock tries the templates for the one that completes the most
 * lines, and MaxRemoveDecision turns its answer and a roll into a forced piece or one owed for
 * later; PoolForScore and PoolTemplate serve the ordinary draw. A Board holds cell codes with 0
 * for empty, while a FillArray marks empty cells with 1, so the two must not be mixed. Nothing is
 * remembered between calls: the caller supplies the rolls and carries the owed piece.
 */
#include "board/rules.h"

#include <algorithm>
#include <vector>

namespace rules {
namespace {

constexpr bool Inside(int row, int col) { return row >= 0 && row < kSize && col >= 0 && col < kSize; }

// The covered cells are absolute board positions here, x the column and y the row, not offsets
// from an anchor.
bool Contains(std::span<const CellOffset> covered, int row, int col) {
    for (const CellOffset& c : covered)
        if (c.x == col && c.y == row) return true;
    return false;
}

// Filled for the line tests: a code above 0, or in preview one of the cells the piece would cover.
bool CountsFilled(const Board& board, std::span<const CellOffset> covered, bool preview, int row, int col) {
    return board[row][col] > 0 || (preview && Contains(covered, row, col));
}

// True when an earlier cell lies on the same line as cell upTo, which lets FindFullLines test each
// line once. For cells in rows 4, 4 and 5 only the second is a repeat.
bool SeenBefore(std::span<const CellOffset> covered, std::size_t upTo, bool byRow) {
    for (std::size_t j = 0; j < upTo; ++j)
        if (byRow ? covered[j].y == covered[upTo].y : covered[j].x == covered[upTo].x) return true;
    return false;
}

struct PoolRow {
    int lastR;  // the row holds r from the previous row's lastR + 1 to this one
    TemplateRange templates;
};

// Rolls run from 0 to 99, so the gaps between the lastR values are percentages: template 1 has 6
// in 100, and templates 2 and 3 share the next 10. The rows must stay in rising order and end at
// 99.
constexpr PoolRow kPool1[] = {{5, {1, 1}},   {15, {2, 3}},   {27, {4, 5}},  {47, {6, 9}},
                              {52, {12, 12}}, {64, {13, 14}}, {99, {19, 25}}};
constexpr PoolRow kPool2[] = {{5, {1, 1}}, {45, {2, 9}}, {60, {12, 14}}, {64, {18, 18}}, {99, {19, 25}}};
constexpr PoolRow kPool3[] = {{26, {1, 9}}, {62, {10, 18}}, {92, {19, 24}}, {99, {25, 25}}};
constexpr PoolRow kPool4[] = {{9, {1, 5}},    {21, {6, 9}},   {29, {10, 11}}, {38, {12, 14}},
                              {54, {15, 18}}, {84, {19, 24}}, {91, {25, 25}}, {99, {26, 27}}};
constexpr PoolRow kPool5[] = {{17, {1, 9}},   {25, {10, 11}}, {31, {12, 14}}, {47, {15, 18}}, {67, {19, 22}},
                              {73, {23, 24}}, {82, {25, 25}}, {90, {26, 27}}, {99, {30, 32}}};
// The last row overlaps the two before it, so templates 33 and 34 come only from rolls 97 to 99.
constexpr PoolRow kPool6[] = {{17, {1, 9}},   {25, {10, 11}}, {31, {12, 14}}, {43, {15, 18}},
                              {63, {19, 22}}, {67, {23, 24}}, {77, {25, 25}}, {83, {26, 27}},
                              {89, {30, 31}}, {96, {32, 32}}, {99, {30, 34}}};

std::span<const PoolRow> Pool(int pool) {
    switch (pool) {
        case 1: return kPool1;
        case 2: return kPool2;
        case 3: return kPool3;
        case 4: return kPool4;
        case 5: return kPool5;
        case 6: return kPool6;
        // An unknown pool has no rows, and PoolRange then falls back to template 1.
        default: return {};
    }
}

// The most lines one placement of these offsets completes. Instead of laying the piece on a copy and
// recounting all twenty lines, count the empty cells per line once and subtract what the piece covers.
int BestLines(const FillArray& fill, const std::array<int, kSize>& emptyInRow,
              const std::array<int, kSize>& emptyInColumn, int alreadyFull, std::span<const CellOffset> offsets) {
    int best = 0;
    std::array<int, kSize> rowHits{};
    std::array<int, kSize> columnHits{};
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            // The anchor cell itself must be empty, even for a piece whose offsets do not include
            // it.
            if (fill[row][col] != 1) continue;
            bool fits = true;
            for (const CellOffset& o : offsets) {
                // Offsets count y upwards while row numbers grow the other way, so y is
                // subtracted: from row 6, an offset of y = 1 lands in row 5.
                const int r = row - o.y;
                const int c = col + o.x;
                if (!Inside(r, c) || fill[r][c] != 1) {
                    fits = false;
                    break;
                }
            }
            if (!fits) continue;
            rowHits.fill(0);
            columnHits.fill(0);
            for (const CellOffset& o : offsets) {
                ++rowHits[row - o.y];
                ++columnHits[col + o.x];
            }
            int lines = alreadyFull;
            for (int i = 0; i < kSize; ++i) {
                // A piece that fits covers only empty cells, so a line is completed when the hits
                // equal its empties, such as 3 hits on a row with 3 gaps. The test for more than 0
                // keeps lines that were already full, with 0 hits and 0 empties, from being
                // counted twice.
                if (rowHits[i] > 0 && rowHits[i] == emptyInRow[i]) ++lines;
                if (columnHits[i] > 0 && columnHits[i] == emptyInColumn[i]) ++lines;
            }
            best = std::max(best, lines);
        }
    }
    return best;
}

}  // namespace

FillArray ToFill(const Board& board) {
    FillArray fill{};
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col) fill[row][col] = board[row][col] == 0 ? 1 : 0;
    return fill;
}

bool Fits(const Board& board, std::span<const CellOffset> offsets, int row, int col) {
    for (const CellOffset& o : offsets) {
        const int r = row - o.y;
        const int c = col + o.x;
        if (!Inside(r, c) || board[r][c] != 0) return false;
    }
    return true;
}

// Scans row by row and stops at the limit, so a limit of 1 is a cheap test for any place at all.
// lastAnchor gets the latest place found, as column and row, and is left untouched when there is
// none.
int CountPlaces(const Board& board, std::span<const CellOffset> offsets, int limit, CellOffset* lastAnchor) {
    int found = 0;
    if (limit <= 0) return 0;
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            if (board[row][col] != 0 || !Fits(board, offsets, row, col)) continue;
            ++found;
            if (lastAnchor) *lastAnchor = {col, row};
            if (found >= limit) return found;
        }
    }
    return found;
}

bool RowFull(const Board& board, int row) {
    if (row < 0 || row >= kSize) return false;
    for (int col = 0; col < kSize; ++col)
        if (board[row][col] <= 0) return false;
    return true;
}

bool ColumnFull(const Board& board, int col) {
    if (col < 0 || col >= kSize) return false;
    for (int row = 0; row < kSize; ++row)
        if (board[row][col] <= 0) return false;
    return true;
}

// Only lines through a covered cell are examined, so a line that was full elsewhere is not
// reported. Rows must be collected before columns, because the column pass looks up the finished
// rows to settle the crossings.
FullLines FindFullLines(const Board& board, std::span<const CellOffset> covered, bool preview) {
    FullLines result;
    for (std::size_t i = 0; i < covered.size(); ++i) {
        const int row = covered[i].y;
        if (row < 0 || row >= kSize || SeenBefore(covered, i, true)) continue;
        bool full = true;
        for (int col = 0; col < kSize && full; ++col) full = CountsFilled(board, covered, preview, row, col);
        if (!full) continue;
        for (int col = 0; col < kSize; ++col) result.cellStore[result.cellCount++] = {row, col};
        result.rowStore[result.rowCount++] = row;
    }
    for (std::size_t i = 0; i < covered.size(); ++i) {
        const int col = covered[i].x;
        if (col < 0 || col >= kSize || SeenBefore(covered, i, false)) continue;
        bool full = true;
        for (int row = 0; row < kSize && full; ++row) full = CountsFilled(board, covered, preview, row, col);
        if (!full) continue;
        for (int row = 0; row < kSize; ++row) {
            const bool rowTaken = std::find(result.rowStore.begin(), result.rowStore.begin() + result.rowCount,
                                            row) != result.rowStore.begin() + result.rowCount;
            // A plain block on a crossing leaves with its row; locks stay listed twice and lose two levels.
            if (rowTaken && board[row][col] == 1) continue;
            result.cellStore[result.cellCount++] = {row, col};
        }
        result.columnStore[result.columnCount++] = col;
    }
    return result;
}

ClearOutcome ApplyClear(Board& board, const FullLines& lines) {
    ClearOutcome outcome;
    for (const BoardCell cell : lines.cells()) {
        int& code = board[cell.row][cell.col];
        // A cell can be listed twice, once for its row and once for its column. If the first pass
        // emptied it, this skip keeps it from being recorded as gone a second time. A lock that
        // survives both passes counts twice in locksHit.
        if (code == 0) continue;
        code = LoweredCode(code);
        if (code == 0)
            outcome.goneStore[outcome.goneCount++] = cell;
        else
            ++outcome.locksHit;
    }
    return outcome;
}

int JudgeRemove(const FillArray& fill) {
    int lines = 0;
    for (int i = 0; i < kSize; ++i) {
        bool rowFull = true;
        bool columnFull = true;
        for (int j = 0; j < kSize; ++j) {
            // The index i serves as a row here and as a column on the next line, so one double
            // loop tests both directions.
            rowFull = rowFull && fill[i][j] == 0;
            columnFull = columnFull && fill[j][i] == 0;
        }
        lines += (rowFull ? 1 : 0) + (columnFull ? 1 : 0);
    }
    return lines;
}

LineMaker SelectBlock(const Board& board, int upperLimit, ExcludedRange excluded1, ExcludedRange excluded2,
                      const TemplateOffsets& templateOffsets) {
    const FillArray fill = ToFill(board);
    std::array<int, kSize> emptyInRow{};
    std::array<int, kSize> emptyInColumn{};
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col)
            if (fill[row][col] == 1) {
                ++emptyInRow[row];
                ++emptyInColumn[col];
            }
    int alreadyFull = 0;
    for (int i = 0; i < kSize; ++i) alreadyFull += (emptyInRow[i] == 0 ? 1 : 0) + (emptyInColumn[i] == 0 ? 1 : 0);

    LineMaker best;
    for (int t = 1; t <= upperLimit; ++t) {
        if (excluded1.Contains(t) || excluded2.Contains(t)) continue;
        const std::span<const CellOffset> offsets =
            templateOffsets ? templateOffsets(t) : std::span<const CellOffset>{};
        if (offsets.empty()) continue;
        const int lines = BestLines(fill, emptyInRow, emptyInColumn, alreadyFull, offsets);
        // Only a strictly better count replaces the choice, so the lowest template number wins a
        // tie.
        if (lines > best.lines) best = {lines, t};
    }
    // A best of fewer than three lines is returned as the default LineMaker, which
    // MaxRemoveDecision treats as no forced piece.
    return best.lines >= 3 ? best : LineMaker{};
}

SelectLimits MaxRemoveLimits(int score) {
    // Each bound belongs to the lower band: a score of 500 is still in this one and 501 is in the
    // next.
    if (score <= 500) return {25, {10, 11}, {15, 18}};
    if (score <= 1000) return {25, {10, 11}, {15, 17}};
    if (score <= 2000) return {25, {}, {}};
    if (score <= 3000) return {27, {}, {}};
    if (score <= 4000) return {32, {28, 29}, {}};
    return {34, {28, 29}, {33, 33}};
}

ForcedPiece MaxRemoveDecision(int score, LineMaker best, int r, int nextCertainly) {
    // With no template good enough, an owed piece stays owed, since the flag is handed back
    // unchanged.
    if (best.lines < 3) return {0, nextCertainly};
    // A debt is paid whatever the roll says. At score 800 with three lines, a roll of 8 gives no
    // piece and sets the flag; the next call that finds at least three lines forces its template
    // and clears it.
    if (nextCertainly == 1) return {best.templateId, 0};
    const ForcedPiece give{best.templateId, 0};
    const ForcedPiece owe{0, 1};
    if (score <= 500) return {best.templateId, nextCertainly};
    if (score <= 1000) {
        if (best.lines == 3) return r >= 8 ? owe : give;
        return {best.templateId, nextCertainly};
    }
    if (score <= 2000) {
        if (best.lines == 3) return r >= 5 ? owe : give;
        if (best.lines == 4) return r >= 8 ? owe : give;
        return {best.templateId, nextCertainly};
    }
    if (best.lines <= 4) return r >= 5 ? owe : give;
    return {best.templateId, nextCertainly};
}

TemplateRange PoolRange(int pool, int r) {
    if (r < 0 || r > 99) return {1, 1};
    for (const PoolRow& row : Pool(pool))
        if (r <= row.lastR) return row.templates;
    return {1, 1};
}

int PoolTemplate(int pool, int r, const std::function<int(int, int)>& pickInclusive) {
    const TemplateRange range = PoolRange(pool, r);
    // A range of one template is answered without calling the picker, so no random number is used
    // up for it.
    if (range.first == range.last || !pickInclusive) return range.first;
    return std::clamp(pickInclusive(range.first, range.last), range.first, range.last);
}

int PoolForScore(int score, int refresh) {
    // A refresh count above 0 uses pool 1 at any score.
    if (score <= 500 || refresh > 0) return 1;
    if (score <= 1000) return 2;
    if (score <= 2000) return 3;
    if (score <= 3000) return 4;
    if (score <= 4000) return 5;
    return 6;
}

bool AfterChange(const Board& board, std::span<const CellOffset> offsets) {
    return CountPlaces(board, offsets, 1) > 0;
}

bool AllSides(const Board& board, std::span<const CellOffset> offsets) {
    std::vector<CellOffset> turned(offsets.begin(), offsets.end());
    for (int turn = 1; turn <= 3; ++turn) {
        // The copy is turned in place, so the turns add up to 90, 180 and 270 degrees. The
        // unturned piece is not tried here; AfterChange answers for that one.
        for (CellOffset& o : turned) o = TurnClockwise(o);
        if (AfterChange(board, turned)) return true;
    }
    return false;
}

bool IsDeductCoin(bool starOnCentre, int repeatNumber, int rotateIndex) {
    if (repeatNumber == 0) return starOnCentre || rotateIndex != 0;
    // With a repeatNumber of 2 only the odd turns cost a coin, so index 2 is free even though the
    // piece was turned, and the star plays no part.
    if (repeatNumber == 2) return rotateIndex == 1 || rotateIndex == 3;
    return false;
}

}  // namespace rules
