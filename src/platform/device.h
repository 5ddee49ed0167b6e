#pragma once
// What the game asks of the device: an identifier, reachability, region, screen, vibrator and
// opening web addresses. Main thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct DeviceEvent {
    enum class Kind { Vibrate, OpenUrl };
    Kind kind;
    int milliseconds = 0;  // Vibrate
    std::string url;       // OpenUrl
};

class Device {
public:
    // A random UUID (version 4, lower case) made once and kept in "device_id" in the data folder.
    // A missing file gets a new one; a damaged one is moved aside (device_id.damaged-<n>) first. A file
    // that is there but cannot be read is left alone and the run uses an identifier of its own.
    static std::string UniqueIdentifier();

    // The override when set (--network on|off, scripts), else whether any interface other than
    // loopback is up with an IPv4 or a routable IPv6 address.
    static bool NetworkReachable();
    static void SetNetworkOverride(std::optional<bool> reachable);

    // The country part of the locale in LC_ALL, LC_MESSAGES or LANG ("en_US.UTF-8" gives "US");
    // "US" when none names one.
    static std::string RegionName();

    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();
    // A square screen counts as portrait.
    static bool IsPortrait();

    // Recorded for the state dump and logged; this machine has no vibrator.
    static void Vibrate(int milliseconds);

    // Only http, https and market addresses are opened, through "xdg-open" started without a shell;
    // anything else is refused with a log line. Opened addresses are recorded.
    static bool OpenUrl(const std::string& url);
    // Tests replace the opener so nothing is started; an empty function restores the real one.
    static void SetUrlOpenerForTest(std::function<bool(const std::string&)> opener);

    // Vibrations and opened addresses since the last call, in order: the newest kKeptEvents of them.
    static constexpr std::size_t kKeptEvents = 256;
    static std::vector<DeviceEvent> TakeEvents();
};

}  // namespace engine
