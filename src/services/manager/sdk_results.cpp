/*
 * Turns result codes into readable names. The returned strings are literals, so callers neither
 * free them nor worry about their lifetime.
 */
#include "services/manager/sdk_results.h"

namespace nuvel::sdk {

const char* ResultName(RewardedVideoResult result) {
    switch (result) {
        case RewardedVideoResult::UNAVAILABLE: return "UNAVAILABLE";
        case RewardedVideoResult::DISPLAY: return "DISPLAY";
        case RewardedVideoResult::REWARDED: return "REWARDED";
        case RewardedVideoResult::DISMISS: return "DISMISS";
    }
    // Reached only for a value outside the enumerators, for example 7 cast to the type; it then
    // reads as the value 0 does.
    return "UNAVAILABLE";
}

const char* ResultName(InterstitialResult result) {
    switch (result) {
        case InterstitialResult::UNAVAILABLE: return "UNAVAILABLE";
        case InterstitialResult::DISPLAY: return "DISPLAY";
        case InterstitialResult::DISMISS: return "DISMISS";
    }
    return "UNAVAILABLE";
}

const char* ResultName(RecommendResult result) {
    switch (result) {
        case RecommendResult::NONE: return "NONE";
        case RecommendResult::DISPLAY: return "DISPLAY";
        case RecommendResult::CLICK: return "CLICK";
        case RecommendResult::DISMISS: return "DISMISS";
    }
    return "NONE";
}

}  // namespace nuvel::sdk
