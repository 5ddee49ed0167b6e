#pragma once
// Owns every running sequence of a World and resumes them at their points of the frame.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/sequence.h"

namespace engine {

class SequenceScheduler {
public:
    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    // Runs the first step at once. Returns a handle even when the sequence already ended.
    SequenceHandle Start(Sequence sequence, Component* owner);
    void Stop(SequenceHandle handle);
    void StopOwnedBy(const Component* owner);
    bool IsRunning(SequenceHandle handle) const;
    // Background sequences (clocks, heartbeats) do not make the world busy.
    void SetBackground(SequenceHandle handle, bool background = true);
    bool HasForeground() const;
    std::size_t Count() const { return entries_.size(); }

    void ResumeTimed();       // frame step 5
    void ResumeEndOfFrame();  // frame step 8

    // Used by the awaitables.
    bool NestedStart(Sequence::Handle child, Sequence::Handle parent);
    void MarkDone(Sequence::Handle handle);

private:
    struct Entry {
        Sequence::Handle handle;
        const Component* owner = nullptr;
        bool stopped = false;
        bool background = false;
    };
    std::uint64_t Register(Sequence::Handle handle, const Component* owner);
    void Resume(std::uint64_t id);
    void StopEntry(std::uint64_t id, bool wakeWaiter);
    void Sweep();
    bool Ready(const Sequence::promise_type& promise) const;

    std::map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> finished_;
    std::uint64_t nextId_ = 1;
    int depth_ = 0;  // > 0 while a sequence runs: frames are destroyed only when none does
};

}  // namespace engine
