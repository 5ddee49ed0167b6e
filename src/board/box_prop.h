#pragma once
// The hold box: whether it keeps a piece now.
#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

class BoxProp : public engine::Behaviour<BoxProp> {
public:
    static constexpr const char* kTypeName = "BoxProp";
    static inline BoxProp* Instance = nullptr;

    bool isuse = false;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;
};
