#pragma once
// Level records and their sets. Each level file holds one record: the starting board of a challenge
// (Common: clear the blocks, Flower: gather the flowers) or of a calendar day, and the challenge tray.
// The loader keeps one ordered set of files per mode and the records of the set it read last, sorted by
// levelId.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

struct LevelData {
    static constexpr int kCells = 100;  // 10 x 10, row by row from the top-left
    static constexpr int kMaxDivide = 2;

    int levelId = 0;
    int divide = 0;  // tray slots beyond three
    int target = 0;  // blocks to remove (Common) or flowers to gather (Flower)
    std::vector<std::string> underblocks;  // piece template names, slot order
    std::vector<int> gridblocks;           // cell codes 0..3
    std::vector<bool> targetflower;        // the cell carries a flower (Flower) or a star (calendar)

    // Where the record came from (a file name), for log lines; empty for a record made in code.
    std::string source;

    // Both cell lists hold one entry per cell; a record without them lays out as an empty board.
    bool HasBoard() const {
        return gridblocks.size() == static_cast<std::size_t>(kCells) &&
               targetflower.size() == static_cast<std::size_t>(kCells);
    }
    // The first 3 + divide entries of underblocks (fewer when the list is shorter).
    std::vector<std::string> TrayPieces() const;
};

class LevelManager : public engine::Behaviour<LevelManager> {
public:
    static constexpr const char* kTypeName = "LevelManager";
    static inline LevelManager* Instance = nullptr;

    using LevelSet = std::vector<std::filesystem::path>;

    // The folders of the three sets, relative to the assets folder (or absolute), set with the scene.
    std::string commonFolder = "levels/common";
    std::string flowerFolder = "levels/flower";
    std::string calendarFolder = "levels/calendar";

    // The files of each set, in file-name order (listed at creation).
    LevelSet asscommon;
    LevelSet assflower;
    LevelSet asscalendar;
    // The records of the set read last, ascending by levelId.
    std::vector<LevelData> levelDatas;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    // Reads the set of the board's mode: Calendar, Flower or Common; nothing in any other mode.
    void Init();
    // levelDatas becomes one record per readable file of the set, sorted by levelId (files that give
    // no record are logged and left out; records of one levelId keep their file order).
    void ReadAsset(const LevelSet& set);
    const std::vector<LevelData>& GetAllLevelData();
    // The first record with that levelId, else an empty record (logged).
    LevelData GetLevelData(int levelId) const;
    bool CheckIsExistLevel(int levelId) const;
    // The record of one file; nullopt (logged, naming the file) when it is missing, unreadable or no
    // level record at all.
    static std::optional<LevelData> GetBlockData(const std::filesystem::path& path);

    // The record a level file's text holds. Missing members read as 0, false or an empty tray. A record
    // whose cell lists are not 100 long, whose codes are not 0 to 3, or whose members have the wrong
    // kind keeps its levelId but loses its board and tray (logged); text that is no JSON object gives
    // nullopt (logged). source names the text in the log lines.
    static std::optional<LevelData> ParseLevel(const std::string& text, const std::string& source);
    // The level files (*.json) of a folder, in file-name order; a folder relative to the assets folder
    // is found there. A missing folder is logged and gives an empty set.
    static LevelSet ListSet(const std::string& folder);

    // Every set again from its folder (tests that point a folder elsewhere).
    void ListSets();

private:
    std::string SetName(const LevelSet& set) const;
    std::string lastSet_;  // the folder of the set read last, for log lines
};
