#pragma once
// Level records and piece templates read from the assets, and records written back in the layout the
// level files keep (the two cell lists one board row per line).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "challenge.h"

namespace challenge {

// The cells of the template "prefabs/<name>.json": offsets of its cells from cell 0, as the game measures
// them from the cells' positions.
std::optional<Piece> ReadPiece(const std::filesystem::path& assets, const std::string& name, std::string* error);

// A level file; the kind is Gather for a file in a folder named "flower", Clear otherwise.
std::optional<Level> ReadLevel(const std::filesystem::path& file, const std::filesystem::path& assets,
                               std::string* error);
Kind KindOfFile(const std::filesystem::path& file);

struct Record {
    int levelId = 0;
    int divide = 0;
    int target = 0;
    std::vector<std::string> underblocks;
    rules::Board codes{};
    std::array<bool, kCells> flowers{};
};
std::string RecordText(const Record& record);

// The level files (*.json) of a folder, by level identifier.
std::vector<std::filesystem::path> LevelFiles(const std::filesystem::path& folder);

std::string MovesJson(const std::vector<Move>& moves);

// The game's piece templates 1 to kTemplates, in order (element i is template i + 1); nullopt with the
// reason in *error when one cannot be read.
constexpr int kTemplates = 34;
std::optional<std::vector<Piece>> ReadTemplates(const std::filesystem::path& assets, std::string* error);

// A maker's output: with check, compares the file on disk with text and says on standard error when it
// differs (false); otherwise writes it, making its folder. True when the file holds text afterwards.
bool WriteOrCheck(const std::filesystem::path& file, const std::string& text, bool check);

}  // namespace challenge
