#include "platform/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Listener> listeners;
    int nextToken = 1;
    bool echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogMessage message{level, std::string(text)};
    std::map<int, Listener> listeners;
    bool echo = false;
    {
        std::lock_guard lock(State().mutex);
        listeners = State().listeners;
        echo = State().echo;
    }
    if (echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.text.c_str());
    for (auto& [token, listener] : listeners) listener(message);
}

int Log::Subscribe(Listener listener) {
    std::lock_guard lock(State().mutex);
    const int token = State().nextToken++;
    State().listeners.emplace(token, std::move(listener));
    return token;
}

void Log::Unsubscribe(int token) {
    std::lock_guard lock(State().mutex);
    State().listeners.erase(token);
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

}  // namespace engine
