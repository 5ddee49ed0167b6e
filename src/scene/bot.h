#pragma once
// Bots play whole endless games through real pointer events, for soak runs and benchmarks.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "scene/host.h"

namespace brevora {

class Bot {
public:
    virtual ~Bot() = default;
    // Summary: games, scores, placements, clears, frames, seconds.
    virtual nlohmann::ordered_json Play(Host& host, int games) = 0;
};

std::unique_ptr<Bot> MakeBot(const std::string& name);

// "play": one move of the greedy bot, dragged with real pointer events; nothing when no piece on hand
// fits. An error when the drag could not be played or did not lay the piece.
std::optional<std::string> PlayGreedyMove(Host& host);
std::string KnownBots();

}  // namespace brevora
