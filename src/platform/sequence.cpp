/*
 * Suspends and resumes coroutine sequences frame by frame. Each wait records in the promise what
 * the sequence waits for, and the scheduler's two passes, ResumeTimed and ResumeEndOfFrame, read
 * that record and resume what is due. A nested step is the exception: its end resumes the parent
 * directly through the continuation. Ended and stopped sequences only queue their ids in
 * finished_; Sweep destroys their frames once depth_ is back to 0, so no frame goes while a
 * sequence is running.
 */
#include "platform/sequence.h"

#include "platform/log.h"
#include "platform/object.h"
#include "platform/sequence_scheduler.h"
#include "platform/time.h"

namespace engine {
namespace {

// Seconds compared with this much slack: 6 steps of 1/60 s must satisfy a 0.1 s wait.
constexpr double kTimeSlack = 1e-6;

}  // namespace

// Destroys the frame held so far and empties the source, so that each frame keeps a single owner.
Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

// Only a sequence that was never released still has a handle here; a released frame belongs to the
// scheduler.
Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

// Rethrows to learn the type for the log. Since nothing leaves this function, the coroutine goes
// on to its final suspend and counts as ended, so a waiter still continues.
void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("sequence stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("sequence stopped by an unknown exception");
    }
}

// MarkDone must come before the return, as it clears the wait state of the waiter that is about to
// run. Returning the continuation switches straight to the parent; the no-op coroutine hands
// control back to whoever called resume().
std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& promise = h.promise();
    promise.done = true;
    if (promise.scheduler) promise.scheduler->MarkDone(h);
    if (promise.continuation) return promise.continuation;
    return std::noop_coroutine();
}

// False lets the parent go on at once. Without a scheduler nobody could resume the child later, so
// it is destroyed without having run.
bool Sequence::NestedAwaiter::await_suspend(Handle parent) {
    auto* scheduler = parent.promise().scheduler;
    if (!scheduler) {
        child.destroy();
        return false;
    }
    return scheduler->NestedStart(child, parent);
}

// The wake time is absolute. Wait(0.5f) at time 2.0 in frame 120 sets wakeAt to 2.5 and frame 121
// as the earliest, so even a wait of 0 seconds gives up the current frame.
void Wait::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::GameTime;
    p.wakeAt = Time::timeExact() + seconds;
    p.notBeforeFrame = Time::frameCount() + 1;
}

void WaitRealtime::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::RealTime;
    p.wakeAt = Time::unscaledTimeExact() + seconds;
    p.notBeforeFrame = Time::frameCount() + 1;
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::NextFrame;
    p.notBeforeFrame = Time::frameCount() + 1;
}

void EndOfFrame::await_suspend(Sequence::Handle h) const { h.promise().wait = WaitKind::EndOfFrame; }

// Reached only when await_ready found the predicate false. The predicate moves into the promise,
// where Ready tests it from the next frame on.
void Until::await_suspend(Sequence::Handle h) {
    auto& p = h.promise();
    p.wait = WaitKind::Until;
    p.until = std::move(predicate);
    p.notBeforeFrame = Time::frameCount() + 1;
}

bool WaitFor::await_ready() const { return !handle; }

// With nested false, Ready polls the awaited id; no continuation is set on the other sequence.
void WaitFor::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Other;
    p.awaiting = handle.id;
    p.nested = false;
}

// --- scheduler ---

SequenceScheduler::~SequenceScheduler() {
    for (auto& [id, entry] : entries_) entry.handle.destroy();
}

// Ids start at 1 and only grow, so 0 can mean "no sequence" and the map iterates in starting
// order.
std::uint64_t SequenceScheduler::Register(Sequence::Handle handle, const Component* owner) {
    const std::uint64_t id = nextId_++;
    handle.promise().scheduler = this;
    handle.promise().id = id;
    entries_.emplace(id, Entry{handle, owner});
    return id;
}

// Registers before the first step, because that step may already await a nested sequence and needs
// the scheduler and id in its promise.
SequenceHandle SequenceScheduler::Start(Sequence sequence, Component* owner) {
    Sequence::Handle handle = sequence.Release();
    if (!handle) return {};
    const std::uint64_t id = Register(handle, owner);
    Resume(id);
    return SequenceHandle{id};
}

// The child takes over the parent's owner and background flag, so that StopOwnedBy and
// HasForeground treat the two alike.
bool SequenceScheduler::NestedStart(Sequence::Handle child, Sequence::Handle parent) {
    auto parentEntry = entries_.find(parent.promise().id);
    const Component* owner = parentEntry != entries_.end() ? parentEntry->second.owner : nullptr;
    const std::uint64_t id = Register(child, owner);
    if (parentEntry != entries_.end()) entries_.at(id).background = parentEntry->second.background;
    // Keeps Sweep from destroying the child before its done flag is read below.
    ++depth_;
    child.resume();
    --depth_;
    if (child.promise().done) return false;  // ended in its first step: the parent goes on at once
    // Set only after the first step: a child that ends within it must return here instead of
    // resuming a parent that is still suspending.
    child.promise().continuation = parent;
    parent.promise().wait = WaitKind::Other;
    parent.promise().awaiting = id;
    parent.promise().nested = true;
    return true;
}

// The frame is still in use at its final suspend, so its id is only queued for Sweep.
void SequenceScheduler::MarkDone(Sequence::Handle handle) {
    auto& promise = handle.promise();
    finished_.push_back(promise.id);
    // The waiter resumes through its continuation; it is no longer waiting on anything.
    if (promise.continuation) {
        auto waiter = Sequence::Handle::from_address(promise.continuation.address());
        waiter.promise().wait = WaitKind::None;
        waiter.promise().awaiting = 0;
        waiter.promise().nested = false;
    }
}

// Clears the old wait first, since the step about to run records its next one. The outermost call
// sweeps.
void SequenceScheduler::Resume(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.stopped) return;
    auto& promise = it->second.handle.promise();
    promise.wait = WaitKind::None;
    promise.until = nullptr;
    ++depth_;
    it->second.handle.resume();
    --depth_;
    if (depth_ == 0) Sweep();
}

// An id can be queued twice, when a sequence stops itself and then runs to its end in the same
// step; the second finds no entry.
void SequenceScheduler::Sweep() {
    while (!finished_.empty()) {
        const std::uint64_t id = finished_.back();
        finished_.pop_back();
        auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        it->second.handle.destroy();
        entries_.erase(it);
    }
}

// Setting stopped first makes a repeated call return at once. If A awaits nested B, stopping A
// stops B too, while stopping B alone lets A go on next frame.
void SequenceScheduler::StopEntry(std::uint64_t id, bool wakeWaiter) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.stopped) return;
    Entry& entry = it->second;
    entry.stopped = true;
    auto& promise = entry.handle.promise();
    // A nested step dies with the sequence that awaits it.
    if (promise.wait == WaitKind::Other && promise.nested) {
        auto child = entries_.find(promise.awaiting);
        if (child != entries_.end()) {
            child->second.handle.promise().continuation = nullptr;
            StopEntry(promise.awaiting, false);
        }
    }
    // A sequence waiting for this one goes on next frame, as if it had ended.
    if (wakeWaiter && promise.continuation) {
        auto waiter = Sequence::Handle::from_address(promise.continuation.address());
        waiter.promise().wait = WaitKind::NextFrame;
        waiter.promise().notBeforeFrame = Time::frameCount() + 1;
        waiter.promise().awaiting = 0;
        waiter.promise().nested = false;
        promise.continuation = nullptr;
    }
    // A sequence that is done was already queued by MarkDone.
    if (!promise.done) finished_.push_back(id);
    if (depth_ == 0) Sweep();
}

void SequenceScheduler::Stop(SequenceHandle handle) {
    if (handle) StopEntry(handle.id, true);
}

// Collects the ids first, because StopEntry may erase entries during the loop.
void SequenceScheduler::StopOwnedBy(const Component* owner) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries_)
        if (entry.owner == owner && !entry.stopped) ids.push_back(id);
    for (auto id : ids) StopEntry(id, true);
}

bool SequenceScheduler::IsRunning(SequenceHandle handle) const {
    auto it = entries_.find(handle.id);
    return it != entries_.end() && !it->second.stopped && !it->second.handle.promise().done;
}

void SequenceScheduler::SetBackground(SequenceHandle handle, bool background) {
    auto it = entries_.find(handle.id);
    if (it != entries_.end()) it->second.background = background;
}

bool SequenceScheduler::HasForeground() const {
    for (auto& [id, entry] : entries_)
        if (!entry.background && !entry.stopped && !entry.handle.promise().done) return true;
    return false;
}

// EndOfFrame is false here because ResumeEndOfFrame handles it, and a nested wait because the
// child's end resumes the parent.
bool SequenceScheduler::Ready(const Sequence::promise_type& p) const {
    const std::uint64_t frame = Time::frameCount();
    switch (p.wait) {
        case WaitKind::None: return false;
        case WaitKind::NextFrame: return frame >= p.notBeforeFrame;
        case WaitKind::GameTime: return frame >= p.notBeforeFrame && Time::timeExact() + kTimeSlack >= p.wakeAt;
        case WaitKind::RealTime:
            return frame >= p.notBeforeFrame && Time::unscaledTimeExact() + kTimeSlack >= p.wakeAt;
        case WaitKind::Until: return frame >= p.notBeforeFrame && p.until && p.until();
        case WaitKind::EndOfFrame: return false;
        case WaitKind::Other: return !p.nested && !IsRunning(SequenceHandle{p.awaiting});
    }
    return false;
}

// Works on a copy of the ids, as steps may add or erase entries; sequences started during the pass
// wait for the next one. If 5 waits for 3 and 3 ends in this pass, 5 resumes in the same pass.
void SequenceScheduler::ResumeTimed() {
    std::vector<std::uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& [id, entry] : entries_) ids.push_back(id);
    for (auto id : ids) {
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.stopped || it->second.handle.promise().done) continue;
        if (Ready(it->second.handle.promise())) Resume(id);
    }
}

// Each id is taken once, so a step that awaits EndOfFrame again does not run twice in this pass.
void SequenceScheduler::ResumeEndOfFrame() {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries_)
        if (!entry.stopped && entry.handle.promise().wait == WaitKind::EndOfFrame) ids.push_back(id);
    for (auto id : ids) Resume(id);
}

}  // namespace engine
