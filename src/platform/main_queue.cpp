#include "platform/main_queue.h"

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "platform/log.h"

namespace engine {
namespace {

struct QueueState {
    std::mutex mutex;
    std::deque<MainQueue::Task> tasks;
};

// A function-local static, so that anything which posts from its own static destructor (the network
// worker) and touched the queue when it was made is destroyed before the queue is.
QueueState& State() {
    static QueueState state;
    return state;
}

}  // namespace

void MainQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(State().mutex);
    State().tasks.push_back(std::move(task));
}

std::size_t MainQueue::Drain() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(State().mutex);
        batch.swap(State().tasks);
    }
    for (Task& task : batch) {
        // One failing task must not take the rest of the batch (other requests' results) with it.
        try {
            task();
        } catch (const std::exception& error) {
            Log::Error(std::string("MainQueue: a task threw: ") + error.what());
        } catch (...) {
            Log::Error("MainQueue: a task threw a non-standard exception");
        }
    }
    return batch.size();
}

std::size_t MainQueue::Pending() {
    std::lock_guard lock(State().mutex);
    return State().tasks.size();
}

void MainQueue::Clear() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(State().mutex);
        dropped.swap(State().tasks);
    }
    // Destroyed outside the lock: a task's captures may post from their destructors.
}

}  // namespace engine
