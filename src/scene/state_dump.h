#pragma once
// The game's part of the state dump: mode, target, the screen shown, board, stars, tray, hold box, score,
// best score, streak, coins and open panels. Fields a build does not have yet are present with empty values.
#include <nlohmann/json.hpp>

namespace brevora {

void FillGameState(nlohmann::ordered_json& dump);

}  // namespace brevora
