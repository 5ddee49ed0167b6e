/*
 * Reads vectors and colours from JSON without throwing on a wrong type, using the caller's
 * fallback instead. Vector arrays are filled element by element through At, so a short or partly
 * wrong array still supplies its good numbers.
 */
#include "platform/json_values.h"

#include <cstdlib>

#include "platform/log.h"

namespace engine {
namespace {

float At(const nlohmann::json& array, std::size_t i, float fallback) {
    return i < array.size() && array[i].is_number() ? array[i].get<float>() : fallback;
}

}  // namespace

// With fallback (1, 2), [5] gives (5, 2); extra elements are ignored.
Vector2 ReadVector2(const nlohmann::json& value, Vector2 fallback) {
    if (!value.is_array()) return fallback;
    return {At(value, 0, fallback.x), At(value, 1, fallback.y)};
}

Vector3 ReadVector3(const nlohmann::json& value, Vector3 fallback) {
    if (!value.is_array()) return fallback;
    return {At(value, 0, fallback.x), At(value, 1, fallback.y), At(value, 2, fallback.z)};
}

Color ReadColor(const nlohmann::json& value, Color fallback) {
    // A missing alpha means opaque, not the fallback's alpha.
    if (value.is_array()) return {At(value, 0, fallback.r), At(value, 1, fallback.g), At(value, 2, fallback.b),
                                  At(value, 3, 1.0f)};
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
            auto channel = [&](std::size_t at) {
                return static_cast<float>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
            };
            // "#ff8000" gives 255/255 = 1, 128/255 = about 0.5 and 0, with alpha 1; nine
            // characters carry alpha in the last two.
            return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
        }
        Log::Error("bad colour '" + text + "'");
    }
    return fallback;
}

}  // namespace engine
