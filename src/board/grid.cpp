/*
 * Fills one board cell from its scene values, after the base component has loaded its own.
 */
#include "board/grid.h"

#include <nlohmann/json.hpp>

#include "platform/json_values.h"

void Grid::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "gridblockdata", gridblockdata);
    engine::ReadField(values, "isstar", isstar);
}
