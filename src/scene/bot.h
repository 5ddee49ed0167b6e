#pragma once
// Bots play whole endless games through real pointer events, for soak runs and benchmarks.
#include <memory>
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
std::string KnownBots();

}  // namespace brevora
