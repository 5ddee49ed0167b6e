/*
 * Each reader changes a field only when its key is present, so the value a field starts with is
 * its default. Colours pass through ReadColor with the current value as fallback, and an unusable
 * enum value is logged and leaves the field alone.
 */
#pragma once
// Reading user-interface values from scene data: colours also in the short "#rgb" / "#rgba" forms,
// enums by name with a log line for unknown names.
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/math.h"

namespace engine {

inline Color ReadUiColor(const nlohmann::json& value, Color fallback) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if ((text.size() == 4 || text.size() == 5) && text[0] == '#') {
            std::string longForm = "#";
            // Doubles each digit: "#f80" becomes "#ff8800" and "#f808" becomes "#ff880088". Digits
            // are not checked here; ReadColor gets the result as it is.
            for (std::size_t i = 1; i < text.size(); ++i) longForm += std::string(2, text[i]);
            return ReadColor(nlohmann::json(longForm), fallback);
        }
    }
    return ReadColor(value, fallback);
}

inline void ReadUiColorField(const nlohmann::json& values, const char* key, Color& field) {
    if (auto it = values.find(key); it != values.end()) field = ReadUiColor(*it, field);
}

template <class E>
void ReadEnumField(const nlohmann::json& values, const char* key, E& field,
                   std::initializer_list<std::pair<const char*, E>> names) {
    auto it = values.find(key);
    if (it == values.end()) return;
    if (!it->is_string()) {
        Log::Error(std::string("'") + key + "' should be a name");
        return;
    }
    const std::string name = it->get<std::string>();
    // Names must match exactly, including case, and the first match wins.
    for (const auto& [candidate, value] : names)
        if (name == candidate) {
            field = value;
            return;
        }
    Log::Error(std::string("unknown ") + key + " '" + name + "'");
}

}  // namespace engine
