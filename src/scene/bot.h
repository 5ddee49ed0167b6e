#pragma once
// Bots play whole endless games through real pointer events, for soak runs and benchmarks.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "scene/host.h"

namespace brevora {

// How a bot plays the end of a game: the revive offer declined (its no-thanks button) or accepted (its
// watch button and the video).
struct BotOptions {
    enum class Revive { Decline, Accept };
    Revive revive = Revive::Decline;
};

class Bot {
public:
    virtual ~Bot() = default;
    // Summary: games, scores, placements, clears, ends (per game: score, bombs and revives used), bombs,
    // revives, frames, seconds.
    virtual nlohmann::ordered_json Play(Host& host, int games) = 0;
};

std::unique_ptr<Bot> MakeBot(const std::string& name, BotOptions options = {});

// "play": one move of the greedy bot, dragged with real pointer events; nothing when no piece on hand
// fits. An error when the drag could not be played or did not lay the piece.
std::optional<std::string> PlayGreedyMove(Host& host);
std::string KnownBots();

}  // namespace brevora
