// Challenge boards laid out from level files and played with real drags: the growing goal of a Common
// level, locks that break, flowers gathered at once while the title counts up, the win (also past the
// goal), the loss, faulty level files; and the stars of the endless game's deals.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "modes/level_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "scenario_world.h"
#include "screens/setting.h"

namespace brevora::scenario {
namespace {

const std::string kLevels = BREVORA_SOURCE_DIR "/tests/fixtures/levels";

bool Has(const std::vector<std::string>& sounds, const std::string& name) {
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

class LevelTest : public ScenarioWorld {
protected:
    void SetUp() override {
        ScenarioWorld::SetUp();
        ASSERT_NE(LevelManager::Instance, nullptr);
        LevelManager::Instance->asscommon = LevelManager::ListSet(kLevels + "/common");
        LevelManager::Instance->assflower = LevelManager::ListSet(kLevels + "/flower");
    }

    // Starts a level as a card does, from the endless game: the challenge game has no hold box, and the
    // level of that kind is read from its set and laid out.
    void StartLevel(Target kind, int levelId) {
        Builder& b = builder();
        if (b.box && b.box->transform().parent()) b.box->transform().parent()->gameObject().SetActive(false);
        Setting::Instance->ReadFlowerMode(kind, levelId);
        ASSERT_EQ(b.mode, kind == Target::Gather ? Mode::Flower : Mode::Common);
        ASSERT_TRUE(Settle());
        TakeEvents();
    }

    nlohmann::ordered_json Level() { return Dump()["level"]; }

    // Lays the piece of a slot with a real drag and waits until everything it started has ended.
    void Lay(int slot, int row, int col) {
        const auto problem = Drag(std::to_string(slot), row, col);
        ASSERT_FALSE(problem) << *problem;
        ASSERT_TRUE(Settle());
    }

    // Runs frames until the condition holds (at most limit frames); false if it never did.
    bool FramesUntil(const std::function<bool()>& condition, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }

    engine::GameObject* LockOf(int row, int col) { return engine::ChildAt(engine::ChildAt(Cell(row, col), 1), 2); }
};

// ---- the growing goal ---------------------------------------------------------------------------

TEST_F(LevelTest, ACommonGoalGrowsByEveryPieceLaidAndIsWonWhenTheBoardIsEmpty) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, 1));
    nlohmann::ordered_json level = Level();
    EXPECT_EQ(level["levelId"], 1);
    EXPECT_EQ(level["kind"], "Common");
    EXPECT_EQ(level["target"], 20);
    EXPECT_EQ(level["progress"], 0);
    EXPECT_EQ(level["blocks_left"], 20);

    struct Step {
        int slot, row, col;
        int progress, target;
        bool won;
    };
    // The square clears rows 0 and 1: the level's 16 blocks there and its own 4 are 20, but laying it
    // asked for 4 more, so 20 of 24; the bar clears nothing and asks for 5; the last cell clears row 5.
    const Step steps[] = {
        {0, 0, 0, 20, 24, false},
        {1, 5, 4, 20, 29, false},
        {2, 5, 9, 30, 30, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("slot " + std::to_string(step.slot));
        ASSERT_NO_FATAL_FAILURE(Lay(step.slot, step.row, step.col));
        level = Level();
        EXPECT_EQ(level["progress"], step.progress);
        EXPECT_EQ(level["target"], step.target);
        EXPECT_EQ(level["title"], std::to_string(step.progress) + "/" + std::to_string(step.target));
        const std::vector<std::string> sounds = TakeSounds();
        EXPECT_EQ(Has(sounds, "block_new"), step.won);
        EXPECT_FALSE(Has(sounds, "block_lose"));
    }
    EXPECT_EQ(level["blocks_left"], 0);
    EXPECT_FALSE(control().isuse);
    // The blocks that flew off are back in their pool once they have left the screen.
    Frames(200);
    EXPECT_EQ(builder().jumpblockemploy->transform().childCount(), 0);
    EXPECT_GT(builder().jumpblockcycle->transform().childCount(), 0);
    EXPECT_FALSE(builder().awarding);
}

TEST_F(LevelTest, AClearThatPassesOverTheGoalWins) {
    // 24 blocks on the board for a goal of 20: the second clear takes 10 when 6 are still wanted.
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, 2));
    ASSERT_NO_FATAL_FAILURE(Lay(0, 0, 0));
    EXPECT_EQ(Level()["progress"], 20);
    EXPECT_EQ(Level()["target"], 24);
    EXPECT_FALSE(Has(TakeSounds(), "block_new"));
    ASSERT_NO_FATAL_FAILURE(Lay(1, 5, 8));
    EXPECT_EQ(Level()["progress"], 30);
    EXPECT_EQ(Level()["target"], 26);
    EXPECT_TRUE(Has(TakeSounds(), "block_new"));
    EXPECT_FALSE(control().isuse);
}

// ---- locks --------------------------------------------------------------------------------------

TEST_F(LevelTest, ADoubleLockTakesThreeClearsAndCountsOnceWhenItsBlockLeaves) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, 3));
    EXPECT_EQ(Dump()["tray"].size(), 5u);  // divide 2
    ASSERT_NE(LockOf(3, 0), nullptr);
    EXPECT_EQ(LockOf(3, 0)->name(), "DoubleLock(Clone)");

    struct Step {
        int slot, col;
        char code;         // of the locked cell (3, 0) afterwards
        const char* lock;  // its lock visual, or "" for none
        int progress, target;
    };
    const Step steps[] = {
        {0, 5, '2', "Lock(Clone)", 9, 10},  // first clear: the double lock becomes a lock
        {1, 1, '2', "Lock(Clone)", 9, 15},
        {2, 6, '1', "", 18, 19},             // second clear: the lock breaks and does not count
        {3, 1, '1', "", 18, 24},
        {4, 6, '0', "", 28, 28},             // third clear: the block leaves and counts once
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("slot " + std::to_string(step.slot));
        ASSERT_NO_FATAL_FAILURE(Lay(step.slot, 3, step.col));
        const nlohmann::ordered_json dump = Dump();
        EXPECT_EQ(dump["board"][3].get<std::string>()[0], step.code);
        engine::GameObject* lock = LockOf(3, 0);
        EXPECT_EQ(lock ? lock->name() : std::string(), step.lock);
        EXPECT_EQ(dump["level"]["progress"], step.progress);
        EXPECT_EQ(dump["level"]["target"], step.target);
    }
    EXPECT_FALSE(engine::ChildAt(Cell(3, 0), 1)->activeSelf());
    EXPECT_TRUE(Has(TakeSounds(), "block_new"));
}

// ---- flowers ------------------------------------------------------------------------------------

TEST_F(LevelTest, FlowersOfOneClearCountAtOnceWhileTheTitleCountsUpAndPassingTheGoalWins) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Gather, 1));
    EXPECT_EQ(Level()["kind"], "Flower");
    EXPECT_EQ(Level()["flowers_left"], 3);
    const auto problem = Drag("0", 0, 9);
    ASSERT_FALSE(problem) << *problem;

    // The three flowers of the row count together, and the pick is gone at that moment.
    ASSERT_TRUE(FramesUntil([&] { return builder().initialtarget != 0; }));
    EXPECT_EQ(builder().initialtarget, 3);
    EXPECT_FALSE(control().isuse);
    EXPECT_EQ(Level()["title"], "0/2");
    EXPECT_EQ(builder().floweremploy->transform().childCount(), 3);

    // The title then shows one more flower per flight, each 0.3 s.
    std::vector<std::string> titles{"0/2"};
    std::vector<int> frames{0};
    int frame = 0;
    while (frame < 300 && titles.back() != "3/2") {
        Frames(1);
        ++frame;
        const std::string title = Level()["title"];
        if (title != titles.back()) {
            titles.push_back(title);
            frames.push_back(frame);
        }
        EXPECT_FALSE(control().isuse) << "frame " << frame;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"0/2", "1/2", "2/2", "3/2"}));
    for (std::size_t i = 2; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[i - 1], 18, 1);
    ASSERT_TRUE(Settle());
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "block_star"), 3);
    EXPECT_TRUE(Has(sounds, "block_new"));
    EXPECT_EQ(builder().floweremploy->transform().childCount(), 0);
    EXPECT_EQ(builder().flowerlibrary->transform().childCount(), 3);
    EXPECT_FALSE(builder().awarding);
}

TEST_F(LevelTest, ARefilledFlowerCellLosesItsFlower) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Gather, 2));
    ASSERT_NO_FATAL_FAILURE(Lay(0, 0, 9));
    nlohmann::ordered_json dump = Dump();
    EXPECT_EQ(dump["level"]["progress"], 1);
    EXPECT_EQ(dump["stars"][0].get<std::string>()[0], '1');  // the emptied cell keeps its flag
    EXPECT_EQ(dump["level"]["flowers_left"], 0);
    ASSERT_NO_FATAL_FAILURE(Lay(1, 0, 0));
    dump = Dump();
    EXPECT_EQ(dump["board"][0].get<std::string>()[0], '1');
    EXPECT_EQ(dump["stars"][0].get<std::string>()[0], '0');
    EXPECT_EQ(dump["level"]["progress"], 1);
}

TEST_F(LevelTest, ALockedFlowerWaitsForItsBlockToLeave) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Gather, 4));
    ASSERT_NO_FATAL_FAILURE(Lay(0, 0, 9));
    const nlohmann::ordered_json dump = Dump();
    EXPECT_EQ(dump["board"][0], "1000000000");
    EXPECT_EQ(dump["level"]["progress"], 0);
    EXPECT_EQ(dump["level"]["flowers_left"], 1);
    EXPECT_EQ(MaterialName(engine::ChildAt(engine::ChildAt(Cell(0, 0), 1), 0)), "TargetFlower");
}

// ---- the loss -----------------------------------------------------------------------------------

TEST_F(LevelTest, TheLossComesAfterThePlacementThatLeavesNoFittingPiece) {
    // Every line is two cells short and the square fits nowhere: the two single cells can be laid.
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, 4));
    ASSERT_NO_FATAL_FAILURE(Lay(0, 0, 0));
    EXPECT_FALSE(Has(TakeSounds(), "block_lose"));
    ASSERT_NO_FATAL_FAILURE(Lay(1, 2, 2));
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_TRUE(Has(sounds, "block_lose"));
    EXPECT_FALSE(Has(sounds, "block_new"));
    EXPECT_FALSE(builder().awarding);
}

TEST_F(LevelTest, APlacementThatReachesTheGoalWinsEvenWhenNothingFitsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Gather, 3));
    ASSERT_NO_FATAL_FAILURE(Lay(0, 0, 9));
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_TRUE(Has(sounds, "block_new"));
    EXPECT_FALSE(Has(sounds, "block_lose"));
    EXPECT_FALSE(Prop(Piece(1)).isusable);
}

// ---- faulty level files -------------------------------------------------------------------------

TEST_F(LevelTest, AMissingShortOrBrokenLevelGivesAnEmptyBoardAndALogLine) {
    LevelManager::Instance->asscommon = LevelManager::ListSet(kLevels + "/records");
    struct Case {
        int levelId;
        const char* logged;  // a word of the line that says why the board is empty
    };
    const Case cases[] = {
        {8, "e_short.json"},   // 99 cells
        {9, "f_bad_code.json"},
        {6, "level 6"},        // its file is no JSON: no file holds the level
        {42, "level 42"},      // no file at all
    };
    for (const Case& faulty : cases) {
        SCOPED_TRACE(faulty.levelId);
        // A level with blocks and pieces first, so that the faulty one has something to clear away.
        LevelManager::Instance->asscommon = LevelManager::ListSet(kLevels + "/common");
        ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, 1));
        ASSERT_GT(Level()["blocks_left"], 0);
        LevelManager::Instance->asscommon = LevelManager::ListSet(kLevels + "/records");

        std::vector<std::string> errors;
        const int token = engine::Log::Subscribe([&](const engine::LogMessage& message) {
            if (message.level == engine::LogLevel::Error) errors.push_back(message.text);
        });
        ASSERT_NO_FATAL_FAILURE(StartLevel(Target::Cleard, faulty.levelId));
        engine::Log::Unsubscribe(token);

        const nlohmann::ordered_json dump = Dump();
        for (const auto& row : dump["board"]) EXPECT_EQ(row, "0000000000");
        for (const auto& row : dump["stars"]) EXPECT_EQ(row, "0000000000");
        for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(Piece(slot), nullptr) << "slot " << slot;
        EXPECT_EQ(dump["level"]["levelId"], faulty.levelId);
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
            return line.find(faulty.logged) != std::string::npos;
        }));
    }
}

// ---- a calendar day ----------------------------------------------------------------------------

TEST_F(LevelTest, ACalendarDayLaysOutStarsAndDealsAnEndlessTray) {
    LevelManager::Instance->asscalendar = LevelManager::ListSet(kLevels + "/flower");
    builder().mode = Mode::Calendar;
    builder().target = Target::None;
    LevelManager::Instance->Init();
    Setting::Instance->RestoreLevel(LevelManager::Instance->GetLevelData(1));
    ASSERT_TRUE(Settle());
    const nlohmann::ordered_json dump = Dump();
    EXPECT_EQ(dump["level"]["kind"], "Calendar");
    EXPECT_EQ(dump["board"][0], "1111111110");
    EXPECT_EQ(dump["stars"][0], "1110000000");
    EXPECT_EQ(MaterialName(engine::ChildAt(engine::ChildAt(Cell(0, 0), 1), 0)), "Star");
    EXPECT_EQ(MaterialName(engine::ChildAt(engine::ChildAt(Cell(0, 3), 1), 0)), "UnderBlock");
    // Three slots, each with a piece of the endless deal (the level's own list is for challenges).
    ASSERT_EQ(dump["tray"].size(), 3u);
    int singles = 0;
    for (const auto& entry : dump["tray"]) {
        ASSERT_FALSE(entry.is_null());
        singles += entry["template"] == 1 ? 1 : 0;
    }
    EXPECT_LT(singles, 3);
}

// ---- stars of the endless game ------------------------------------------------------------------

TEST_F(LevelTest, ThreeStarsOnTheBoardKeepAFourthFromADealtPiece) {
    EXPECT_TRUE(Dump()["level"].is_null());
    engine::GameObject* piece = Piece(0);
    ASSERT_NE(piece, nullptr);
    struct Case {
        int starsOnBoard;
        bool mayGetOne;
    };
    for (const Case& c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.starsOnBoard);
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10; ++col) builder().gridstate[r][col]->isstar = r == 9 && col < c.starsOnBoard;
        ASSERT_EQ(builder().FieldStarCount(), c.starsOnBoard);
        bool got = false;
        // Each try passes the chance test three times in ten at this score.
        for (int attempt = 0; attempt < 60 && !got; ++attempt) {
            Prop(piece).isstar = false;
            Prop(piece).starpos = -1;
            builder().starswtich = true;
            builder().AppearStar(piece);
            got = Prop(piece).isstar;
        }
        EXPECT_EQ(got, c.mayGetOne);
        if (!got) continue;
        EXPECT_FALSE(builder().starswtich);  // one star per deal
        const int at = Prop(piece).starpos;
        EXPECT_GE(at, 0);
        EXPECT_LT(at, CellsOf(piece).childCount());
        EXPECT_EQ(MaterialName(&CellsOf(piece).GetChild(at)->gameObject()), Prop(piece).isusable ? "Star" : "StarGray");
    }
}

TEST_F(LevelTest, TheStarChanceRisesWithTheScore) {
    struct Case {
        int score;
        int highestPassing;  // ran from 0 up to this passes
    };
    const Case cases[] = {{0, 2}, {1500, 2}, {1501, 3}, {2000, 3}, {2001, 4}, {9000, 4}};
    for (const Case& c : cases) {
        engine::Prefs::SetInt("Score", c.score);
        for (int ran = 0; ran <= 9; ++ran)
            EXPECT_EQ(builder().StarRan(ran), ran <= c.highestPassing) << "score " << c.score << ", ran " << ran;
    }
}

TEST_F(LevelTest, AStarOfAClearedBlockFliesToTheStarBarAndTheAfterClearWorkEnds) {
    SetBoard({"1111111110", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"});
    builder().gridstate[0][3]->isstar = true;
    SetTray({1, 1, 1});
    TakeEvents();
    const int barStars = engine::Prefs::GetInt("BarStar");
    const int todayStars = engine::Prefs::GetInt("TodayStar");
    const int allStars = engine::Prefs::GetInt("AllStar");
    const auto problem = Drag("0", 0, 9);
    ASSERT_FALSE(problem) << *problem;
    // The ten blocks of the row leave their cells as flying blocks, pushed up and away.
    engine::Transform& flying = builder().jumpblockemploy->transform();
    ASSERT_TRUE(FramesUntil([&] { return flying.childCount() == 10; }));
    std::vector<float> heights;
    for (int i = 0; i < flying.childCount(); ++i) heights.push_back(flying.GetChild(i)->position().y);
    Frames(20);
    for (int i = 0; i < flying.childCount(); ++i) EXPECT_GT(flying.GetChild(i)->position().y, heights[i] + 0.5f);
    ASSERT_TRUE(Settle());
    Frames(200);
    EXPECT_EQ(flying.childCount(), 0);
    EXPECT_EQ(builder().jumpblockcycle->transform().childCount(), 10);

    EXPECT_EQ(BoardRows()[0], "0000000000");
    // The star is counted, and once the star bar's update has taken it through the bar it counts for the day.
    EXPECT_EQ(engine::Prefs::GetInt("BarStar"), barStars);
    EXPECT_EQ(engine::Prefs::GetInt("TodayStar"), todayStars + 1);
    EXPECT_EQ(engine::Prefs::GetInt("AllStar"), allStars + 1);
    EXPECT_FALSE(builder().gridstate[0][3]->isstar);
    EXPECT_TRUE(Has(TakeSounds(), "block_star"));
    EXPECT_EQ(builder().staremploy->transform().childCount(), 0);
    EXPECT_EQ(builder().starlibrary->transform().childCount(), 1);
    // The next placement has its after-clear work too.
    EXPECT_FALSE(builder().awarding);
}

}  // namespace
}  // namespace brevora::scenario
