#pragma once
// Log capture: every line of the engine's log is copied into "OutLog.txt" in the data folder (a fresh
// file every run), and the most recent error texts are kept in memory for a bug report. Lines may be
// logged from any thread; they wait in memory and are written on the main thread, in the plug-in's
// update and again when the host flushes the log at the end of the frame, so logging never waits for
// the disk and a crash or a kill keeps every line of the frames before it. The state is shared by all
// instances: the file is one per process.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class DebugLogSDK : public SDKBase, public IDebugLog {
public:
    static constexpr const char* m_sLogFile = "OutLog.txt";
    static constexpr std::size_t kRecentLines = 21;

    ~DebugLogSDK() override;

    // Removes the previous run's file, opens a new one and starts copying the log.
    void OnInit() override;
    // The process may be ended while paused: what waits is written.
    void OnPause() override;
    void OnUpdate() override;
    // Writes what still waits and closes the file.
    void OnDestroy() override;

    std::string GetLogFileFullPath() override;
    // "||" before each recent error text, oldest first; empty when there is none.
    std::string GetRunTimeLogText() override;

    // Keeps the values, joined with ", ", as one recent error text.
    template <class... Values> static void Log(const Values&... values) {
        std::vector<std::string> texts;
        (texts.push_back(Text(values)), ...);
        KeepRecent(Join(texts));
    }

    static std::vector<std::string> RecentLines();
    // Back to no recent texts and nothing waiting (tests).
    static void ClearForTest();

private:
    template <class Value> static std::string Text(const Value& value) {
        if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
            return std::string(std::string_view(value));
        } else {
            std::ostringstream text;
            text << value;
            return text.str();
        }
    }
    static std::string Join(const std::vector<std::string>& texts);
    static void KeepRecent(std::string text);
    static void LogHandler(const engine::LogMessage& message);
    static void WriteWaitingLines();
};

}  // namespace nuvel::sdk
