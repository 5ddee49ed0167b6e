#pragma once
// Local positions of the tray slots (and of their shadow holders) for challenge levels of 3, 4 and 5
// slots, set with the scene.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"
#include "platform/object.h"

class BlockIinitialPos : public engine::Behaviour<BlockIinitialPos> {
public:
    static constexpr const char* kTypeName = "BlockIinitialPos";
    static inline BlockIinitialPos* Instance = nullptr;

    std::vector<engine::Vector3> challengepos_3;
    std::vector<engine::Vector3> challengepos_4;
    std::vector<engine::Vector3> challengepos_5;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    // The list for a tray of that many slots; empty for any other count.
    const std::vector<engine::Vector3>& Positions(int slots) const;
};
