/*
 * Answers the promotion's small questions: which picture variant suits a screen, whether a
 * server's value is acceptable, and which game a show counter points at. RecommendIndex and
 * ShowTimesAfterClick belong together: both work in blocks of five shows, so the five has to
 * change in both at once.
 */
#include "services/online/recommend_util.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/device.h"
#include "platform/screen.h"

namespace Recommend {
namespace {

// Each table holds upright and sideways ratios: 640 x 1136 gives 0.5633803, and 1136 x 640 gives
// 1.775.
constexpr float kIPhoneSERatios[] = {0.5633803f, 1.775f, 0.6147186f, 1.6267606f};
constexpr float kIPhoneXRatios[] = {0.46182266f, 2.1653333f, 0.46205357f, 2.164251f};
constexpr float kIPadRatios[] = {0.75f, 1.3333334f, 0.74963397f, 1.3339844f};

// Within a millionth of the larger value, or within eight of the smallest positive floats near zero.
bool Approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8);
    // The comparison is strict, so the floor near zero matters: for 0 and 0 the relative part is
    // 0, and 0 < 0 would call them different.
    return std::fabs(b - a) < tolerance;
}

template <std::size_t N> bool MatchesAny(float ratio, const float (&ratios)[N]) {
    return std::any_of(std::begin(ratios), std::end(ratios), [ratio](float known) { return Approximately(ratio, known); });
}

}  // namespace

const char* Name(RecommendResult result) {
    switch (result) {
        case RecommendResult::none: return "none";
        case RecommendResult::show: return "show";
        case RecommendResult::close: return "close";
        case RecommendResult::click: return "click";
    }
    return "none";
}

const char* Name(DeviceModel model) {
    switch (model) {
        case DeviceModel::IPhoneSE: return "IPhoneSE";
        case DeviceModel::IPhoneX: return "IPhoneX";
        case DeviceModel::IPad: return "IPad";
    }
    return "IPhoneSE";
}

const char* Name(Platform platform) { return platform == Platform::ios ? "ios" : "android"; }

bool Util::HasNetwork() { return engine::Device::NetworkReachable(); }

DeviceModel Util::GetDevice() { return GetDevice(engine::Screen::width(), engine::Screen::height()); }

DeviceModel Util::GetDevice(int width, int height) {
    if (height == 0) return DeviceModel::IPhoneSE;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (MatchesAny(ratio, kIPhoneSERatios)) return DeviceModel::IPhoneSE;
    if (MatchesAny(ratio, kIPhoneXRatios)) return DeviceModel::IPhoneX;
    if (MatchesAny(ratio, kIPadRatios)) return DeviceModel::IPad;
    // 1920 x 1080 ends here: its 1.7777778 is about 0.0028 away from 1.775, far outside the
    // tolerance.
    return DeviceModel::IPhoneSE;
}

bool Util::IsPlainName(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 bound keeps out the bytes of multi-byte characters, whatever the locale makes
        // of them. Dots and slashes fail too, so an id cannot add a folder or an extension.
        return (byte < 0x80 && std::isalnum(byte)) || c == '-' || c == '_';
    });
}

bool Util::IsOpenableAddress(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon + 1 == url.size()) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

std::size_t Util::RecommendIndex(std::int32_t showTimes, std::size_t count) {
    // A negative counter also stops here, before the unsigned cast below could turn it into a huge
    // index.
    if (count == 0 || showTimes < 5) return 0;
    std::size_t index = static_cast<std::size_t>(showTimes / 5);
    // With 3 games, counter 12 gives index 2, and counter 15 gives 3, which wraps to 0.
    if (index >= count) index %= count;
    return index;
}

std::int32_t Util::ShowTimesAfterClick(std::int32_t showTimes) {
    // showTimes was raised when the tapped show began; that show counted as showTimes - 1.
    const std::int32_t shown = std::max(0, showTimes - 1);
    // For showTimes 8, shown is 7, in the block 5 to 9; 7 - 2 + 5 = 10 starts the next block.
    return shown - shown % 5 + 5;
}

}  // namespace Recommend
