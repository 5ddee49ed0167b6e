#pragma once
// Timed sequences: C++20 coroutines that perform a step, wait, and resume on a later frame on the main
// thread. A sequence belongs to a component; the World's scheduler owns its frame.
//
//   Sequence Piece::Land() {
//       Tween::Move(gameObject(), target, 0.1f);
//       co_await Wait(0.1f);
//       ...
//   }
//   StartSequence(Land());
#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

class Component;
class SequenceScheduler;

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, EndOfFrame, Other };

struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        SequenceScheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        bool done = false;
        WaitKind wait = WaitKind::None;
        double wakeAt = 0;           // game or real time
        std::uint64_t notBeforeFrame = 0;
        std::function<bool()> until;
        std::uint64_t awaiting = 0;  // id of the sequence this one waits for
        bool nested = false;         // awaiting a nested step, which resumes it through its continuation
        std::coroutine_handle<> continuation;  // the sequence waiting for this one, resumed at its end
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    // Hands the coroutine frame over; the caller now owns it.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Awaiting a fresh sequence runs it as a nested step and resumes when it ends.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{Release()}; }

private:
    Handle handle_;
};

// Waits. Each resumes no earlier than the next frame (the end-of-frame wait: later in this frame).
struct Wait {
    explicit Wait(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    explicit WaitRealtime(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct Until {
    explicit Until(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

// Waits for a running sequence (by handle) to end or be stopped.
struct WaitFor {
    explicit WaitFor(SequenceHandle handle) : handle(handle) {}
    SequenceHandle handle;
    bool await_ready() const;
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
