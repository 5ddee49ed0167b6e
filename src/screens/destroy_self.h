#pragma once
// An effect that removes itself: its object is destroyed Delay seconds (game time) after it first
// becomes active.
#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

class DestroySelf : public engine::Behaviour<DestroySelf> {
public:
    static constexpr const char* kTypeName = "DestroySelf";

    float Delay = 1;

    void Load(const nlohmann::json& values) override;
    void Start() override;
};
