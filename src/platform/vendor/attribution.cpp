/*
 * Records each reported event twice: as one JSON line appended to a file in the data folder, then
 * as an entry pushed to the EventLog. LogEvent builds the line and AppendLine writes it; the
 * outcome decides only what is logged, so a failed write does not stop the push. Start stores
 * state that LogEvent does not consult.
 */
#include "platform/vendor/attribution.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/log.h"

namespace engine {
namespace {

// One write call per line, so that a line never interleaves with another writer's and a crash leaves
// at worst the last line short.
bool AppendLine(const std::filesystem::path& file, const std::string& line, std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string_view rest = line;
    bool ok = true;
    while (!rest.empty()) {
        // A write may take fewer bytes than asked, so the loop goes on with the rest: if 60 of 100
        // bytes were taken, the next call gets the last 40.
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ok = false;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closing can report a late write error; it counts only when the writes went well, so an
    // earlier error's text is kept.
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Text from outside may not be valid UTF-8; it is kept with replacement characters rather than lost.
std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Attribution& Attribution::Instance() {
    static Attribution attribution;
    return attribution;
}

void Attribution::Start(const std::string& devKey, const std::string& appId) {
    if (devKey.empty()) Log::Warning("Attribution: started without a developer key");
    started_ = true;
    appId_ = appId;
    Log::Info("Attribution: started for app '" + appId + "'");
}

std::filesystem::path Attribution::LogFile() { return Files::DataFolder() / kFileName; }

void Attribution::LogEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    nlohmann::ordered_json line;
    line["time"] = Clock::ToIso(Clock::Now());
    line["event"] = name;
    line["params"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) line["params"][key] = value;
    const std::string text = Dump(line) + "\n";

    const std::filesystem::path file = LogFile();
    std::string error;
    if (AppendLine(file, text, error)) {
        writeFailureReported_ = false;
    } else if (!writeFailureReported_) {
        writeFailureReported_ = true;
        Log::Error("Attribution: cannot append to " + file.string() + ": " + error);
    }
    // Parsed back from the dumped text instead of built from the arguments, so the EventLog gets
    // the same replacement characters as the file.
    const nlohmann::json clean = nlohmann::json::parse(text);
    EventLog::Push({{"analytics", clean["event"]}, {"params", clean["params"]}});
}

void Attribution::Reset() { *this = Attribution(); }

}  // namespace engine
