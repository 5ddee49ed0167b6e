#pragma once
// The engine's log: three levels and a subscription stream. Lines also go to standard error unless
// muted (tests mute it). Secrets are never passed here.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogMessage {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Returns a token for Unsubscribe. Listeners run on the thread that logs. A subscriber that keeps
    // lines to write later (a log file) also gives a flusher, which Flush runs.
    static int Subscribe(Listener listener, std::function<void()> flusher = {});
    static void Unsubscribe(int token);
    // Runs every flusher on the calling thread. The host calls it at the end of every frame, after the
    // frame's last line, so that a crash or a kill keeps every line of the frames before it.
    static void Flush();

    // Standard-error echo, on by default.
    static void SetEcho(bool echo);
    static const char* LevelName(LogLevel level);
};

}  // namespace engine
