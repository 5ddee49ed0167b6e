#pragma once
// What a service call reports back to its caller, and the callback shapes of the service families.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace nuvel::sdk {

enum class RewardedVideoResult : std::int32_t { UNAVAILABLE = 0, DISPLAY = 1, REWARDED = 2, DISMISS = 3 };
enum class InterstitialResult : std::int32_t { UNAVAILABLE = 0, DISPLAY = 1, DISMISS = 2 };
enum class RecommendResult : std::int32_t { NONE = 0, DISPLAY = 1, CLICK = 2, DISMISS = 3 };

const char* ResultName(RewardedVideoResult result);
const char* ResultName(InterstitialResult result);
const char* ResultName(RecommendResult result);

using RewardedVideoCallback = std::function<void(RewardedVideoResult)>;
using InterstitialCallback = std::function<void(InterstitialResult)>;
using RecommendCallback = std::function<void(RecommendResult)>;
// Success flag and the platform's message.
using LoginCallback = std::function<void(bool, const std::string&)>;
using SuccessCallback = std::function<void(bool)>;
using EventParams = std::map<std::string, std::string>;

}  // namespace nuvel::sdk
