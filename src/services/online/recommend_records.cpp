/*
 * Fills the promotion's records from parsed JSON, from the outside in: the answer reads its data
 * member, which reads its list of games. Each from_json resets its record first, so nothing
 * lingers from an earlier read, and then uses the Read overload that fits the field's type.
 */
#include "services/online/recommend_records.h"

namespace Recommend {
namespace {

void Read(const nlohmann::json& object, const char* name, std::string& field) {
    const auto it = object.find(name);
    if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

void Read(const nlohmann::json& object, const char* name, std::int32_t& field) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return;
    const auto value = it->get<std::int64_t>();
    // Read as 64 bits first, so that 3000000000 is seen to be too large and skipped instead of
    // being cut to a wrong 32-bit number.
    if (value >= INT32_MIN && value <= INT32_MAX) field = static_cast<std::int32_t>(value);
}

void Read(const nlohmann::json& object, const char* name, std::vector<std::string>& field) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_array()) return;
    // An item that is not a string becomes an empty one, because positions carry meaning: ["a", 5,
    // "c"] gives "a", "", "c", and "c" stays at index 2.
    for (const auto& item : *it) field.push_back(item.is_string() ? item.get<std::string>() : std::string());
}

}  // namespace

void from_json(const nlohmann::json& json, AppConfig& record) {
    record = AppConfig{};
    if (!json.is_object()) return;
    Read(json, "name", record.name);
    Read(json, "click_url", record.click_url);
    Read(json, "id", record.id);
}

void from_json(const nlohmann::json& json, AppData& record) {
    record = AppData{};
    if (!json.is_object()) return;
    Read(json, "url", record.url);
    Read(json, "status", record.status);
    Read(json, "bg", record.bg);
    if (const auto it = json.find("config"); it != json.end() && it->is_array())
        for (const auto& entry : *it) record.config.push_back(entry.get<AppConfig>());
}

void from_json(const nlohmann::json& json, RecommendData& record) {
    record = RecommendData{};
    if (!json.is_object()) return;
    Read(json, "msg", record.msg);
    Read(json, "status", record.status);
    // A data member that is null or no object still gives a default AppData, whose status is 0.
    if (const auto it = json.find("data"); it != json.end()) record.data = it->get<AppData>();
}

}  // namespace Recommend
