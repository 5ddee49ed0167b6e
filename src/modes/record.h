#pragma once
// The saved board: after every change of the pieces the whole board, the tray and the hold box are
// written to the preference store as plain keys, so that the endless game and each calendar day come
// back after a restart (Builder::MistakeFirst and Builder::CalendarMistakeFirst read them).
//
// A key is a fixed word followed by decimal numbers with no separator: "Grid" + row + column, and in
// the calendar the day of the year appended last ("Grid3712" is row 3, column 7 of day 12). Rows and
// columns are single digits and so are tray slots, which keeps the keys of different days apart.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/enums.h"
#include "platform/object.h"

// The key names of one snapshot: the endless game's, or those of one calendar day.
class SnapshotKeys {
public:
    static SnapshotKeys ForEndless() { return SnapshotKeys(""); }
    static SnapshotKeys ForDay(int day) { return SnapshotKeys(std::to_string(day)); }
    // The keys the mode saves under: a calendar day's in the Calendar mode, else the endless game's.
    static SnapshotKeys ForMode(Mode mode);

    std::string Grid(int row, int col) const { return Cell("Grid", row, col); }
    std::string GridStar(int row, int col) const { return Cell("GridStar", row, col); }
    std::string UnderBlock(int slot) const { return Slot("UnderBlock", slot); }
    std::string UnderBlockState(int slot) const { return Slot("UnderBlockState", slot); }
    std::string UnderBlockStarPos(int slot) const { return Slot("UnderBlockStarPos", slot); }
    std::string Box() const { return "Box" + day_; }
    std::string BoxBlockState() const { return "BoxBlockState" + day_; }
    std::string BoxState() const { return "BoxState" + day_; }
    std::string BoxStarPos() const { return "BoxStarPos" + day_; }

    // Every key a snapshot may hold, for a tray of the given number of slots.
    std::vector<std::string> All(int slots) const;

private:
    explicit SnapshotKeys(std::string day) : day_(std::move(day)) {}
    std::string Cell(const char* word, int row, int col) const {
        return word + std::to_string(row) + std::to_string(col) + day_;
    }
    std::string Slot(const char* word, int slot) const { return word + std::to_string(slot) + day_; }

    std::string day_;  // empty for the endless game
};

class Record : public engine::Behaviour<Record> {
public:
    static constexpr const char* kTypeName = "Record";
    static inline Record* Instance = nullptr;
    // Trays have at most this many slot objects (a challenge level's five).
    static constexpr int kMaxSlots = 5;

    void Awake() override;
    void OnDestroy() override;

    // Writes the snapshot: the board (GridRecord), then the tray and the hold box (UnderBlockRecord).
    // Nothing is written outside the Normal and Calendar modes.
    static void recordall();
    void GridRecord();
    void UnderBlockRecord();

    // The name a piece is saved under: its template's name, without the instance suffix "(Clone)".
    static std::string PieceName(const engine::GameObject& piece);

    // The snapshot keys the store holds now, each with its value; for tools and tests that compare
    // snapshots.
    static nlohmann::ordered_json Stored(const SnapshotKeys& keys);

private:
    std::function<void()> recordall_;  // GridRecord then UnderBlockRecord, built at creation
};
