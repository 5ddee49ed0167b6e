#pragma once
// The cross promotion's records: the referral server's list answer and the small enumerations of the
// promotion. The list is read leniently: a member that is missing, null or of another type leaves its
// field at the default, so one odd value never makes the whole list unreadable.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Recommend {

enum class RecommendResult : std::int32_t { none = 0, show = 1, close = 2, click = 3 };
// Which picture variant fits the screen's shape.
enum class DeviceModel : std::int32_t { IPhoneSE = 0, IPhoneX = 1, IPad = 2 };
enum class Platform : std::int32_t { ios = 0, android = 1 };

const char* Name(RecommendResult result);
const char* Name(DeviceModel model);
const char* Name(Platform platform);

// One promoted game.
struct AppConfig {
    std::string name;
    std::string click_url;  // its store page
    std::string id;
};

struct AppData {
    std::string url;  // the pictures' base address
    std::int32_t status = 0;  // 0: nothing to promote
    std::vector<std::string> bg;  // picture names: 0 IPad, 1 IPhoneSE, 2 IPhoneX
    std::vector<AppConfig> config;
};

struct RecommendData {
    static constexpr std::int32_t kSuccess = 20000;
    std::string msg;
    std::int32_t status = 0;
    AppData data;
};

void from_json(const nlohmann::json& json, AppConfig& record);
void from_json(const nlohmann::json& json, AppData& record);
void from_json(const nlohmann::json& json, RecommendData& record);

}  // namespace Recommend
