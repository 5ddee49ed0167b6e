/*
 * Stands in for the phone on a desktop system: a lasting identifier, network state, region,
 * vibration and opening addresses. What must be remembered sits in one DeviceState per Context,
 * including the overrides that replace the real network check and the real opener. Vibrations and
 * opened addresses are recorded as events until TakeEvents collects them. The identifier is read
 * from the data folder on first use and then served from memory while that folder stays the same.
 */
#include "platform/device.h"

#include "platform/event_log.h"
#include "platform/screen.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/context.h"
#include "platform/files.h"
#include "platform/log.h"

extern char** environ;

namespace engine {
namespace {

// idFolder tells which data folder id was read for, so a change of folder makes the cached id
// stale. An empty networkOverride or opener means that the real system is used.
struct DeviceState {
    std::string id;
    std::filesystem::path idFolder;
    std::optional<bool> networkOverride;
    std::vector<DeviceEvent> events;
    std::function<bool(const std::string&)> opener;
};

DeviceState& State() { return Context::Current().Get<DeviceState>(); }

// Only tests take the recorded events, so a long run keeps just the newest.
void RecordEvent(DeviceEvent event) {
    std::vector<DeviceEvent>& events = State().events;
    // Makes room before adding, so the list never grows past kKeptEvents; the oldest event is at
    // the front.
    if (events.size() >= Device::kKeptEvents) events.erase(events.begin());
    events.push_back(std::move(event));
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Checks the 8-4-4-4-12 layout with hex digits of either case; the version and variant digits are
// not checked.
bool IsUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return false;
    }
    return true;
}

std::string NewUuid() {
    // Not the game's seeded source: a seeded run must not make every device the same one.
    std::random_device device;
    std::array<unsigned char, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device() & 0xff);
    // Marks the identifier as a random (version 4) UUID: the high half of byte 6 becomes 4 and the
    // top two bits of byte 8 become 10. Bytes of 0xff turn into 0x4f and 0xbf.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where IsUuid
        // looks for them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // The result points into the caller's text and is valid only as long as that is.
    return text;
}

// Sends nothing: it asks only whether some interface other than loopback is up with a usable
// address, not whether a server answers.
bool InterfacesReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning(std::string("Device: cannot list network interfaces: ") + std::strerror(errno));
        return false;
    }
    bool reachable = false;
    for (const ifaddrs* entry = list; entry != nullptr && !reachable; entry = entry->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) reachable = true;
        if (entry->ifa_addr->sa_family == AF_INET6) {
            // Every IPv6 interface has a link-local address, connected or not.
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            // A plain assignment cannot undo an earlier find, because the loop stops as soon as
            // reachable is true.
            reachable = !IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr);
        }
    }
    freeifaddrs(list);
    return reachable;
}

// "en_US.UTF-8" -> "US", "es_419" -> "419"; empty when the locale names no region.
std::string RegionOf(std::string_view locale) {
    // Cuts off the encoding and modifier first, or "US.UTF-8" would fail the length tests below.
    // Names such as "C" have no underscore and give an empty region.
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos) return std::string();
    const std::string_view region = locale.substr(underscore + 1);
    const bool letters = region.size() == 2 && std::isalpha(static_cast<unsigned char>(region[0])) &&
                         std::isalpha(static_cast<unsigned char>(region[1]));
    const bool digits = region.size() == 3 && std::isdigit(static_cast<unsigned char>(region[0])) &&
                        std::isdigit(static_cast<unsigned char>(region[1])) &&
                        std::isdigit(static_cast<unsigned char>(region[2]));
    if (!letters && !digits) return std::string();
    std::string upper(region);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Takes http, https and market in either case, with something after the colon. Spaces and control
// characters anywhere in the address refuse it; bytes above 0x7f pass.
bool HasAllowedScheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// What goes into a log line of an address from outside: printable and not too long.
std::string Printable(const std::string& url) {
    std::string text = url.substr(0, 200);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    // The dots show that the text was cut: an address of 250 bytes is logged as its first 200 and
    // "...".
    return url.size() > text.size() ? text + "..." : text;
}

bool SpawnOpener(const std::string& url) {
    // argv needs writable characters, hence the local copies. The address is passed as one
    // argument of its own, with no shell to interpret it.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Error(std::string("Device: cannot start xdg-open: ") + std::strerror(error));
        return false;
    }
    // The opener may live as long as the browser; it is reaped off the main thread.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    // True means that the program started, not that a page was shown; its exit status is not
    // looked at.
    return true;
}

}  // namespace

std::string Device::UniqueIdentifier() {
    DeviceState& state = State();
    const std::filesystem::path& folder = Files::DataFolder();
    // Both tests matter: the id may not be loaded yet, or the data folder may have changed since
    // it was.
    if (!state.id.empty() && state.idFolder == folder) return state.id;
    state.idFolder = folder;
    const std::filesystem::path file = folder / "device_id";
    const Files::ReadResult stored = Files::Read(file);
    if (stored.status == Files::ReadResult::Status::Unreadable) {
        // The kept identifier may be fine behind a permission or a passing disk error: never write over it.
        state.id = NewUuid();
        Log::Error("Device: " + file.string() + " cannot be read; using an identifier for this run only");
        return state.id;
    }
    if (stored.status == Files::ReadResult::Status::Read) {
        // The file is written with a newline at its end, which must go before the strict
        // 36-character test.
        const std::string_view text = Trim(stored.text);
        if (IsUuid(text)) {
            state.id = std::string(text);
            return state.id;
        }
        std::string error;
        // The damaged file is moved away before a new one is written, so its content is kept. If
        // the move fails, the file is left alone and the new identifier lives only in memory.
        const std::optional<std::filesystem::path> aside = Files::MoveAside(file, {}, &error);
        if (!aside) {
            state.id = NewUuid();
            Log::Error("Device: " + file.string() + " is damaged and cannot be moved aside (" + error +
                       "); using an identifier for this run only");
            return state.id;
        }
        Log::Warning("Device: " + file.string() + " is damaged; kept as " + aside->string() +
                     ", making a new identifier");
    }
    // Reached when there was no file or a damaged one was moved aside. The id is set before the
    // write, so a failed write still leaves one identifier for the whole run.
    state.id = NewUuid();
    if (!Files::WriteAtomic(file, state.id + "\n")) {
        Log::Error("Device: the identifier cannot be kept and will change on the next run");
    }
    return state.id;
}

bool Device::NetworkReachable() {
    const std::optional<bool>& forced = State().networkOverride;
    return forced ? *forced : InterfacesReachable();
}

void Device::SetNetworkOverride(std::optional<bool> reachable) { State().networkOverride = reachable; }

std::string Device::RegionName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so the search goes on to the next one.
        if (value == nullptr || value[0] == '\0') continue;
        // The first variable that is set decides, as it does for the C library.
        const std::string region = RegionOf(value);
        // A set variable without a region ends the search: with LC_ALL=C the answer is "US" even
        // if LANG is de_DE.UTF-8.
        return region.empty() ? "US" : region;
    }
    return "US";
}

// The screen is the engine's one screen; the device only reports it.
void Device::SetScreenSize(int width, int height) { Screen::SetSize(width, height); }
int Device::ScreenWidth() { return Screen::width(); }
int Device::ScreenHeight() { return Screen::height(); }
bool Device::IsPortrait() { return Screen::IsPortrait(); }

void Device::Vibrate(int milliseconds) {
    // A negative length is recorded as 0, so the log line, the device event and the event log
    // agree.
    const int length = milliseconds < 0 ? 0 : milliseconds;
    Log::Info("Device: vibrate " + std::to_string(length) + " ms");
    RecordEvent({DeviceEvent::Kind::Vibrate, length, {}});
    EventLog::Push({{"vibrate", length}});
}

bool Device::OpenUrl(const std::string& url) {
    // The check runs before the opener is chosen, so a test's opener sees only addresses that the
    // real one would get.
    if (!HasAllowedScheme(url)) {
        Log::Warning("Device: refused to open \"" + Printable(url) + "\" (only http, https and market addresses open)");
        return false;
    }
    DeviceState& state = State();
    const bool opened = state.opener ? state.opener(url) : SpawnOpener(url);
    // Only an address that the opener accepted becomes an event; a refused or failed one leaves
    // just its log line, if any.
    if (opened) {
        Log::Info("Device: opened " + url);
        RecordEvent({DeviceEvent::Kind::OpenUrl, 0, url});
    }
    return opened;
}

void Device::SetUrlOpenerForTest(std::function<bool(const std::string&)> opener) {
    State().opener = std::move(opener);
}

std::vector<DeviceEvent> Device::TakeEvents() {
    std::vector<DeviceEvent> events;
    // Swapping with an empty list hands over the events and clears the store in one step, so each
    // event is returned once, oldest first.
    events.swap(State().events);
    return events;
}

}  // namespace engine
