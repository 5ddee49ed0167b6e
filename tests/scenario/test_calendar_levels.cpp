// The shipped calendar boards: every file is a sound record (identifiers 1 to the number of files without
// gaps, 100 codes 0 to 3, 100 star flags, no challenge goal or tray), and laid out as a calendar day lays
// it out, the board shows what the file holds and the first endless deal gives three pieces that fit.
// Each board is laid out through the calendar's own play of a day.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "level_file.h"
#include "modes/calendar.h"
#include "modes/level_manager.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "scenario_world.h"
#include "screens/setting.h"

namespace brevora::scenario {
namespace {

const std::filesystem::path kAssets = BREVORA_SOURCE_DIR "/assets";
const std::filesystem::path kCalendar = kAssets / "levels" / "calendar";
constexpr int kDaysInLongestMonth = 31;

nlohmann::json ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

// Whether the template's cells have a place on the board rows of a dump ('0' is an empty cell).
bool FitsSomewhere(const challenge::Piece& piece, const nlohmann::ordered_json& board) {
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            bool free = true;
            for (const rules::CellOffset& o : piece.cells) {
                const int r = row - o.y, c = col + o.x;
                free = free && r >= 0 && r < 10 && c >= 0 && c < 10 &&
                       board[static_cast<std::size_t>(r)].get<std::string>()[static_cast<std::size_t>(c)] == '0';
            }
            if (free) return true;
        }
    return false;
}

class CalendarLevelsTest : public ScenarioWorld {};

TEST_F(CalendarLevelsTest, EveryFileIsARecordNumberedWithoutGaps) {
    const std::vector<std::filesystem::path> files = challenge::LevelFiles(kCalendar);
    ASSERT_GE(files.size(), static_cast<std::size_t>(kDaysInLongestMonth)) << "one board per day of a month";
    std::set<int> ids;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const nlohmann::json record = ReadFile(file);
        ASSERT_TRUE(record.is_object());
        const int id = record.value("levelId", -1);
        EXPECT_EQ(file.stem().string(), std::to_string(id)) << "the file is named by its identifier";
        ids.insert(id);
        EXPECT_EQ(record.value("divide", -1), 0);
        EXPECT_EQ(record.value("target", -1), 0);
        EXPECT_EQ(record["underblocks"], nlohmann::json::array());
        const nlohmann::json& codes = record["gridblocks"];
        const nlohmann::json& stars = record["targetflower"];
        ASSERT_EQ(codes.size(), 100u);
        ASSERT_EQ(stars.size(), 100u);
        int filled = 0, locks = 0, starred = 0;
        for (std::size_t i = 0; i < 100; ++i) {
            ASSERT_TRUE(codes[i].is_number_integer() && codes[i] >= 0 && codes[i] <= 3) << "cell " << i;
            ASSERT_TRUE(stars[i].is_boolean()) << "cell " << i;
            filled += codes[i] > 0 ? 1 : 0;
            locks += codes[i] > 1 ? 1 : 0;
            if (stars[i] == true) {
                ++starred;
                EXPECT_GT(codes[i], 0) << "a star sits on a filled cell, cell " << i;
            }
        }
        // A board to play on, not one to clear: room left, some locks and stars to aim at.
        EXPECT_GE(filled, 30);
        EXPECT_LE(filled, 60);
        EXPECT_GT(locks, 0);
        EXPECT_GT(starred, 0);
        for (int line = 0; line < 10; ++line) {
            bool row = true, column = true;
            for (int k = 0; k < 10; ++k) {
                row = row && codes[static_cast<std::size_t>(10 * line + k)] > 0;
                column = column && codes[static_cast<std::size_t>(10 * k + line)] > 0;
            }
            EXPECT_FALSE(row) << "row " << line << " is full at the start";
            EXPECT_FALSE(column) << "column " << line << " is full at the start";
        }
    }
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), static_cast<int>(files.size()));
    EXPECT_EQ(ids.size(), files.size()) << "identifiers 1 to the number of files, each once";
    // The game's own list of the set, which numbers days from it.
    ASSERT_NE(LevelManager::Instance, nullptr);
    EXPECT_EQ(LevelManager::Instance->asscalendar.size(), files.size());
}

TEST_F(CalendarLevelsTest, EveryBoardLaysOutAsItsFileAndItsFirstDealFits) {
    const std::vector<std::filesystem::path> files = challenge::LevelFiles(kCalendar);
    ASSERT_FALSE(files.empty());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const nlohmann::json record = ReadFile(file);
        const int id = record.value("levelId", -1);
        // Played the way the calendar's play button plays the selected day: the day given this level,
        // its board new, and the first two days' fixed levels long past.
        Calendar* calendar = Calendar::Instance;
        ASSERT_NE(calendar, nullptr);
        const std::string day = std::to_string(engine::Clock::DayOfYear(calendar->year, calendar->month, calendar->day));
        engine::Prefs::SetInt("Fixation", 2);
        engine::Prefs::SetInt("CalendarLevel" + day, id - 1);
        engine::Prefs::SetInt("First" + day, 0);
        builder().target = Target::None;
        calendar->CalendarPlay();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(builder().mode, Mode::Calendar);
        const nlohmann::ordered_json dump = Dump();
        EXPECT_EQ(dump["level"]["kind"], "Calendar");
        EXPECT_EQ(dump["level"]["levelId"], id);
        for (std::size_t r = 0; r < 10; ++r) {
            std::string codes, stars;
            for (std::size_t c = 0; c < 10; ++c) {
                codes += std::to_string(record["gridblocks"][10 * r + c].get<int>());
                stars += record["targetflower"][10 * r + c].get<bool>() ? '1' : '0';
            }
            EXPECT_EQ(dump["board"][r], codes) << "row " << r;
            EXPECT_EQ(dump["stars"][r], stars) << "row " << r;
        }
        ASSERT_EQ(dump["tray"].size(), 3u);
        for (const auto& entry : dump["tray"]) {
            ASSERT_FALSE(entry.is_null()) << "every slot of the first deal holds a piece";
            EXPECT_EQ(entry["usable"], true) << "template " << entry["template"];
            // Checked apart from the game's own flag, against the template's cells and the board shown.
            std::string error;
            const auto piece = challenge::ReadPiece(kAssets, std::to_string(entry["template"].get<int>()), &error);
            ASSERT_TRUE(piece) << error;
            EXPECT_TRUE(FitsSomewhere(*piece, dump["board"])) << "template " << entry["template"];
        }
    }
}

TEST_F(CalendarLevelsTest, TheShippedLevelFoldersAllListWithoutAWarning) {
    std::vector<std::string> warnings;
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& message) {
        if (message.level != engine::LogLevel::Info) warnings.push_back(message.text);
    });
    ASSERT_NE(LevelManager::Instance, nullptr);
    LevelManager::Instance->ListSets();
    engine::Log::Unsubscribe(token);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_FALSE(LevelManager::Instance->asscommon.empty());
    EXPECT_FALSE(LevelManager::Instance->assflower.empty());
    EXPECT_FALSE(LevelManager::Instance->asscalendar.empty());
}

}  // namespace
}  // namespace brevora::scenario
