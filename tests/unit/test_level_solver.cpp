// The challenge rules the level solver plays by, the solver's search, and the shipped level files: every
// level is a valid record, the game reads it as the solver does, and the solver finds a winning line that
// replays to a win.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "level_file.h"
#include "modes/level_manager.h"
#include "piece_shapes.h"
#include "solver.h"

namespace {

namespace fs = std::filesystem;
using challenge::Kind;
using challenge::Level;
using challenge::Move;
using challenge::State;

const fs::path kAssets = fs::path(BREVORA_SOURCE_DIR) / "assets";

challenge::Piece PieceOf(int id) { return {std::to_string(id), piece_shapes::Offsets(piece_shapes::kShapes.at(id))}; }

// Ten rows of ten characters: '.' empty, '1'..'3' codes, 'f' a flower on a block, 'g' a flower on a lock,
// 'o' a flower flag left on an empty cell.
Level MakeLevel(Kind kind, int target, const std::vector<std::string>& rows, const std::vector<int>& tray) {
    Level level;
    level.kind = kind;
    level.target = target;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            level.codes[r][c] = ch == 'f' ? 1 : ch == 'g' ? 2 : (ch >= '1' && ch <= '3') ? ch - '0' : 0;
            level.flowers[static_cast<std::size_t>(r * 10 + c)] = ch == 'f' || ch == 'g' || ch == 'o';
        }
    for (const int id : tray) level.tray.push_back(PieceOf(id));
    level.divide = static_cast<int>(tray.size()) - 3;
    return level;
}

std::vector<std::string> Rows(const challenge::Position& position) {
    std::vector<std::string> rows;
    for (int r = 0; r < 10; ++r) {
        std::string row;
        for (int c = 0; c < 10; ++c) {
            const int code = position.codes[r][c];
            const bool flag = position.flowers[static_cast<std::size_t>(r * 10 + c)];
            row += code == 0 ? (flag ? 'o' : '.') : flag ? (code == 1 ? 'f' : 'g') : static_cast<char>('0' + code);
        }
        rows.push_back(row);
    }
    return rows;
}

// ---- one placement under the challenge rules ------------------------------------------------------

struct PlacementCase {
    const char* name;
    Kind kind;
    int target;
    std::vector<std::string> before;
    std::vector<int> tray;
    Move move;
    std::vector<std::string> after;
    int lines, gone, locksHit, progress, goal;
    State state;
};

class ChallengePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ChallengePlacement, LowersCodesCountsProgressAndJudges) {
    const PlacementCase& c = GetParam();
    const Level level = MakeLevel(c.kind, c.target, c.before, c.tray);
    challenge::Position position = challenge::Start(level);
    ASSERT_TRUE(challenge::Fits(position, level.tray[static_cast<std::size_t>(c.move.slot)], c.move.row, c.move.col));
    const challenge::Step step = challenge::Play(level, position, c.move);
    EXPECT_EQ(Rows(position), c.after);
    EXPECT_EQ(step.lines, c.lines);
    EXPECT_EQ(step.gone, c.gone);
    EXPECT_EQ(step.locksHit, c.locksHit);
    EXPECT_EQ(position.progress, c.progress);
    EXPECT_EQ(position.goal, c.goal);
    EXPECT_EQ(challenge::Judge(level, position), c.state);
}

const std::vector<std::string> kEmpty(10, "..........");

INSTANTIATE_TEST_SUITE_P(
    Rules, ChallengePlacement,
    ::testing::Values(
        // A single cell closing row 0 and column 0: the blocks at the crossing leave once.
        PlacementCase{"PlainCrossingEmptiesTheBoard", Kind::Clear, 18,
                      {".111111111", "1.........", "1.........", "1.........", "1.........", "1.........",
                       "1.........", "1.........", "1.........", "1........."},
                      {1, 2, 2}, {0, 0, 0}, kEmpty, 2, 19, 0, 19, 19, State::Won},
        // The L closes row 3 and column 3 around their crossing (3,3): its lock is lowered twice and
        // leaves; the L's own corner at (2,2) stays.
        PlacementCase{"LockOnACrossing", Kind::Clear, 17,
                      {"...1......", "...1......", "..........", "11.2111111", "...1......", "...1......",
                       "...1......", "...1......", "...1......", "...1......"},
                      {6, 1, 1}, {0, 2, 2},
                      {"..........", "..........", "..1.......", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      2, 19, 1, 19, 20, State::Playing},
        // A lock on a cleared row breaks and the block stays: it does not count; a double lock there
        // becomes a lock.
        PlacementCase{"LockBreaks", Kind::Clear, 9,
                      {"1211311.11", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      {1, 1, 1}, {0, 0, 7},
                      {".1..2.....", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      1, 8, 2, 8, 10, State::Playing},
        // A double lock on a crossing loses both its locks at once and stays as a plain block.
        PlacementCase{"DoubleLockOnACrossing", Kind::Clear, 17,
                      {"...1......", "...1......", "..........", "11.3111111", "...1......", "...1......",
                       "...1......", "...1......", "...1......", "...1......"},
                      {6, 1, 1}, {0, 2, 2},
                      {"..........", "..........", "..1.......", "...1......", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      2, 18, 2, 18, 20, State::Playing},
        // Flowers leave with their blocks; one on a lock stays until its block leaves. Passing the goal
        // (two gathered, one needed) wins.
        PlacementCase{"FlowersGatheredPastTheGoal", Kind::Gather, 1,
                      {"f1g1f11.11", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      {1, 1, 1}, {0, 0, 7},
                      {"o.f.o.....", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      1, 9, 1, 2, 1, State::Won},
        // A cell whose flower left is filled again: the placed block carries no flower, so clearing it
        // later gathers nothing.
        PlacementCase{"RefilledFlowerCell", Kind::Gather, 1,
                      {"o111111111", "..........", "..........", "..........", "..........", "..........",
                       "..........", "..........", "..........", ".........."},
                      {1, 1, 1}, {0, 0, 0}, kEmpty, 1, 10, 0, 0, 1, State::Playing},
        // The last placement leaves no remaining piece a place: lost.
        PlacementCase{"NoPieceFitsAfterwards", Kind::Clear, 80,
                      {".1111.1111", "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111.", ".1111.1111",
                       "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111."},
                      {1, 12, 12}, {0, 0, 0},
                      {"11111.1111", "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111.", ".1111.1111",
                       "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111."},
                      0, 0, 0, 0, 81, State::Lost}),
    [](const ::testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

// The goal of a clearing level grows by every placed piece: target 20 and a 4-cell piece need 24.
TEST(ChallengeRules, ClearingGoalGrowsWithEveryPlacedPiece) {
    const Level level = MakeLevel(Kind::Clear, 20, kEmpty, {13, 1, 1});
    challenge::Position position = challenge::Start(level);
    challenge::Play(level, position, {0, 5, 0});
    EXPECT_EQ(position.goal, 24);
    EXPECT_EQ(position.progress, 0);
    EXPECT_EQ(challenge::Judge(level, position), State::Playing);
}

// ---- the search ---------------------------------------------------------------------------------

struct SolveCase {
    const char* name;
    Kind kind;
    int target;
    std::vector<std::string> board;
    std::vector<int> tray;
    bool winnable;
    std::size_t shortest;  // pieces of the shortest line when winnable
};

class SolverSearch : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolverSearch, FindsAWinningLineOrProvesThereIsNone) {
    const SolveCase& c = GetParam();
    const Level level = MakeLevel(c.kind, c.target, c.board, c.tray);
    for (const bool shortest : {false, true}) {
        const challenge::Solution solution = challenge::Solve(level, {shortest, 0});
        EXPECT_TRUE(solution.complete);
        ASSERT_EQ(solution.winnable, c.winnable) << (shortest ? "shortest" : "any");
        if (!c.winnable) continue;
        EXPECT_EQ(challenge::Replay(level, solution.moves), State::Won);
        if (shortest) {
            EXPECT_EQ(solution.moves.size(), c.shortest);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Search, SolverSearch,
    ::testing::Values(
        // Two bands with a 2 x 2 hole each side: only the square, laid twice in the holes, empties them;
        // the single cell in the tray would only add a block.
        SolveCase{"TwoSquares", Kind::Clear, 32,
                  {"..........", "..........", "..........", "1111..1111", "1111..1111", "..........",
                   "..........", "11..111111", "11..111111", ".........."},
                  {1, 12, 12}, true, 2},
        // The same bands with an L-shaped hole the tray has no piece for: no order of it empties them.
        SolveCase{"NoWay", Kind::Clear, 33,
                  {"..........", "..........", "..........", "1111..1111", "1111..1111", "..........",
                   "..........", "111.111111", "11..111111", ".........."},
                  {12, 12, 2}, false, 0},
        // The lock in row 3 needs the row cleared twice: the bar clears it once, then the two long bars
        // fill the nine empty cells beside the block the lock left.
        SolveCase{"LockNeedsTwoClears", Kind::Clear, 7,
                  {"..........", "..........", "..........", "2111111...", "..........", "..........",
                   "..........", "..........", "..........", ".........."},
                  {23, 4, 13}, true, 3},
        // With five cells left after the first clear the block under the lock stays for good.
        SolveCase{"LockLeftStanding", Kind::Clear, 7,
                  {"..........", "..........", "..........", "2111111...", "..........", "..........",
                   "..........", "..........", "..........", ".........."},
                  {4, 13, 1}, false, 0},
        // Three flowers, two needed: one clear of the row with two of them is enough.
        SolveCase{"TwoOfThreeFlowers", Kind::Gather, 2,
                  {"f1f1111...", "..........", "..........", "..........", "..........", ".....f1111",
                   "..........", "..........", "..........", ".........."},
                  {4, 1, 1}, true, 1}),
    [](const ::testing::TestParamInfo<SolveCase>& row) { return std::string(row.param.name); });

// ---- the shipped levels -------------------------------------------------------------------------

struct LevelSet {
    const char* folder;
    Kind kind;
    std::set<int> ids;
};

std::set<int> Range(int first, int last, std::set<int> more = {}) {
    for (int id = first; id <= last; ++id) more.insert(id);
    return more;
}

TEST(ShippedLevels, EveryLevelIsAValidRecordTheGameReadsAndIsWinnable) {
    const LevelSet sets[] = {
        {"common", Kind::Clear, Range(0, 29, Range(102, 108))},
        {"flower", Kind::Gather, Range(0, 13, Range(101, 107))},
    };
    for (const LevelSet& set : sets) {
        std::set<int> found;
        for (const fs::path& file : challenge::LevelFiles(kAssets / "levels" / set.folder)) {
            SCOPED_TRACE(file.string());
            std::string error;
            const std::optional<Level> level = challenge::ReadLevel(file, kAssets, &error);
            ASSERT_TRUE(level) << error;
            EXPECT_EQ(std::to_string(level->levelId), file.stem().string());
            found.insert(level->levelId);

            // The game reads the same board and tray.
            const std::optional<LevelData> record = LevelManager::GetBlockData(file);
            ASSERT_TRUE(record);
            ASSERT_TRUE(record->HasBoard());
            EXPECT_EQ(record->target, level->target);
            EXPECT_EQ(record->divide, level->divide);
            std::vector<std::string> trayNames;
            for (const challenge::Piece& piece : level->tray) trayNames.push_back(piece.name);
            EXPECT_EQ(record->TrayPieces(), trayNames);
            int flowers = 0;
            for (int i = 0; i < challenge::kCells; ++i) {
                EXPECT_EQ(record->gridblocks[static_cast<std::size_t>(i)], level->codes[i / 10][i % 10]);
                EXPECT_EQ(record->targetflower[static_cast<std::size_t>(i)], level->flowers[static_cast<std::size_t>(i)]);
                // A flower only on a block: an empty cell's flower could never be gathered.
                if (level->flowers[static_cast<std::size_t>(i)]) {
                    EXPECT_GT(level->codes[i / 10][i % 10], 0) << "cell " << i;
                    ++flowers;
                }
            }
            if (set.kind == Kind::Clear) {
                EXPECT_EQ(level->target, challenge::FilledCells(level->codes)) << "the board must be emptied";
            } else {
                EXPECT_GE(level->target, 1);
                EXPECT_LE(level->target, flowers);
            }
            EXPECT_EQ(challenge::Judge(*level, challenge::Start(*level)), State::Playing);

            const challenge::Solution solution = challenge::Solve(*level);
            ASSERT_TRUE(solution.winnable);
            EXPECT_EQ(challenge::Replay(*level, solution.moves), State::Won);
        }
        EXPECT_EQ(found, set.ids) << set.folder;
    }
}

}  // namespace
