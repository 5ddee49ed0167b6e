/*
 * Turns level records and piece prefabs from JSON into the structs the rules play on, and turns
 * records and move lists back into text. Reading a level goes through ReadJson, the checks on its
 * lists, then ReadPiece for the tray, so a returned level is complete. Failures come back as
 * nullopt with a reason in *error, which may be null. The functions share no state. RecordText and
 * WriteOrCheck form the way out: the same text is either written or compared with the disk.
 */
#include "level_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace challenge {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The parser runs with exceptions off, so malformed text gives a discarded value that is tested
// here. Arrays and bare values are refused too, since callers look up keys by name.
std::optional<json> ReadJson(const fs::path& file, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    json value = json::parse(text.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        if (error) *error = file.string() + ": not a JSON object";
        return std::nullopt;
    }
    return value;
}

// The result points into prefab, so it is usable only while that document lives.
const json* CellsHolder(const json& prefab) {
    const auto children = prefab.find("children");
    if (children == prefab.end() || !children->is_array()) return nullptr;
    for (const json& child : *children)
        if (child.value("name", "") == "cells") return &child;
    return nullptr;
}

}  // namespace

std::optional<Piece> ReadPiece(const fs::path& assets, const std::string& name, std::string* error) {
    const fs::path file = assets / "prefabs" / (name + ".json");
    const std::optional<json> prefab = ReadJson(file, error);
    if (!prefab) return std::nullopt;
    const json* holder = CellsHolder(*prefab);
    // An empty list is refused here, so a returned piece has at least its cell 0.
    if (!holder || !holder->contains("children") || (*holder)["children"].empty()) {
        if (error) *error = file.string() + ": no cells";
        return std::nullopt;
    }
    Piece piece{name, {}};
    double x0 = 0, y0 = 0;
    bool first = true;
    for (const json& cell : (*holder)["children"]) {
        // A cell without a position counts as lying at the origin.
        const json position = cell.value("position", json::array({0.0, 0.0, 0.0}));
        const double x = position.at(0).get<double>();
        const double y = position.at(1).get<double>();
        // The first cell in file order becomes cell 0 with offset (0, 0). With it at (-0.5, 1), a
        // cell at (0.5, 0) gets offset (1, -1).
        if (first) {
            x0 = x;
            y0 = y;
            first = false;
        }
        // Halves round to even, as the game measures a piece from its cells.
        piece.cells.push_back({static_cast<int>(std::nearbyint(x - x0)), static_cast<int>(std::nearbyint(y - y0))});
    }
    return piece;
}

Kind KindOfFile(const fs::path& file) {
    // Only the immediate parent counts: flower/3.json is Gather, while flower/old/3.json is Clear.
    return file.parent_path().filename() == "flower" ? Kind::Gather : Kind::Clear;
}

std::optional<Level> ReadLevel(const fs::path& file, const fs::path& assets, std::string* error) {
    const std::optional<json> record = ReadJson(file, error);
    if (!record) return std::nullopt;
    auto fail = [&](const std::string& why) -> std::optional<Level> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    Level level;
    level.kind = KindOfFile(file);
    // A missing key takes its default, but a key of the wrong type throws. The catch below turns
    // that into an ordinary failure, and it also covers what ReadPiece throws on a malformed
    // position.
    try {
        level.levelId = record->value("levelId", 0);
        level.divide = record->value("divide", 0);
        level.target = record->value("target", 0);
        // This comes before the tray is sized: it keeps 3 + divide between 3 and 5, within
        // kMaxTray.
        if (level.divide < 0 || level.divide > 2) return fail("divide is not 0, 1 or 2");
        const std::vector<std::string> names = record->value("underblocks", std::vector<std::string>{});
        const std::vector<int> codes = record->value("gridblocks", std::vector<int>{});
        const std::vector<bool> flags = record->value("targetflower", std::vector<bool>{});
        // A missing list was read as empty, so it fails here as well, before the loop indexes both
        // lists.
        if (codes.size() != kCells || flags.size() != kCells) return fail("the cell lists are not 100 long");
        // Extra names are allowed and ignored; the tray takes just the first 3 + divide.
        if (names.size() < static_cast<std::size_t>(3 + level.divide)) return fail("underblocks is too short");
        for (int i = 0; i < kCells; ++i) {
            if (codes[static_cast<std::size_t>(i)] < 0 || codes[static_cast<std::size_t>(i)] > 3)
                return fail("a code is not 0 to 3");
            // The file's list is flat, row after row: entry 47 lands in row 4, column 7.
            level.codes[i / rules::kSize][i % rules::kSize] = codes[static_cast<std::size_t>(i)];
            level.flowers[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)];
        }
        for (int slot = 0; slot < 3 + level.divide; ++slot) {
            std::optional<Piece> piece = ReadPiece(assets, names[static_cast<std::size_t>(slot)], error);
            // Returns without fail, which would overwrite the message that names the prefab at
            // fault.
            if (!piece) return std::nullopt;
            level.tray.push_back(std::move(*piece));
        }
    } catch (const json::exception& e) {
        return fail(e.what());
    }
    return level;
}

// WriteOrCheck compares this text character by character, so a change of spacing or key order here
// makes existing files differ.
std::string RecordText(const Record& record) {
    std::ostringstream out;
    out << "{\n  \"levelId\": " << record.levelId << ",\n  \"divide\": " << record.divide
        << ",\n  \"target\": " << record.target << ",\n  \"underblocks\": [";
    for (std::size_t i = 0; i < record.underblocks.size(); ++i)
        out << (i ? ", " : "") << '"' << record.underblocks[i] << '"';
    out << "],\n  \"gridblocks\": [\n";
    for (int row = 0; row < rules::kSize; ++row) {
        out << "    ";
        for (int col = 0; col < rules::kSize; ++col)
            out << record.codes[row][col] << (row == rules::kSize - 1 && col == rules::kSize - 1 ? "" : ", ");
        out << "\n";
    }
    out << "  ],\n  \"targetflower\": [\n";
    for (int row = 0; row < rules::kSize; ++row) {
        out << "    ";
        for (int col = 0; col < rules::kSize; ++col) {
            const bool flag = record.flowers[static_cast<std::size_t>(row * rules::kSize + col)];
            // The comma follows each cell but the last of the board, so line ends inside the list
            // keep theirs and the JSON stays valid.
            out << (flag ? "true" : "false") << (row == rules::kSize - 1 && col == rules::kSize - 1 ? "" : ", ");
        }
        out << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

std::vector<fs::path> LevelFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Sorting by number puts 2.json before 10.json, which text order would not. Names that are not
    // all digits get -1 and come first.
    auto id = [](const fs::path& p) {
        const std::string stem = p.stem().string();
        return std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }) && !stem.empty()
                   ? std::stoi(stem)
                   : -1;
    };
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) { return id(a) < id(b); });
    return files;
}

// No moves give "[]"; one move to slot 0, row 2, column 5 gives [{"slot":0,"row":2,"col":5}].
std::string MovesJson(const std::vector<Move>& moves) {
    std::string text = "[";
    for (std::size_t i = 0; i < moves.size(); ++i) {
        text += (i ? "," : "");
        text += "{\"slot\":" + std::to_string(moves[i].slot) + ",\"row\":" + std::to_string(moves[i].row) +
                ",\"col\":" + std::to_string(moves[i].col) + "}";
    }
    return text + "]";
}

std::optional<std::vector<Piece>> ReadTemplates(const fs::path& assets, std::string* error) {
    std::vector<Piece> pieces;
    for (int id = 1; id <= kTemplates; ++id) {
        std::optional<Piece> piece = ReadPiece(assets, std::to_string(id), error);
        // One unreadable template gives up the whole list, since skipping it would shift the later
        // pieces off their numbers.
        if (!piece) return std::nullopt;
        pieces.push_back(std::move(*piece));
    }
    return pieces;
}

bool WriteOrCheck(const fs::path& file, const std::string& text, bool check) {
    if (check) {
        std::ifstream in(file);
        std::stringstream onDisk;
        // A file that cannot be opened reads as empty text, so a missing level is reported as
        // differing.
        onDisk << in.rdbuf();
        if (onDisk.str() == text) return true;
        std::cerr << file.string() << " differs from what its maker writes\n";
        return false;
    }
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is flushed before the
    // return.
    std::ofstream(file) << text;
    return true;
}

}  // namespace challenge
