#pragma once
// The engine state of one world: its time, input and screen, and one slot per module that keeps
// something for the world's life (cameras and colliders, canvases, touch routing, the resource store,
// the event log, the clock, the device, the random source, vendor stand-ins, the script's handlers).
//
// Each world owns one; `Context::Current()` is the current world's, so the engine vocabulary
// (`Time::deltaTime()`, `Camera::main()`, `Resources::Load` ...) stays static calls that forward to it.
// Two worlds in one process never see each other's state, and a new world starts from nothing, so
// nobody resets engine state by hand. Code that runs with no world at all (a unit test of one
// module, the host before its world exists) gets the process's own context.
//
// A module keeps its state in a type of its own, usually private to its source file, and reaches it
// with `Context::Current().Get<ItsState>()`: made on first use, destroyed with the context, the
// newest first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {

struct TimeState {
    double delta = 0;
    double unscaledDelta = 0;
    double time = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    std::uint64_t frame = 0;
};

struct InputState {
    bool down = false, held = false, up = false;
    Vector2 position;
    bool keysDown[64] = {};
    bool keysHeld[64] = {};
    bool multiTouch = true;
    std::string text;
};

struct ScreenState {
    int width = 640;
    int height = 1136;
};

class Context {
public:
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The current world's context, or the process's own when no world is current.
    static Context& Current() { return current_ ? *current_ : Process(); }

    // Read every frame, so kept inline rather than in a slot.
    TimeState time;
    InputState input;
    ScreenState screen;

    // The module state of type T, made (value-initialised) on first use.
    template <class T> T& Get() {
        const std::size_t index = IndexOf<T>();
        if (index >= slots_.size()) slots_.resize(index + 1);
        if (!slots_[index]) {
            slots_[index] = std::make_unique<Holder<T>>();
            made_.push_back(index);
        }
        return static_cast<Holder<T>&>(*slots_[index]).value;
    }
    // The module state of type T if some code made it, else null; never makes it.
    template <class T> T* Find() {
        const std::size_t index = IndexOf<T>();
        if (index >= slots_.size() || !slots_[index]) return nullptr;
        return &static_cast<Holder<T>&>(*slots_[index]).value;
    }

    // Drops every module's state, the newest first.
    void Clear();

private:
    friend class World;
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T> struct Holder final : Slot {
        T value{};
    };
    static std::size_t NextIndex();
    template <class T> static std::size_t IndexOf() {
        static const std::size_t index = NextIndex();
        return index;
    }
    static Context& Process();

    static inline Context* current_ = nullptr;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::size_t> made_;  // slot indices in the order they were made
};

}  // namespace engine
