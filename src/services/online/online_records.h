#pragma once
// The records the online-time reporter keeps and sends. Written as compact JSON with the members in
// field order; read leniently: a member that is missing, null or of another type leaves the field at
// its default, so a server's answer or an older file never makes the read fail on one odd value.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The installation's user record, kept in local storage under "userBaseData".
struct userBaseData {
    std::string id;  // empty until registered
    std::string origin;
    std::int32_t cash = 0;
    std::string regTime;
    std::int32_t errorCount = 0;  // heartbeat intervals not yet reported
};

// The registration request.
struct insertData {
    std::string id;
    std::string origin;
    std::int32_t cash = 0;
    std::string region;
};

// A time report: the installation's identifier and the seconds played.
struct onlineTimeData {
    std::string idAndDate;
    std::int32_t onlineTime = 0;
};

// The request paths under the server's base address.
struct HttpEnum {
    static constexpr const char* insert = "insert";
    static constexpr const char* addOnLineTime = "addOnLineTime";
};

namespace online_json {

template <class Json> void Read(const Json& object, const char* name, std::string& field) {
    const auto it = object.find(name);
    if (it != object.end() && it->is_string()) field = it->template get<std::string>();
}

template <class Json> void Read(const Json& object, const char* name, std::int32_t& field) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return;
    const auto value = it->template get<std::int64_t>();
    if (value >= INT32_MIN && value <= INT32_MAX) field = static_cast<std::int32_t>(value);
}

}  // namespace online_json

template <class Json> void to_json(Json& json, const userBaseData& record) {
    json = Json::object();
    json["id"] = record.id;
    json["origin"] = record.origin;
    json["cash"] = record.cash;
    json["regTime"] = record.regTime;
    json["errorCount"] = record.errorCount;
}

// Anything but an object is not a user record at all (a damaged file, an answer that is not one).
template <class Json> void from_json(const Json& json, userBaseData& record) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a user record is an object", &json);
    record = userBaseData{};
    online_json::Read(json, "id", record.id);
    online_json::Read(json, "origin", record.origin);
    online_json::Read(json, "cash", record.cash);
    online_json::Read(json, "regTime", record.regTime);
    online_json::Read(json, "errorCount", record.errorCount);
}

template <class Json> void to_json(Json& json, const insertData& request) {
    json = Json::object();
    json["id"] = request.id;
    json["origin"] = request.origin;
    json["cash"] = request.cash;
    json["region"] = request.region;
}

template <class Json> void to_json(Json& json, const onlineTimeData& report) {
    json = Json::object();
    json["idAndDate"] = report.idAndDate;
    json["onlineTime"] = report.onlineTime;
}
