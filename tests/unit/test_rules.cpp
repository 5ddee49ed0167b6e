/*
 * Exercises the board rules on small hand-built boards: fitting, counting places, finding and
 * lowering full lines, choosing a line-making template, and the score-driven limits, pools and
 * turns. Boards are indexed by row then column, while CellOffset holds column then row, with y
 * pointing up when it is applied to a board. TemplateTable feeds the shapes of kShapes to
 * SelectBlock, and a brute-force search over the same shapes checks its answers. Most other tests
 * walk a table of cases whose values sit on both sides of each threshold, so moving a threshold
 * means moving its neighbouring cases too.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/rules.h"
#include "piece_shapes.h"

namespace rules {
namespace {

// Ten strings of ten digits, row 0 first: the cell codes.
Board MakeBoard(const std::vector<std::string>& rows) {
    // Characters map to codes by subtracting '0', so "3" gives 3; a negative code can't be written
    // this way and has to be set on the board afterwards. A row or string that is too short throws
    // through at(), and surplus characters are ignored.
    Board board{};
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) board[r][c] = rows.at(r).at(c) - '0';
    return board;
}

// The starting point for boards where only a few cells are free: a test fills everything and then
// cuts its hole, so no other place can fit by accident.
Board Filled(int code = 1) {
    Board board{};
    for (auto& row : board) row.fill(code);
    return board;
}

using piece_shapes::kShapes;

using piece_shapes::Offsets;

// Holds the cell offsets of each template by id. The map is filled once in the constructor and not
// changed later, so spans into its vectors stay valid for as long as the table lives.
class TemplateTable {
public:
    TemplateTable() {
        for (auto& [id, shape] : kShapes) offsets_[id] = Offsets(shape);
    }
    // The returned callable captures this, so the table must outlive it and the spans it hands
    // out. An unknown id gives an empty span here, whereas operator[] throws for the same id.
    TemplateOffsets Lookup() const {
        return [this](int id) -> std::span<const CellOffset> {
            auto it = offsets_.find(id);
            return it == offsets_.end() ? std::span<const CellOffset>{} : std::span<const CellOffset>(it->second);
        };
    }
    const std::vector<CellOffset>& operator[](int id) const { return offsets_.at(id); }

private:
    std::map<int, std::vector<CellOffset>> offsets_;
};

// An anchor fits only if each cell of the piece lands on the board and on code 0. The bar of four
// at column 6 covers columns 6 to 9; at column 7 it would need column 10. The hook at row 0,
// column 0 fails because its lower left cell would fall in column -1.
TEST(RulesFits, EdgesAndBlockedCells) {
    const auto bar = Offsets("####");
    const auto column = Offsets("#/#/#/#");
    const auto hook = Offsets(".#/##");  // cell 0 is top right: the others lie left and below
    struct Case {
        const std::vector<CellOffset>* offsets;
        int row, col;
        bool fits;
    };
    const Board empty{};
    const Case cases[] = {
        {&bar, 0, 6, true},     {&bar, 0, 7, false},   {&bar, 9, 0, true},    {&bar, 0, -1, false},
        {&column, 6, 0, true},  {&column, 7, 0, false}, {&column, 0, 9, true}, {&hook, 0, 1, true},
        {&hook, 0, 0, false},   {&hook, 8, 9, true},   {&hook, 9, 5, false},  {&hook, -1, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fits(empty, *c.offsets, c.row, c.col), c.fits) << "row " << c.row << " col " << c.col;

    Board blocked{};
    blocked[0][9] = 2;  // any code but 0 takes no piece
    // From column 5 the bar covers columns 5 to 8 and misses the blocked cell; from column 6 it
    // covers 6 to 9 and hits it.
    EXPECT_TRUE(Fits(blocked, bar, 0, 5));
    EXPECT_FALSE(Fits(blocked, bar, 0, 6));
    blocked[0][9] = -1;
    EXPECT_FALSE(Fits(blocked, bar, 0, 6));
}

// The third argument is the count at which the scan stops, and the anchor is overwritten at each
// fit. Callers asking for 2 can therefore tell "exactly one place" from "more than one", and only
// a result of 1 makes the anchor the sole place.
TEST(RulesCountPlaces, StopsAtTheSecondFitAndReportsTheLastAnchor) {
    const auto single = Offsets("#");
    const auto square = Offsets("###/###/###");
    CellOffset anchor{-1, -1};
    EXPECT_EQ(CountPlaces(Board{}, single, 2, &anchor), 2);
    EXPECT_EQ(anchor, (CellOffset{1, 0}));  // (column, row) of the second cell scanned
    EXPECT_EQ(CountPlaces(Board{}, single, 1, &anchor), 1);
    EXPECT_EQ(anchor, (CellOffset{0, 0}));

    // One free cell at row 7, column 3, which comes back as column first: {3, 7}.
    Board one = Filled();
    one[7][3] = 0;
    EXPECT_EQ(CountPlaces(one, single, 2, &anchor), 1);
    EXPECT_EQ(anchor, (CellOffset{3, 7}));
    EXPECT_EQ(CountPlaces(Filled(), single, 2, &anchor), 0);
    EXPECT_EQ(anchor, (CellOffset{3, 7})) << "no fit leaves the anchor untouched";

    // The hole is three rows by four columns, so the 3 x 3 square has two anchors, columns 6 and 7
    // of row 7. The scan goes left to right and ends on {7, 7}.
    Board hole = Filled();
    for (int r = 7; r < 10; ++r)
        for (int c = 6; c < 10; ++c) hole[r][c] = 0;
    EXPECT_EQ(CountPlaces(hole, square, 2, &anchor), 2);
    EXPECT_EQ(anchor, (CellOffset{7, 7}));
    // Blocking the hole's lower left cell spoils the anchor at column 6 only; the square at
    // columns 7 to 9 still fits.
    hole[9][6] = 3;
    EXPECT_EQ(CountPlaces(hole, square, 2, &anchor), 1);
    EXPECT_EQ(anchor, (CellOffset{7, 7}));
}

// A code of -1 blocks a piece in Fits but doesn't count as filled here, so a line holding one
// isn't full. Row 10 lies past the last row and answers false.
TEST(RulesLines, FilledMeansCodeAboveZero) {
    Board board = Filled(3);
    EXPECT_TRUE(RowFull(board, 4));
    EXPECT_TRUE(ColumnFull(board, 9));
    // This one cell lies on both row 4 and column 9, so emptying it breaks both lines, while row 3
    // stays full.
    board[4][9] = 0;
    EXPECT_FALSE(RowFull(board, 4));
    EXPECT_FALSE(ColumnFull(board, 9));
    EXPECT_TRUE(RowFull(board, 3));
    board[3][0] = -1;
    EXPECT_FALSE(RowFull(board, 3));
    EXPECT_FALSE(ColumnFull(board, 0));
    EXPECT_FALSE(RowFull(board, 10));
}

// Lowers every listed cell once per listing, as clearing does.
void Lower(Board& board, const FullLines& lines) {
    // The check against 0 runs for each listing, so a code never drops from 0 to -1. A cell listed
    // twice can go from 2 to 0 in a single call.
    for (const BoardCell& cell : lines.cells())
        if (board[cell.row][cell.col] != 0) --board[cell.row][cell.col];
}

// A full row and a full column share one cell. With code 1 it is listed once, giving 10 + 10 - 1 =
// 19 cells; with code 2 or more it is listed for both lines, giving 20, so code 3 ends at 1 after
// one clearing.
TEST(RulesFullLines, CrossingCellsByCode) {
    struct Case {
        int crossingCode;
        int listedCells;
        int codeAfterOneClear;
    };
    // A plain block on the crossing goes once; locks are listed twice and lose two levels.
    const Case cases[] = {{1, 19, 0}, {2, 20, 0}, {3, 20, 1}};
    for (const Case& c : cases) {
        Board board{};
        for (int i = 0; i < kSize; ++i) {
            board[4][i] = 1;
            board[i][6] = 1;
        }
        board[4][6] = c.crossingCode;
        // Column 6, row 4: the crossing itself, so this single covered cell lies on both full
        // lines.
        const CellOffset covered[] = {{6, 4}};
        const FullLines lines = FindFullLines(board, covered, false);
        // These sizes are asserted rather than expected, because the lines below index element 0.
        ASSERT_EQ(lines.rows().size(), 1u);
        ASSERT_EQ(lines.columns().size(), 1u);
        EXPECT_EQ(lines.rows()[0], 4);
        EXPECT_EQ(lines.columns()[0], 6);
        EXPECT_EQ(lines.lines(), 2);
        EXPECT_EQ(lines.cellCount, c.listedCells) << "code " << c.crossingCode;
        Lower(board, lines);
        EXPECT_EQ(board[4][6], c.codeAfterOneClear) << "code " << c.crossingCode;
        EXPECT_EQ(board[4][0], 0);
        EXPECT_EQ(board[0][6], 0);
    }
}

// No full column crosses the lock here, so each clearing lists it once and takes one level: 3, 2,
// 1, then 0. The check at the top of the loop fails if the lock is gone too early.
TEST(RulesFullLines, DoubleLockNeedsThreeClearings) {
    Board board{};
    for (int i = 0; i < kSize; ++i) board[2][i] = 1;
    board[2][5] = 3;
    const CellOffset covered[] = {{0, 2}};
    for (int clearing = 1; clearing <= 3; ++clearing) {
        EXPECT_NE(board[2][5], 0) << "before clearing " << clearing;
        const FullLines lines = FindFullLines(board, covered, false);
        Lower(board, lines);
        // Lower has just emptied the rest of the row. Column 5 is left out of the refill because
        // writing 1 there would wipe out the level being tracked.
        for (int i = 0; i < kSize; ++i)
            if (i != 5) board[2][i] = 1;  // refill the row for the next clearing
    }
    EXPECT_EQ(board[2][5], 0);
}

// Clearing order is part of the contract: rows come in the order the covered cells first name
// them, not by index, and columns follow. Each row is listed whole, and the column then leaves out
// plain cells its rows have already taken.
TEST(RulesFullLines, RowsInFirstAppearanceOrderThenColumns) {
    Board board{};
    for (int i = 0; i < kSize; ++i) {
        board[5][i] = 1;
        board[3][i] = 1;
        board[i][2] = 1;
    }
    // The covered cells name rows 5, 4, 3 and 5 again. Row 4 has only its column 2 cell and isn't
    // full, and the repeated 5 adds nothing, which leaves 5 then 3.
    const CellOffset covered[] = {{2, 5}, {2, 4}, {2, 3}, {2, 5}};
    const FullLines lines = FindFullLines(board, covered, false);
    ASSERT_EQ(lines.rows().size(), 2u);
    EXPECT_EQ(lines.rows()[0], 5);
    EXPECT_EQ(lines.rows()[1], 3);
    ASSERT_EQ(lines.columns().size(), 1u);
    EXPECT_EQ(lines.columns()[0], 2);
    ASSERT_EQ(lines.cellCount, 28);  // 10 + 10 + the column without its two crossings
    // BoardCell is row then column, the reverse of CellOffset. Entries 0 to 9 are row 5, 10 to 19
    // are row 3, and from 20 on the column runs through rows 0, 1, 2, 4, 6 and so on.
    EXPECT_EQ(lines.cells()[0], (BoardCell{5, 0}));
    EXPECT_EQ(lines.cells()[10], (BoardCell{3, 0}));
    EXPECT_EQ(lines.cells()[20], (BoardCell{0, 2}));
    EXPECT_EQ(lines.cells()[22], (BoardCell{2, 2}));
    EXPECT_EQ(lines.cells()[23], (BoardCell{4, 2})) << "row 3 is taken with its row";
}

// The last argument makes FindFullLines treat the covered cells as filled although the board still
// has 0 there. Row 2 misses columns 3 and 4, so it is full only in preview, and all its 10 cells
// are listed. With nothing covered the same board has no full line.
TEST(RulesFullLines, PreviewCountsTheCoveredCells) {
    Board board{};
    for (int i = 0; i < kSize; ++i) board[2][i] = 1;
    board[2][3] = 0;
    board[2][4] = 0;
    const CellOffset covered[] = {{3, 2}, {4, 2}};
    EXPECT_EQ(FindFullLines(board, covered, false).lines(), 0);
    const FullLines preview = FindFullLines(board, covered, true);
    ASSERT_EQ(preview.rows().size(), 1u);
    EXPECT_EQ(preview.rows()[0], 2);
    EXPECT_EQ(preview.cellCount, 10);
    EXPECT_EQ(FindFullLines(board, {}, true).lines(), 0);
}

// A FillArray reads the other way round from a Board: 1 is a free cell and 0 an occupied one.
// ToFill does the conversion, so a board of code 2 counts all 20 lines and an empty board none.
TEST(RulesJudgeRemove, CountsRowsAndColumnsAllOccupied) {
    FillArray fill{};
    for (auto& row : fill) row.fill(1);
    EXPECT_EQ(JudgeRemove(fill), 0);
    fill[7].fill(0);
    EXPECT_EQ(JudgeRemove(fill), 1);
    for (auto& row : fill) row[2] = 0;
    EXPECT_EQ(JudgeRemove(fill), 2);
    // Freeing the cell where row 7 and column 2 cross breaks both lines at once, so the count
    // falls from 2 to 0.
    fill[7][2] = 1;
    EXPECT_EQ(JudgeRemove(fill), 0);
    EXPECT_EQ(JudgeRemove(ToFill(Filled(2))), 20);
    EXPECT_EQ(JudgeRemove(ToFill(Board{})), 0);
}

// Rows 0-1 full but for a 2 x 2 hole at columns 8-9, and row 9 full but for columns 0-2, with those
// columns full elsewhere: the bar of three and the square each complete four lines.
Board TwoFourLineHoles() {
    return MakeBoard({"1111111100", "1111111100", "1110000011", "1110000011", "1110000011", "1110000011",
                      "1110000011", "1110000011", "1110000011", "0001111111"});
}

// Templates 4 and 12 both reach four lines, and the lower id wins the tie. Excluding 4 brings out
// 12. With both excluded nothing reaches three lines, and the answer is {0, 0}.
TEST(RulesSelectBlock, LowestTemplateReachingTheMost) {
    const TemplateTable templates;
    const SelectLimits early = MaxRemoveLimits(300);
    EXPECT_EQ(SelectBlock(TwoFourLineHoles(), early.upperLimit, early.excluded1, early.excluded2, templates.Lookup()),
              (LineMaker{4, 4}));
    EXPECT_EQ(SelectBlock(TwoFourLineHoles(), 25, {4, 4}, {}, templates.Lookup()), (LineMaker{4, 12}));
    EXPECT_EQ(SelectBlock(TwoFourLineHoles(), 25, {4, 4}, {12, 12}, templates.Lookup()), (LineMaker{0, 0}));
}

TEST(RulesSelectBlock, ExcludedRangesAndTheThreeLineFloor) {
    const TemplateTable templates;
    // A 2 x 3 hole in the top-left corner; everything else on its lines is full.
    const Board wide = MakeBoard({"0001111111", "0001111111", "1110000000", "1110000000", "1110000000",
                                  "1110000000", "1110000000", "1110000000", "1110000000", "1110000000"});
    // Filling the hole completes rows 0 and 1 and columns 0 to 2, five lines in all.
    EXPECT_EQ(SelectBlock(wide, 25, {}, {}, templates.Lookup()), (LineMaker{5, 10}));
    const SelectLimits early = MaxRemoveLimits(300);
    EXPECT_EQ(SelectBlock(wide, early.upperLimit, early.excluded1, early.excluded2, templates.Lookup()),
              (LineMaker{0, 0}))
        << "without 10 and 11 two lines are the best, below the floor";

    // A 3 x 3 hole in the bottom-right corner: only the full square makes six lines.
    Board corner{};
    // Fills the cells that lie in the last three rows or the last three columns, but not in both.
    // Each of those six lines then misses only its part of the 3 x 3 corner.
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) corner[r][c] = (r >= 7) != (c >= 7) ? 1 : 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) corner[r][c] = 0;
    // The upper limit is inclusive: 25 still lets template 25 win, while 24 shuts it out and
    // leaves nothing at three lines or more.
    EXPECT_EQ(SelectBlock(corner, 25, {}, {}, templates.Lookup()), (LineMaker{6, 25}));
    EXPECT_EQ(SelectBlock(corner, 24, {}, {}, templates.Lookup()), (LineMaker{0, 0}));
}

// The search counts lines without copying the board per anchor; it must agree with laying each template
// on a fresh copy and counting with JudgeRemove.
TEST(RulesSelectBlock, AgreesWithLayingOnACopy) {
    const TemplateTable templates;
    // A fixed seed gives the same boards on every run. The standard fixes the output of mt19937,
    // and taking remainders avoids the distribution classes, whose results differ between
    // libraries. A failing trial number can therefore be replayed.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 300; ++trial) {
        Board board{};
        // Between 55 and 94 percent of the cells are filled, with codes 1 to 3.
        const int density = 55 + static_cast<int>(random() % 40);
        for (auto& row : board)
            for (int& cell : row)
                cell = static_cast<int>(random() % 100) < density ? 1 + static_cast<int>(random() % 3) : 0;
        // Ranges from 20 to 34. The lookup by operator[] below throws on a missing id, so the
        // shape table needs every id up to 34 apart from the excluded 5 to 9.
        const int upper = 20 + static_cast<int>(random() % 15);
        const ExcludedRange excluded{5, 9};

        LineMaker expected;
        for (int t = 1; t <= upper; ++t) {
            if (excluded.Contains(t)) continue;
            int value = 0;
            const FillArray fill = ToFill(board);
            for (int r = 0; r < kSize; ++r)
                for (int c = 0; c < kSize; ++c) {
                    // Anchors on occupied cells are skipped before the costlier Fits call.
                    if (fill[r][c] != 1 || !Fits(board, templates[t], r, c)) continue;
                    FillArray copy = fill;
                    // The row is reduced by y because y points up while rows count downwards.
                    // Writing 0 marks the cell as occupied for JudgeRemove.
                    for (const CellOffset& o : templates[t]) copy[r - o.y][c + o.x] = 0;
                    value = std::max(value, JudgeRemove(copy));
                }
            // The strict comparison keeps the earlier template on a tie, matching the lowest-id
            // rule of SelectBlock.
            if (value > expected.lines) expected = {value, t};
        }
        // Fewer than three lines count as no result, so a best of 2 is reset to the default before
        // comparing.
        if (expected.lines < 3) expected = {};
        ASSERT_EQ(SelectBlock(board, upper, excluded, {}, templates.Lookup()), expected) << "trial " << trial;
    }
}

// Each score limit belongs to the lower band: 500 still excludes 15 to 18, while 501 excludes 15
// to 17. A negative score falls into the lowest band.
TEST(RulesMaxRemove, LimitsByScore) {
    struct Case {
        int score;
        SelectLimits limits;
    };
    const Case cases[] = {
        {-5, {25, {10, 11}, {15, 18}}},   {500, {25, {10, 11}, {15, 18}}}, {501, {25, {10, 11}, {15, 17}}},
        {1000, {25, {10, 11}, {15, 17}}}, {1001, {25, {}, {}}},            {2000, {25, {}, {}}},
        {2001, {27, {}, {}}},             {3000, {27, {}, {}}},            {3001, {32, {28, 29}, {}}},
        {4000, {32, {28, 29}, {}}},       {4001, {34, {28, 29}, {33, 33}}}, {99999, {34, {28, 29}, {33, 33}}},
    };
    for (const Case& c : cases) EXPECT_EQ(MaxRemoveLimits(c.score), c.limits) << "score " << c.score;
    // A default range must contain nothing, since it stands for "no exclusion", whereas {33, 33}
    // holds exactly one id because both ends are inclusive.
    EXPECT_FALSE(ExcludedRange{}.Contains(0));
    EXPECT_FALSE(ExcludedRange{}.Contains(1));
    EXPECT_TRUE((ExcludedRange{33, 33}).Contains(33));
    EXPECT_FALSE((ExcludedRange{33, 33}).Contains(34));
}

// The expected pair is the template to give now and the debt carried to the next fill. A low r
// gives the piece and a high one holds it back as owed: in the 501 to 1000 band three lines pass
// at r 7 but are held at 8. More lines loosen this, so at 800 four lines pass even at 9.
TEST(RulesMaxRemove, DecisionTable) {
    struct Case {
        int score;
        int lines;
        int r;
        int owed;
        ForcedPiece expected;
    };
    const int t = 7;
    const Case cases[] = {
        // Below three lines nothing is forced and an owed piece stays owed.
        {300, 2, 0, 1, {0, 1}},
        {3500, 0, 9, 0, {0, 0}},
        // An owed piece is given whatever the score and r.
        {300, 3, 9, 1, {t, 0}},
        {1500, 3, 9, 1, {t, 0}},
        {4500, 4, 9, 1, {t, 0}},
        {500, 3, 9, 0, {t, 0}},
        {501, 3, 8, 0, {0, 1}},
        {1000, 3, 9, 0, {0, 1}},
        {800, 3, 7, 0, {t, 0}},
        {800, 4, 9, 0, {t, 0}},
        {1001, 3, 5, 0, {0, 1}},
        {1500, 3, 7, 0, {0, 1}},
        {1500, 3, 4, 0, {t, 0}},
        {2000, 4, 8, 0, {0, 1}},
        {1500, 4, 7, 0, {t, 0}},
        {1500, 5, 9, 0, {t, 0}},
        {2001, 3, 5, 0, {0, 1}},
        {2500, 4, 9, 0, {0, 1}},
        {2500, 4, 4, 0, {t, 0}},
        {4001, 3, 0, 0, {t, 0}},
        {4001, 5, 9, 0, {t, 0}},
        {9000, 6, 5, 0, {t, 0}},
    };
    // The template is 0 below three lines, the same pair SelectBlock returns when it finds nothing
    // good enough.
    for (const Case& c : cases)
        EXPECT_EQ(MaxRemoveDecision(c.score, {c.lines, c.lines >= 3 ? t : 0}, c.r, c.owed), c.expected)
            << "score " << c.score << " lines " << c.lines << " r " << c.r << " owed " << c.owed;
}

// The debt forces a piece but doesn't remember which one. The first call holds back template 12;
// the second has the same r of 7, which would hold again, yet gives its own template 9 and clears
// the debt.
TEST(RulesMaxRemove, HeldBackPieceIsGivenAtTheNextFill) {
    ForcedPiece first = MaxRemoveDecision(1500, {3, 12}, 7, 0);
    EXPECT_EQ(first, (ForcedPiece{0, 1}));
    ForcedPiece second = MaxRemoveDecision(1500, {3, 9}, 7, first.nextCertainly);
    EXPECT_EQ(second, (ForcedPiece{9, 0}));
}

// Both pairs are inclusive: draws r from firstR to lastR select templates first to last.
struct PoolRow {
    int firstR, lastR, first, last;
};
// Rows must be in rising r and cover 0 to 99 without a gap, which the next test checks. Template
// ranges may overlap: in pool 6, templates 30 to 32 can come from their own rows and again from
// the last one, 30 to 34.
const std::map<int, std::vector<PoolRow>> kPools = {
    {1, {{0, 5, 1, 1}, {6, 15, 2, 3}, {16, 27, 4, 5}, {28, 47, 6, 9}, {48, 52, 12, 12}, {53, 64, 13, 14},
         {65, 99, 19, 25}}},
    {2, {{0, 5, 1, 1}, {6, 45, 2, 9}, {46, 60, 12, 14}, {61, 64, 18, 18}, {65, 99, 19, 25}}},
    {3, {{0, 26, 1, 9}, {27, 62, 10, 18}, {63, 92, 19, 24}, {93, 99, 25, 25}}},
    {4, {{0, 9, 1, 5}, {10, 21, 6, 9}, {22, 29, 10, 11}, {30, 38, 12, 14}, {39, 54, 15, 18}, {55, 84, 19, 24},
         {85, 91, 25, 25}, {92, 99, 26, 27}}},
    {5, {{0, 17, 1, 9}, {18, 25, 10, 11}, {26, 31, 12, 14}, {32, 47, 15, 18}, {48, 67, 19, 22},
         {68, 73, 23, 24}, {74, 82, 25, 25}, {83, 90, 26, 27}, {91, 99, 30, 32}}},
    {6, {{0, 17, 1, 9}, {18, 25, 10, 11}, {26, 31, 12, 14}, {32, 43, 15, 18}, {44, 63, 19, 22},
         {64, 67, 23, 24}, {68, 77, 25, 25}, {78, 83, 26, 27}, {84, 89, 30, 31}, {90, 96, 32, 32},
         {97, 99, 30, 34}}},
};

// The table is checked along with the code: each row has to start where the one before ended, and
// the last has to end at 99, so a typing slip shows as a table gap. An unknown pool, or an r
// outside 0 to 99, falls back to template 1.
TEST(RulesPools, EveryRowAtBothBoundaries) {
    for (const auto& [pool, rows] : kPools) {
        int expectedStart = 0;
        for (const PoolRow& row : rows) {
            ASSERT_EQ(row.firstR, expectedStart) << "test table gap in pool " << pool;
            expectedStart = row.lastR + 1;
            const TemplateRange range{row.first, row.last};
            EXPECT_EQ(PoolRange(pool, row.firstR), range) << "pool " << pool << " r " << row.firstR;
            EXPECT_EQ(PoolRange(pool, row.lastR), range) << "pool " << pool << " r " << row.lastR;
            for (int r = row.firstR; r <= row.lastR; ++r) ASSERT_EQ(PoolRange(pool, r), range) << pool << "/" << r;
        }
        EXPECT_EQ(expectedStart, 100);
    }
    EXPECT_EQ(PoolRange(0, 50), (TemplateRange{1, 1}));
    EXPECT_EQ(PoolRange(7, 50), (TemplateRange{1, 1}));
    EXPECT_EQ(PoolRange(3, 100), (TemplateRange{1, 1}));
    EXPECT_EQ(PoolRange(3, -1), (TemplateRange{1, 1}));
}

// The draw functions stand in for the random source. A range of several templates asks with both
// ends, here 30 and 34. A result beyond the range is pulled back, so 99 in the range 2 to 9 gives
// 9.
TEST(RulesPools, DrawIsInclusiveAndClamped) {
    std::vector<std::pair<int, int>> asked;
    auto lowest = [&](int a, int b) {
        asked.emplace_back(a, b);
        return a;
    };
    auto highest = [](int, int b) { return b; };
    auto wild = [](int, int) { return 99; };
    EXPECT_EQ(PoolTemplate(6, 97, lowest), 30);
    EXPECT_EQ(PoolTemplate(6, 97, highest), 34);
    EXPECT_EQ(PoolTemplate(1, 3, lowest), 1);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{30, 34}})) << "a single template needs no draw";
    EXPECT_EQ(PoolTemplate(2, 10, wild), 9);
}

// A positive refresh gives pool 1 at whatever score, even 8000, while 0 or -1 leaves the choice to
// the score.
TEST(RulesPools, PoolForScoreAndRefresh) {
    struct Case {
        int score, refresh, pool;
    };
    const Case cases[] = {{0, 0, 1},    {500, 0, 1},  {501, 0, 2},  {600, 2, 1},  {600, 1, 1},
                          {1000, 0, 2}, {1001, 0, 3}, {2000, 0, 3}, {2001, 0, 4}, {3000, 0, 4},
                          {3001, 0, 5}, {4000, 0, 5}, {4001, 0, 6}, {8000, 1, 1}, {8000, -1, 6}};
    for (const Case& c : cases) EXPECT_EQ(PoolForScore(c.score, c.refresh), c.pool) << c.score << "/" << c.refresh;
}

// A turn maps (x, y) to (y, -x): a cell to the right goes below, because y points up.
TEST(RulesTurning, QuarterTurnsAndAllSides) {
    EXPECT_EQ(TurnClockwise({1, 0}), (CellOffset{0, -1}));
    EXPECT_EQ(TurnClockwise({0, -1}), (CellOffset{-1, 0}));
    EXPECT_EQ(TurnClockwise({2, 3}), (CellOffset{3, -2}));

    // Only a vertical slot of three is free: the bar fits after a turn but not as it is.
    Board slot = Filled();
    // AfterChange tests the shape as it stands, AllSides its three turns. The corner-shaped hook
    // can't lie in a straight slot on any side.
    for (int r = 4; r < 7; ++r) slot[r][5] = 0;
    const auto bar = Offsets("###");
    EXPECT_FALSE(AfterChange(slot, bar));
    EXPECT_TRUE(AllSides(slot, bar));
    const auto hook = Offsets("##/#.");
    EXPECT_FALSE(AllSides(slot, hook));

    // An L that fits only as drawn: the three turns do not count the unturned shape.
    Board corner = Filled();
    corner[0][0] = corner[0][1] = corner[1][0] = 0;
    EXPECT_TRUE(AfterChange(corner, hook));
    EXPECT_FALSE(AllSides(corner, hook));
}

// With repeat 0 a star on the centre pays even at k 0, where no star pays nothing. At repeat 2 the
// star no longer helps at k 2, though k 1 and 3 pay without it, and at repeat 4 neither case pays.
TEST(RulesTurning, IsDeductCoin) {
    struct Case {
        bool starOnCentre;
        int repeat, k;
        bool pays;
    };
    const Case cases[] = {
        {true, 0, 0, true},   {true, 0, 2, true},   {false, 0, 0, false}, {false, 0, 1, true},
        {false, 0, 3, true},  {false, 2, 0, false}, {false, 2, 1, true},  {true, 2, 2, false},
        {false, 2, 3, true},  {false, 4, 1, false}, {true, 4, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDeductCoin(c.starOnCentre, c.repeat, c.k), c.pays)
            << c.starOnCentre << " R " << c.repeat << " k " << c.k;
}

}  // namespace
}  // namespace rules
