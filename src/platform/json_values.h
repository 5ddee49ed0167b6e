#pragma once
// Reading engine values from scene data: vectors as [x, y, z] arrays, colours as [r, g, b, a] or "#rrggbb[aa]".
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace engine {

Vector2 ReadVector2(const nlohmann::json& value, Vector2 fallback = {});
Vector3 ReadVector3(const nlohmann::json& value, Vector3 fallback = {});
Color ReadColor(const nlohmann::json& value, Color fallback = Color::white());

// Sets field from values[key] when present and of the right kind.
template <class T> void ReadField(const nlohmann::json& values, const char* key, T& field) {
    auto it = values.find(key);
    if (it == values.end()) return;
    if constexpr (std::is_same_v<T, Vector2>) field = ReadVector2(*it, field);
    else if constexpr (std::is_same_v<T, Vector3>) field = ReadVector3(*it, field);
    else if constexpr (std::is_same_v<T, Color>) field = ReadColor(*it, field);
    else if constexpr (std::is_same_v<T, bool>) { if (it->is_boolean()) field = it->get<bool>(); }
    else if constexpr (std::is_arithmetic_v<T>) { if (it->is_number()) field = it->get<T>(); }
    else if constexpr (std::is_same_v<T, std::string>) { if (it->is_string()) field = it->get<std::string>(); }
    else { try { field = it->get<T>(); } catch (const nlohmann::json::exception&) {} }
}

}  // namespace engine
