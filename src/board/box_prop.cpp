/*
 * Loads the hold box's flag and publishes the latest awakened box as Instance until that one is
 * destroyed.
 */
#include "board/box_prop.h"

#include <nlohmann/json.hpp>

#include "platform/json_values.h"

void BoxProp::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "isuse", isuse);
}

void BoxProp::Awake() { Instance = this; }

void BoxProp::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}
