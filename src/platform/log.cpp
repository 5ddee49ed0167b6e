/*
 * Sends each message to stderr, unless echo is off, and to every subscribed listener. One mutex
 * guards the listeners, flushers, token counter and echo flag, but it is held only while they are
 * copied or changed, so callbacks run unlocked.
 */
#include "platform/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Listener> listeners;
    std::map<int, std::function<void()>> flushers;
    // Tokens count up and are not reused, and since the maps are ordered by token, callbacks run
    // in order of subscription.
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
    // The copy also supplies the terminating zero that printing with %s needs, which a string_view
    // does not promise.
    LogMessage message{level, std::string(text)};
    std::map<int, Listener> listeners;
    bool echo = false;
    {
        std::lock_guard lock(State().mutex);
        // Working on a copy lets a listener log, subscribe or unsubscribe without deadlock.
        listeners = State().listeners;
        echo = State().echo;
    }
    if (echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.text.c_str());
    for (auto& [token, listener] : listeners) listener(message);
}

int Log::Subscribe(Listener listener, std::function<void()> flusher) {
    std::lock_guard lock(State().mutex);
    const int token = State().nextToken++;
    State().listeners.emplace(token, std::move(listener));
    if (flusher) State().flushers.emplace(token, std::move(flusher));
    return token;
}

// A Write or Flush that has already taken its copy may still call this subscriber once after the
// return, so what its callbacks use must outlive that. An unknown token is ignored.
void Log::Unsubscribe(int token) {
    std::lock_guard lock(State().mutex);
    State().listeners.erase(token);
    State().flushers.erase(token);
}

void Log::Flush() {
    std::map<int, std::function<void()>> flushers;
    {
        std::lock_guard lock(State().mutex);
        flushers = State().flushers;
    }
    // Outside the lock: a flusher may log a failure of its own.
    for (auto& [token, flusher] : flushers) flusher();
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

}  // namespace engine
