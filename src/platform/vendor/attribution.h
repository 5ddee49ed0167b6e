#pragma once
// Our own attribution service: every event the game reports is appended to "analytics.jsonl" in the data
// folder, one JSON object a line, {"time": local ISO time, "event": name, "params": {key: text}}, and goes
// to the EventLog as {"analytics": name, "params": {...}}. Main thread only.
#include <filesystem>
#include <map>
#include <string>

namespace engine {

class Attribution {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    static Attribution& Instance();

    // The developer key is checked for presence and never logged or written.
    void Start(const std::string& devKey, const std::string& appId);
    bool started() const { return started_; }
    const std::string& appId() const { return appId_; }

    // Appends one line and flushes it; a file that cannot be written is logged once (until a write works
    // again) and the event still reaches the EventLog. Events before Start are recorded all the same.
    void LogEvent(const std::string& name, const std::map<std::string, std::string>& params = {});

    // analytics.jsonl in the current data folder.
    static std::filesystem::path LogFile();

    // Back to not started (tests).
    void Reset();

private:
    bool started_ = false;
    std::string appId_;
    bool writeFailureReported_ = false;
};

}  // namespace engine
