#pragma once
// The 34 piece shapes as the design draws them (top row first, '#' a cell), and their cell offsets from
// cell 0: what the tests compare the templates and the rules against.
#include <map>
#include <string>
#include <vector>

#include "board/rules.h"

namespace piece_shapes {

inline const std::map<int, std::string> kShapes = {
    {1, "#"},           {2, "##"},          {3, "#/#"},          {4, "###"},         {5, "#/#/#"},
    {6, "##/#."},       {7, "##/.#"},       {8, ".#/##"},        {9, "#./##"},       {10, "###/###"},
    {11, "##/##/##"},   {12, "##/##"},      {13, "####"},        {14, "#/#/#/#"},    {15, ".#./###"},
    {16, "#./##/#."},   {17, "###/.#."},    {18, ".#/##/.#"},    {19, "###/#../#.."}, {20, "###/..#/..#"},
    {21, "..#/..#/###"}, {22, "#../#../###"}, {23, "#####"},     {24, "#/#/#/#/#"},  {25, "###/###/###"},
    {26, ".##/##."},    {27, "##./.##"},    {28, "#./##/.#"},    {29, ".#/##/#."},   {30, ".#./###/.#."},
    {31, "#.#/###"},    {32, "###/.#./.#."}, {33, "#./.#"},      {34, "#../.#./..#"}};

// Cells in reading order; y is up, so lower rows have negative offsets.
inline std::vector<rules::CellOffset> Offsets(const std::string& shape) {
    std::vector<rules::CellOffset> cells;
    int row = 0;
    int col = 0;
    for (char ch : shape) {
        if (ch == '/') {
            ++row;
            col = 0;
            continue;
        }
        if (ch == '#') cells.push_back({col, -row});
        ++col;
    }
    const rules::CellOffset first = cells.front();
    for (auto& c : cells) c = {c.x - first.x, c.y - first.y};
    return cells;
}

}  // namespace piece_shapes
