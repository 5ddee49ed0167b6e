/*
 * Schedules its own object's destruction from Start, using the delay read from the scene values.
 */
#include "screens/destroy_self.h"

#include <nlohmann/json.hpp>

#include "platform/json_values.h"

void DestroySelf::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "Delay", Delay);
}

void DestroySelf::Start() { engine::Destroy(&gameObject(), Delay); }
