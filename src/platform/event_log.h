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

namespace engine {

class EventLog {
public:
    // About 25 bot games' worth of events, a few megabytes at most.
    static constexpr std::size_t kCapacity = 4096;

    static void Push(nlohmann::json event) {
        std::lock_guard lock(mutex_);
        if (events_.size() == kCapacity) {
            events_.pop_front();
            ++dropped_;
        }
        events_.push_back(std::move(event));
    }
    // Everything since the previous call that is still kept, after a {"dropped": n} entry when some
    // was not.
    static std::vector<nlohmann::json> TakeAll() {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> taken;
        taken.reserve(events_.size() + (dropped_ > 0 ? 1 : 0));
        if (dropped_ > 0) taken.push_back({{"dropped", dropped_}});
        for (nlohmann::json& event : events_) taken.push_back(std::move(event));
        // A fresh deque gives the memory of a long run's peak back.
        std::deque<nlohmann::json>().swap(events_);
        dropped_ = 0;
        return taken;
    }
    static void Clear() {
        std::lock_guard lock(mutex_);
        std::deque<nlohmann::json>().swap(events_);
        dropped_ = 0;
    }

private:
    static inline std::mutex mutex_;
    static inline std::deque<nlohmann::json> events_;
    static inline std::size_t dropped_ = 0;
};

}  // namespace engine
