// Reading level files: one record per file, the three sets by mode, lookups by levelId.
#include "modes/level_manager.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <nlohmann/json.hpp>

#include "board/builder.h"
#include "platform/files.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace fs = std::filesystem;
using engine::Log;
using nlohmann::json;

// The tray takes the first 3 names plus one for each step of divide: with six names and divide 1
// it gets the first four. A shorter list is returned whole, and the clamp keeps a negative divide
// from cutting below three.
std::vector<std::string> LevelData::TrayPieces() const {
    const std::size_t count = std::min(underblocks.size(), static_cast<std::size_t>(3 + std::clamp(divide, 0, kMaxDivide)));
    return {underblocks.begin(), underblocks.begin() + static_cast<std::ptrdiff_t>(count)};
}

namespace {

// Why a member cannot be read, or empty when it can (a missing member is fine).
std::string ReadInt(const json& record, const char* key, int& field) {
    // A missing member leaves the field at the value it already had, and so does a faulty one,
    // because the field is written only after both checks. A number written as 1.0 counts as a
    // fraction type and is refused.
    const auto it = record.find(key);
    if (it == record.end()) return {};
    if (!it->is_number_integer()) return std::string(key) + " is not a whole number";
    // Read wide first, so that 3000000000 is reported as out of range instead of being narrowed to
    // some other int.
    const auto value = it->get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) return std::string(key) + " is out of range";
    field = static_cast<int>(value);
    return {};
}

std::string ReadCells(const json& record, LevelData& level) {
    // Both lists get their full length before anything is read, so a record without these members
    // still has an entry for every cell.
    level.gridblocks.assign(LevelData::kCells, 0);
    level.targetflower.assign(LevelData::kCells, false);
    if (const auto it = record.find("gridblocks"); it != record.end()) {
        if (!it->is_array()) return "gridblocks is not a list";
        if (it->size() != static_cast<std::size_t>(LevelData::kCells))
            return "gridblocks has " + std::to_string(it->size()) + " entries, not 100";
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& code = (*it)[i];
            // The type test must come first: get on a string or a list would throw.
            if (!code.is_number_integer() || code.get<long long>() < 0 || code.get<long long>() > 3)
                return "gridblocks entry " + std::to_string(i) + " is not a code from 0 to 3";
            level.gridblocks[i] = code.get<int>();
        }
    }
    if (const auto it = record.find("targetflower"); it != record.end()) {
        if (!it->is_array()) return "targetflower is not a list";
        if (it->size() != static_cast<std::size_t>(LevelData::kCells))
            return "targetflower has " + std::to_string(it->size()) + " entries, not 100";
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& flag = (*it)[i];
            if (!flag.is_boolean()) return "targetflower entry " + std::to_string(i) + " is not true or false";
            level.targetflower[i] = flag.get<bool>();
        }
    }
    return {};
}

// Names keep their file order, which matters because TrayPieces takes them from the front. They
// are not checked here against the known pieces.
std::string ReadTray(const json& record, LevelData& level) {
    const auto it = record.find("underblocks");
    if (it == record.end()) return {};
    if (!it->is_array()) return "underblocks is not a list";
    for (const json& name : *it) {
        if (!name.is_string()) return "underblocks holds an entry that is not a name";
        level.underblocks.push_back(name.get<std::string>());
    }
    return {};
}

}  // namespace

// Faults have two outcomes. Without a readable levelId the record is dropped, as nothing could
// look it up; with one, a fault elsewhere keeps the id and empties the rest, so the level can
// still be found. A record with no levelId member at all passes and keeps the field's default.
std::optional<LevelData> LevelManager::ParseLevel(const std::string& text, const std::string& source) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const json record = json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        Log::Error("LevelManager: " + source + " is not a level record (not a JSON object); it is left out");
        return std::nullopt;
    }
    LevelData level;
    level.source = source;
    std::string fault = ReadInt(record, "levelId", level.levelId);
    if (!fault.empty()) {
        Log::Error("LevelManager: " + source + " is not a level record (" + fault + "); it is left out");
        return std::nullopt;
    }
    // The unary plus turns each lambda into a plain function pointer, giving them the one common
    // type the list needs. Reading stops at the first fault, so that is the one logged.
    for (const auto& read : {+[](const json& r, LevelData& l) { return ReadInt(r, "divide", l.divide); },
                             +[](const json& r, LevelData& l) { return ReadInt(r, "target", l.target); },
                             +[](const json& r, LevelData& l) { return ReadTray(r, l); },
                             +[](const json& r, LevelData& l) { return ReadCells(r, l); }}) {
        fault = read(record, level);
        if (!fault.empty()) break;
    }
    if (fault.empty() && (level.divide < 0 || level.divide > LevelData::kMaxDivide))
        fault = "divide " + std::to_string(level.divide) + " is not 0, 1 or 2";
    if (!fault.empty()) {
        Log::Error("LevelManager: " + source + ": " + fault + "; level " + std::to_string(level.levelId) +
                   " lays out as an empty board");
        // The readers may have filled part of the level before failing, so it is rebuilt from
        // scratch with only its id and source carried over.
        const int id = level.levelId;
        level = LevelData{};
        level.levelId = id;
        level.source = source;
    }
    return level;
}

std::optional<LevelData> LevelManager::GetBlockData(const fs::path& path) {
    const engine::Files::ReadResult read = engine::Files::Read(path);
    if (read.status == engine::Files::ReadResult::Status::Missing) {
        Log::Error("LevelManager: the level file " + path.string() + " is missing");
        return std::nullopt;
    }
    if (read.status == engine::Files::ReadResult::Status::Unreadable) {
        Log::Error("LevelManager: the level file " + path.string() + " cannot be read");
        return std::nullopt;
    }
    return ParseLevel(read.text, path.string());
}

LevelManager::LevelSet LevelManager::ListSet(const std::string& folder) {
    fs::path where = folder;
    // A relative folder is taken from the resource root; an absolute one is used as it stands.
    if (where.is_relative()) where = fs::path(engine::Resources::Root()) / where;
    LevelSet set;
    std::error_code error;
    // The error_code forms report a failure through error instead of throwing. The extension match
    // is exact, so a file ending in ".JSON" is passed over.
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".json") set.push_back(it->path());
    // A failure halfway through also lands here, and the names gathered so far are given up rather
    // than passed on as a partial set.
    if (error) {
        Log::Warning("LevelManager: the level folder " + where.string() + " cannot be listed (" + error.message() + ")");
        return {};
    }
    // Directory order is unspecified; sorting by path makes the result repeatable, which settles
    // which file wins when two share a levelId.
    std::sort(set.begin(), set.end());
    return set;
}

void LevelManager::Load(const json& values) {
    Component::Load(values);
    engine::ReadField(values, "asscommon", commonFolder);
    engine::ReadField(values, "assflower", flowerFolder);
    engine::ReadField(values, "asscalendar", calendarFolder);
}

// The sets are listed before Init, which reads the files of one of them. If no Builder exists yet,
// Init does nothing and the levels wait for a later call.
void LevelManager::Awake() {
    Instance = this;
    ListSets();
    Init();
}

void LevelManager::OnDestroy() {
    // The test keeps an older manager's destruction from clearing the pointer to a newer one.
    if (Instance == this) Instance = nullptr;
}

void LevelManager::ListSets() {
    asscommon = ListSet(commonFolder);
    assflower = ListSet(flowerFolder);
    asscalendar = ListSet(calendarFolder);
}

// A mode without a level set leaves the levels loaded earlier in place.
void LevelManager::Init() {
    if (!Builder::Instance) return;
    switch (Builder::Instance->mode) {
        case Mode::Calendar: ReadAsset(asscalendar); break;
        case Mode::Flower: ReadAsset(assflower); break;
        case Mode::Common: ReadAsset(asscommon); break;
        default: break;
    }
}

// Pass one of the three member sets itself, not a copy: SetName recognises them by address.
void LevelManager::ReadAsset(const LevelSet& set) {
    lastSet_ = SetName(set);
    levelDatas.clear();
    for (const fs::path& file : set)
        if (std::optional<LevelData> level = GetBlockData(file)) levelDatas.push_back(std::move(*level));
    // Stable, so duplicates stay in path order: if a.json and b.json both hold level 7,
    // GetLevelData finds the one from a.json.
    std::stable_sort(levelDatas.begin(), levelDatas.end(),
                     [](const LevelData& a, const LevelData& b) { return a.levelId < b.levelId; });
}

// Each call reads the current mode's files from disk again, though not the folder listing. The
// returned reference is to the manager's own list, which the next reload replaces.
const std::vector<LevelData>& LevelManager::GetAllLevelData() {
    Init();
    return levelDatas;
}

// Searches only what is already loaded, without calling Init, so after a mode change the set must
// be reloaded first. The result is a copy and outlives a later reload.
LevelData LevelManager::GetLevelData(int levelId) const {
    const auto it = std::find_if(levelDatas.begin(), levelDatas.end(),
                                 [levelId](const LevelData& level) { return level.levelId == levelId; });
    if (it != levelDatas.end()) return *it;
    Log::Error("LevelManager: no file of " + lastSet_ + " holds level " + std::to_string(levelId) +
               "; it lays out as an empty board");
    LevelData empty;
    empty.levelId = levelId;
    return empty;
}

// Tells beforehand whether GetLevelData would fall back to an empty board for want of the id, and
// logs nothing. A level emptied by ParseLevel still counts as existing.
bool LevelManager::CheckIsExistLevel(int levelId) const {
    return std::any_of(levelDatas.begin(), levelDatas.end(), [levelId](const LevelData& level) { return level.levelId == levelId; });
}

// Compares addresses, not contents, so two empty sets are still told apart. Any other set is named
// by the folder of its first file.
std::string LevelManager::SetName(const LevelSet& set) const {
    if (&set == &asscommon) return commonFolder;
    if (&set == &assflower) return flowerFolder;
    if (&set == &asscalendar) return calendarFolder;
    return set.empty() ? std::string("an empty level set") : set.front().parent_path().string();
}
