#pragma once
// Work handed to the main thread. Any thread may Post; the host drains the queue once per frame, at the
// start of the frame, so completions of network and mail requests run between frames like any other code.
#include <cstddef>
#include <functional>

namespace engine {

class MainQueue {
public:
    using Task = std::function<void()>;

    // Thread-safe. An empty task is ignored.
    static void Post(Task task);
    // Main thread only. Runs the tasks that were queued when the call began; a task that posts another one
    // makes it wait for the next Drain, so a chain of posts cannot stall a frame. Returns how many ran.
    static std::size_t Drain();
    static std::size_t Pending();
    // Drops every queued task without running it (a host that stops draining, or a test that starts over).
    static void Clear();
};

}  // namespace engine
