#pragma once
// Everything observable that the state dump reports, in order: {"sound": name}, {"vibrate": ms},
// {"haptic": kind}, {"http": method, "url": url}, {"mail": subject}, {"analytics": name, "params": {...}},
// {"leaderboard": id, "score": n}, {"ad": event}. Modules push; the dump takes.
//
// A host that never dumps (the window, a bot soak) must not keep a whole run's events, so the log holds
// the newest kCapacity only. When older ones had to go, the next take starts with {"dropped": n}: n
// events happened there that nobody will see. A dump every few actions never comes near the bound.
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/context.h"

namespace engine {

class EventLog {
public:
    // About 25 bot games' worth of events, a few megabytes at most.
    static constexpr std::size_t kCapacity = 4096;

    static void Push(nlohmann::json event) {
        State& s = S();
        std::lock_guard lock(s.mutex);
        if (s.events.size() == kCapacity) {
            s.events.pop_front();
            ++s.dropped;
        }
        s.events.push_back(std::move(event));
    }
    // Everything since the previous call that is still kept, after a {"dropped": n} entry when some
    // was not.
    static std::vector<nlohmann::json> TakeAll() {
        State& s = S();
        std::lock_guard lock(s.mutex);
        std::vector<nlohmann::json> taken;
        taken.reserve(s.events.size() + (s.dropped > 0 ? 1 : 0));
        if (s.dropped > 0) taken.push_back({{"dropped", s.dropped}});
        for (nlohmann::json& event : s.events) taken.push_back(std::move(event));
        // A fresh deque gives the memory of a long run's peak back.
        std::deque<nlohmann::json>().swap(s.events);
        s.dropped = 0;
        return taken;
    }
    static void Clear() {
        State& s = S();
        std::lock_guard lock(s.mutex);
        std::deque<nlohmann::json>().swap(s.events);
        s.dropped = 0;
    }

private:
    // Each world keeps its own.
    struct State {
        std::mutex mutex;
        std::deque<nlohmann::json> events;
        std::size_t dropped = 0;
    };
    static State& S() { return Context::Current().Get<State>(); }
};

}  // namespace engine
