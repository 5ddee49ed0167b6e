#pragma once
// One board cell: its code and whether its block carries a star (or, in a challenge, a flower).
#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

class Grid : public engine::Behaviour<Grid> {
public:
    static constexpr const char* kTypeName = "Grid";

    int gridblockdata = 0;  // 0 empty, 1 block, 2 lock, 3 double lock
    bool isstar = false;

    void Load(const nlohmann::json& values) override;
};
