// Every shipped challenge level, started as the challenge page starts it and played through the real
// game's pointer events along the solver's winning line: after every placement the game's board,
// flowers, goal and progress are what the solver's rules predict, and the last placement opens the
// completion panel. Positions the levels do not reach (a lock on a crossing, a refilled flower cell, a
// clear that passes the goal) are laid out as records and played the same way.
#include <string>
#include <vector>

#include "level_file.h"
#include "modes/level_manager.h"
#include "scenario_world.h"
#include "screens/setting.h"
#include "solver.h"

namespace brevora::scenario {
namespace {

namespace fs = std::filesystem;
using challenge::Kind;

const fs::path kAssets = fs::path(BREVORA_SOURCE_DIR) / "assets";

std::vector<std::string> CodeRows(const challenge::Position& position) {
    std::vector<std::string> rows;
    for (const auto& row : position.codes) {
        std::string text;
        for (const int code : row) text += static_cast<char>('0' + code);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> FlowerRows(const challenge::Position& position) {
    std::vector<std::string> rows;
    for (int r = 0; r < 10; ++r) {
        std::string text;
        for (int c = 0; c < 10; ++c) text += position.flowers[static_cast<std::size_t>(r * 10 + c)] ? '1' : '0';
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> Strings(const nlohmann::ordered_json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.get<std::string>());
    return out;
}

bool Has(const nlohmann::ordered_json& list, const std::string& name) {
    for (const auto& item : list)
        if (item == name) return true;
    return false;
}

class ChallengePlay : public ScenarioWorld {
protected:
    // The board the game shows agrees with the solver's position.
    void ExpectSamePosition(const challenge::Position& expected, const std::string& when) {
        SCOPED_TRACE(when);
        const nlohmann::ordered_json dump = Dump();
        EXPECT_EQ(Strings(dump["board"]), CodeRows(expected));
        EXPECT_EQ(Strings(dump["stars"]), FlowerRows(expected));
        ASSERT_TRUE(dump["level"].is_object());
        EXPECT_EQ(dump["level"]["target"], expected.goal);
        EXPECT_EQ(dump["level"]["progress"], expected.progress);
    }

    // Lays the moves through pointer drags, comparing after each; true when the completion panel opened.
    bool PlayLine(const challenge::Level& level, const std::vector<challenge::Move>& moves) {
        challenge::Position position = challenge::Start(level);
        ExpectSamePosition(position, "at the start");
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const challenge::Move& move = moves[i];
            const auto problem = Drag(std::to_string(move.slot), move.row, move.col);
            EXPECT_FALSE(problem) << "move " << i << ": " << *problem;
            if (problem) return false;
            challenge::Play(level, position, move);
            if (i + 1 < moves.size()) {
                EXPECT_TRUE(Settle());
                ExpectSamePosition(position, "after move " + std::to_string(i));
            }
        }
        // The completion panel stays open for its timer only: look for it while it is shown.
        for (int frames = 0; frames < 600; frames += 6) {
            if (Has(Dump()["panels"], "complete")) {
                ExpectSamePosition(position, "at the completion panel");
                return true;
            }
            Frames(6);
        }
        return false;
    }

    static Target TargetOf(Kind kind) { return kind == Kind::Clear ? Target::Cleard : Target::Gather; }
};

// ---- the shipped levels -------------------------------------------------------------------------

struct ShippedLevel {
    const char* set;
    int levelId;
};

void PrintTo(const ShippedLevel& level, std::ostream* out) { *out << level.set << "/" << level.levelId; }

class LevelReplay : public ChallengePlay, public ::testing::WithParamInterface<ShippedLevel> {};

TEST_P(LevelReplay, WinningLineReachesTheCompletionPanel) {
    const ShippedLevel& shipped = GetParam();
    const fs::path file = kAssets / "levels" / shipped.set / (std::to_string(shipped.levelId) + ".json");
    std::string error;
    const std::optional<challenge::Level> level = challenge::ReadLevel(file, kAssets, &error);
    ASSERT_TRUE(level) << error;
    const challenge::Solution solution = challenge::Solve(*level);
    ASSERT_TRUE(solution.winnable);

    Setting::Instance->SwitchChallenge();
    Setting::Instance->ReadFlowerMode(TargetOf(level->kind), shipped.levelId);
    ASSERT_TRUE(Settle());
    const nlohmann::ordered_json dump = Dump();
    ASSERT_TRUE(dump["level"].is_object());
    EXPECT_EQ(dump["level"]["levelId"], shipped.levelId);
    EXPECT_EQ(dump["level"]["kind"], level->kind == Kind::Clear ? "Common" : "Flower");
    // The dump lists the shown slots: 3 + divide.
    ASSERT_EQ(dump["tray"].size(), level->tray.size());
    for (std::size_t slot = 0; slot < level->tray.size(); ++slot) {
        ASSERT_TRUE(dump["tray"][slot].is_object()) << "slot " << slot;
        EXPECT_EQ(dump["tray"][slot]["template"].dump(), level->tray[slot].name) << "slot " << slot;
    }
    EXPECT_TRUE(PlayLine(*level, solution.moves));
}

std::vector<ShippedLevel> AllShippedLevels() {
    std::vector<ShippedLevel> levels;
    for (int id = 0; id <= 29; ++id) levels.push_back({"common", id});
    for (int id = 102; id <= 108; ++id) levels.push_back({"common", id});
    for (int id = 0; id <= 13; ++id) levels.push_back({"flower", id});
    for (int id = 101; id <= 107; ++id) levels.push_back({"flower", id});
    return levels;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelReplay, ::testing::ValuesIn(AllShippedLevels()),
                         [](const ::testing::TestParamInfo<ShippedLevel>& row) {
                             return std::string(row.param.set) + "_" + std::to_string(row.param.levelId);
                         });

// ---- positions laid out as records --------------------------------------------------------------

struct PositionCase {
    const char* name;
    Kind kind;
    int target;
    // Ten rows: '.' empty, '1'..'3' codes, 'f' a flower on a block, 'g' a flower on a lock.
    std::vector<std::string> board;
    std::vector<int> tray;
    std::vector<challenge::Move> moves;
    challenge::State end;
};

void PrintTo(const PositionCase& position, std::ostream* out) { *out << position.name; }

class PositionReplay : public ChallengePlay, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionReplay, GameAgreesWithTheSolverRules) {
    const PositionCase& c = GetParam();
    LevelData record;
    record.levelId = 900;
    record.divide = static_cast<int>(c.tray.size()) - 3;
    record.target = c.target;
    challenge::Level level;
    level.kind = c.kind;
    level.target = c.target;
    level.divide = record.divide;
    for (int r = 0; r < 10; ++r)
        for (int col = 0; col < 10; ++col) {
            const char ch = c.board[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
            const int code = ch == 'f' ? 1 : ch == 'g' ? 2 : ch == '.' ? 0 : ch - '0';
            record.gridblocks.push_back(code);
            record.targetflower.push_back(ch == 'f' || ch == 'g');
            level.codes[r][col] = code;
            level.flowers[static_cast<std::size_t>(r * 10 + col)] = ch == 'f' || ch == 'g';
        }
    for (const int id : c.tray) {
        record.underblocks.push_back(std::to_string(id));
        std::string error;
        const std::optional<challenge::Piece> piece = challenge::ReadPiece(kAssets, std::to_string(id), &error);
        ASSERT_TRUE(piece) << error;
        level.tray.push_back(*piece);
    }
    ASSERT_EQ(challenge::Replay(level, c.moves), c.end) << "the case itself";

    // Laid out as the level start does once the mode is chosen.
    Setting::Instance->SwitchChallenge();
    builder().mode = c.kind == Kind::Clear ? Mode::Common : Mode::Flower;
    builder().target = TargetOf(c.kind);
    Setting::Instance->RestoreLevel(record);
    ASSERT_TRUE(Settle());

    if (c.end == challenge::State::Won) {
        EXPECT_TRUE(PlayLine(level, c.moves));
        return;
    }
    challenge::Position position = challenge::Start(level);
    ExpectSamePosition(position, "at the start");
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        const auto problem = Drag(std::to_string(c.moves[i].slot), c.moves[i].row, c.moves[i].col);
        ASSERT_FALSE(problem) << "move " << i << ": " << *problem;
        challenge::Play(level, position, c.moves[i]);
        if (i + 1 < c.moves.size() || c.end == challenge::State::Playing) {
            EXPECT_TRUE(Settle());
            ExpectSamePosition(position, "after move " + std::to_string(i));
        }
    }
    if (c.end == challenge::State::Playing) {
        EXPECT_FALSE(Has(Dump()["panels"], "complete"));
        EXPECT_FALSE(Has(Dump()["panels"], "fail"));
        return;
    }
    bool failed = false;
    for (int frames = 0; frames < 600 && !failed; frames += 6) {
        failed = Has(Dump()["panels"], "fail");
        if (!failed) Frames(6);
    }
    EXPECT_TRUE(failed) << "the failure panel";
    ExpectSamePosition(position, "at the failure panel");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PositionReplay,
    ::testing::Values(
        // The L closes row 3 and column 3 around a lock on their crossing: lowered twice, it leaves and
        // counts once.
        PositionCase{"LockOnACrossing", Kind::Clear, 17,
                     {"...1......", "...1......", "..........", "11.2111111", "...1......", "...1......",
                      "...1......", "...1......", "...1......", "...1......"},
                     {6, 1, 1}, {{0, 2, 2}}, challenge::State::Playing},
        // A double lock on the same crossing loses both locks and stays; closing its row again later
        // removes it, and only then does it count.
        PositionCase{"DoubleLockCountsWhenItsBlockLeaves", Kind::Clear, 17,
                     {"...1......", "...1......", "..........", "11.3111111", "...1......", "...1......",
                      "...1......", "...1......", "...1......", "...1......"},
                     {6, 4, 23, 1, 1}, {{0, 2, 2}, {1, 3, 0}, {2, 3, 4}, {3, 3, 9}}, challenge::State::Playing},
        // A lock on a cleared row breaks and its block stays: no progress for it.
        PositionCase{"LockBreaksWithoutCounting", Kind::Clear, 9,
                     {"1211311.11", "..........", "..........", "..........", "..........", "..........",
                      "..........", "..........", "..........", ".........."},
                     {1, 1, 1}, {{0, 0, 7}}, challenge::State::Playing},
        // One clear gathers two flowers where one was needed: the goal is passed and the level won.
        PositionCase{"FlowersPastTheGoalWin", Kind::Gather, 1,
                     {"f1g1f11.11", "..........", "..........", "..........", "..........", "..........",
                      "..........", "..........", "..........", ".........."},
                     {1, 1, 1}, {{0, 0, 7}}, challenge::State::Won},
        // The gathered flower's flag stays on its empty cell until a placement fills the cell again,
        // which drops it; the second flower is still needed.
        PositionCase{"RefilledFlowerCell", Kind::Gather, 2,
                     {"f111111.11", "..........", "..........", "..........", "..........", "1111f11.11",
                      "..........", "..........", "..........", ".........."},
                     {1, 1, 4}, {{0, 0, 7}, {1, 0, 0}}, challenge::State::Playing},
        // The single cell fills a hole without closing a line and leaves the squares no place: lost.
        PositionCase{"NoPieceFitsAfterwards", Kind::Clear, 80,
                     {".1111.1111", "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111.", ".1111.1111",
                      "1.1111.111", "11.1111.11", "111.1111.1", "1111.1111."},
                     {1, 12, 12}, {{0, 0, 0}}, challenge::State::Lost}),
    [](const ::testing::TestParamInfo<PositionCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace brevora::scenario
