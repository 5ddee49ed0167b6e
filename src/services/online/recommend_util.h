#pragma once
// Recommend.Util: the network and screen questions of the cross promotion, and the checks that keep the
// referral server's values from choosing a file name or an address of their own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/online/recommend_records.h"

namespace Recommend {

class Util {
public:
    // True when the network is reachable (carrier data or a local network).
    static bool HasNetwork();
    // The picture variant for the current screen.
    static DeviceModel GetDevice();
    // For a screen of width x height pixels: the ratio width / height (32-bit floats) compared with
    // each variant's known ratios within a millionth; IPhoneSE when none matches.
    static DeviceModel GetDevice(int width, int height);

    // A server id may become part of a file name: letters, digits, "-" and "_" only, 1 to 100 of them.
    static bool IsPlainName(const std::string& id);
    // A store address may be opened: http, https or market, with no space or control character.
    static bool IsOpenableAddress(const std::string& url);

    // The game a show presents: each game five shows, cycling through count games.
    static std::size_t RecommendIndex(std::int32_t showTimes, std::size_t count);
    // The show counter after a tap on the show counted as showTimes - 1: the start of the next game's
    // five shows, so the next show presents the game after the one tapped.
    static std::int32_t ShowTimesAfterClick(std::int32_t showTimes);
};

}  // namespace Recommend
