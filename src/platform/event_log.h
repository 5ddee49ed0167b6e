#pragma once
// Everything observable that the state dump reports, in order: {"sound": name}, {"vibrate": ms},
// {"haptic": kind}, {"http": method, "url": url}, {"mail": subject}, {"analytics": name, "params": {...}},
// {"leaderboard": id, "score": n}, {"ad": event}. Modules push; the dump takes.
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class EventLog {
public:
    static void Push(nlohmann::json event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // Everything since the previous call.
    static std::vector<nlohmann::json> TakeAll() {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> taken;
        taken.swap(events_);
        return taken;
    }
    static void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    static inline std::mutex mutex_;
    static inline std::vector<nlohmann::json> events_;
};

}  // namespace engine
