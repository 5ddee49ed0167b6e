// Level records: reading one file, a set sorted by levelId, lookups, and files that are no record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modes/level_manager.h"
#include "test_support.h"

namespace {

using engine::test_support::LogCapture;
using engine::test_support::TempFolder;

const std::string kRecords = BREVORA_SOURCE_DIR "/tests/fixtures/levels/records";

bool AnyMentions(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    });
}

class LevelSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.ReadAsset(LevelManager::ListSet(kRecords));
    }
    LogCapture log;
    LevelManager manager;
};

TEST_F(LevelSetTest, RecordsAreSortedByIdentifierWhateverTheFileOrder) {
    std::vector<int> ids;
    for (const LevelData& level : manager.levelDatas) ids.push_back(level.levelId);
    // Files a, b, c, ... hold 5, 2, 5, (broken), 8, 9, 11, (not a record), 12, 13, 0.
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 5, 5, 8, 9, 11, 12, 13}));
}

TEST_F(LevelSetTest, TheFirstOfTwoRecordsWithOneIdentifierIsReturned) {
    const LevelData level = manager.GetLevelData(5);
    EXPECT_EQ(level.target, 7);  // a_level5.json, read before c_level5_again.json
    EXPECT_EQ(level.gridblocks[0], 1);
    EXPECT_EQ(level.gridblocks[11], 2);
    EXPECT_EQ(level.gridblocks[22], 3);
    EXPECT_TRUE(level.HasBoard());
    EXPECT_TRUE(manager.CheckIsExistLevel(5));
}

TEST_F(LevelSetTest, ARecordReadsEveryMember) {
    const LevelData level = manager.GetLevelData(2);
    EXPECT_EQ(level.divide, 2);
    EXPECT_EQ(level.target, 4);
    EXPECT_EQ(level.underblocks.size(), 6u);
    // The tray takes the first 3 + divide names.
    EXPECT_EQ(level.TrayPieces(), (std::vector<std::string>{"12", "13", "14", "23", "24"}));
}

TEST_F(LevelSetTest, MissingMembersReadAsZeroFalseAndNoTray) {
    const LevelData level = manager.GetLevelData(11);
    EXPECT_TRUE(level.HasBoard());
    EXPECT_EQ(level.divide, 0);
    EXPECT_EQ(level.target, 0);
    EXPECT_TRUE(level.underblocks.empty());
    EXPECT_EQ(std::count(level.targetflower.begin(), level.targetflower.end(), true), 0);
    EXPECT_EQ(level.gridblocks[22], 3);
}

// Each faulty file: the level it would be (or none), and the words its log line has beside the file.
struct FaultyFile {
    const char* file;
    int levelId;  // -1: the file gives no record at all
    const char* words;
};

TEST_F(LevelSetTest, AFaultyFileIsLoggedByNameAndLaysOutNoBoard) {
    const FaultyFile cases[] = {
        {"d_broken.json", -1, "not a level record"},
        {"h_not_a_record.json", -1, "not a level record"},
        {"e_short.json", 8, "99 entries, not 100"},
        {"f_bad_code.json", 9, "not a code from 0 to 3"},
        {"i_bad_divide.json", 12, "divide 3"},
        {"j_flags_short.json", 13, "targetflower has 10 entries"},
    };
    for (const FaultyFile& faulty : cases) {
        SCOPED_TRACE(faulty.file);
        EXPECT_TRUE(AnyMentions(log.errors, faulty.file, faulty.words));
        if (faulty.levelId < 0) continue;
        EXPECT_TRUE(manager.CheckIsExistLevel(faulty.levelId));
        const LevelData level = manager.GetLevelData(faulty.levelId);
        EXPECT_FALSE(level.HasBoard());
        EXPECT_TRUE(level.TrayPieces().empty());
        EXPECT_NE(level.source.find(faulty.file), std::string::npos);
    }
    // The folder's other file is no level file and is not read.
    EXPECT_FALSE(AnyMentions(log.errors, "notes.txt", ""));
}

TEST_F(LevelSetTest, AnIdentifierNoFileHoldsGivesAnEmptyRecordAndALogLine) {
    log.Clear();
    EXPECT_FALSE(manager.CheckIsExistLevel(42));
    const LevelData level = manager.GetLevelData(42);
    EXPECT_EQ(level.levelId, 42);
    EXPECT_FALSE(level.HasBoard());
    EXPECT_TRUE(level.underblocks.empty());
    EXPECT_TRUE(AnyMentions(log.errors, "level 42", kRecords));
}

TEST(LevelFileTest, AMissingFileOrFolderIsLoggedByName) {
    LogCapture log;
    TempFolder folder;
    EXPECT_FALSE(LevelManager::GetBlockData(folder / "7.json"));
    EXPECT_TRUE(AnyMentions(log.errors, "7.json", "missing"));
    EXPECT_TRUE(LevelManager::ListSet((folder / "nowhere").string()).empty());
    EXPECT_TRUE(AnyMentions(log.warnings, "nowhere", "cannot be listed"));
}

TEST(LevelFileTest, ReadingASetAgainReplacesTheRecords) {
    LogCapture log;
    LevelManager manager;
    manager.ReadAsset(LevelManager::ListSet(kRecords));
    ASSERT_FALSE(manager.levelDatas.empty());
    manager.ReadAsset({});
    EXPECT_TRUE(manager.levelDatas.empty());
    EXPECT_FALSE(manager.CheckIsExistLevel(5));
}

}  // namespace
