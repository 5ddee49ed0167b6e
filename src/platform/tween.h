#pragma once
// Tweens: a value driven from where it is to a target over a duration, advanced at step 6 of every
// frame by the target's world.
//
//   Tween::Scale(resurgence, 1.0f, 0.3f).SetEase(Ease::OutBack).OnComplete([this] { Ready(); });
//   Tween::Kill(resurgence);                  // stop its running tweens where they are
//
// Timing: a tween made during frame F counts its time from frame F + 1 (the game clock, or the
// unscaled one after SetUpdate(true)); it reaches its end value exactly in the first frame where the
// elapsed time is at least delay + duration x loops, and its OnComplete runs in that same step. A
// tween of duration 0 completes on the next Advance. Start values are read when the delay is over.
//
// A tween dies with its target: once the target object is destroyed (or the targeted component is
// removed) the tween is dropped without callbacks. An inactive target keeps tweening.
//
// Handles are small values; every call on a handle whose tween has ended (or whose world has gone)
// does nothing, so keeping one and killing it later is always safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/world.h"

namespace engine {

class CanvasGroup;
class Graphic;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InExpo, OutBack, OutElastic };
// The eased fraction for t in [0, 1]; 0 and 1 map to themselves exactly.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };
// Fast turns each axis the short way round; FastBeyond360 goes straight from the start angles to the
// given ones, so {0, 0, 720} spins twice.
enum class RotateMode { Fast, FastBeyond360 };

class TweenSystem;

class Tween {
public:
    // New tweens ease out quadratically, as the engine vocabulary the game is written in does;
    // shakes run linearly along their own decaying path.
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    Tween() = default;  // refers to no tween

    // Transform tweens. Move is world position; the per-axis forms change one axis and leave the others
    // wherever they are on each frame.
    static Tween Move(GameObject* target, Vector3 to, float duration);
    static Tween MoveX(GameObject* target, float to, float duration);
    static Tween MoveY(GameObject* target, float to, float duration);
    static Tween MoveZ(GameObject* target, float to, float duration);
    static Tween MoveLocal(GameObject* target, Vector3 to, float duration);
    static Tween MoveLocalX(GameObject* target, float to, float duration);
    static Tween MoveLocalY(GameObject* target, float to, float duration);
    static Tween MoveLocalZ(GameObject* target, float to, float duration);
    static Tween Scale(GameObject* target, Vector3 to, float duration);  // local scale
    static Tween Scale(GameObject* target, float to, float duration);
    static Tween Rotate(GameObject* target, Vector3 eulerTo, float duration, RotateMode mode = RotateMode::Fast);
    static Tween RotateLocal(GameObject* target, Vector3 eulerTo, float duration,
                             RotateMode mode = RotateMode::Fast);

    // Colour tweens on images and texts; Fade changes alpha only.
    static Tween Color(Graphic* target, engine::Color to, float duration);
    static Tween Fade(Graphic* target, float alpha, float duration);
    static Tween Fade(CanvasGroup* target, float alpha, float duration);

    // Drives a setter from `from` to `to`. The tween belongs to owner (it dies with it and Kill(owner)
    // stops it); with a null owner it belongs to the current world and only ends by itself or by handle.
    static Tween Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> setter);
    // Like Value, starting from what getter returns when the delay is over.
    static Tween To(GameObject* owner, std::function<float()> getter, std::function<void(float)> setter, float end,
                    float duration);
    static Tween To(GameObject* owner, std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                    Vector3 end, float duration);
    static Tween To(GameObject* owner, std::function<engine::Color()> getter, std::function<void(engine::Color)> setter,
                    engine::Color end, float duration);

    // Shakes of local position / local scale in the x-y plane. vibrato: shakes per second; strength: the
    // largest offset; randomness (0..180 degrees): how far each shake may turn away from pointing
    // straight back along the previous one; snapping rounds the values to whole numbers; fadeOut lets
    // the offsets decay to nothing. Always ends exactly at the start value.
    static Tween ShakePosition(GameObject* target, float duration, float strength, int vibrato = 10,
                               float randomness = 90, bool snapping = false, bool fadeOut = true);
    static Tween ShakeScale(GameObject* target, float duration, float strength, int vibrato = 10,
                            float randomness = 90, bool snapping = false, bool fadeOut = true);

    // Settings, each returning this handle for chaining. Set them in the call that makes the tween.
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops: how many times to play (-1 forever); Yoyo plays every other loop backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // True: runs on the unscaled clock, so it moves while the time scale is 0.
    Tween& SetUpdate(bool unscaled);
    // A background tween (an endless idle loop) never makes the world busy; endless loops are
    // background unless told otherwise after SetLoops.
    Tween& SetBackground(bool background);
    Tween& OnComplete(std::function<void()> callback);

    // complete: jump to the end value and run OnComplete; otherwise stop where it is, silently.
    void Kill(bool complete = false);
    bool IsActive() const;

    // Every tween on the object, including those on its graphics and canvas group and the values it owns.
    static void Kill(GameObject* target, bool complete = false);
    static void Kill(Graphic* target, bool complete = false);
    static bool IsTweening(const GameObject* target);
    static bool IsTweening(const Graphic* target);

private:
    friend class TweenSystem;
    Tween(TweenSystem* system, std::uint64_t id) : system_(system), id_(id) {}
    struct Entry;
    Entry* Find() const;

    TweenSystem* system_ = nullptr;
    std::uint64_t id_ = 0;
};

// The running tweens of one world. Made on first use through World::System<TweenSystem>().
class TweenSystem : public FrameSystem {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void Advance() override;
    bool Busy() const override;
    void ObjectDestroyed(std::uint64_t id) override;

    // Tweens still running (not killed, not complete).
    int activeCount() const;

    // A value from 0 to 1 drives a target; Start reads the start values and returns that driver.
    using Driver = std::function<void(float)>;
    using Starter = std::function<Driver()>;
    // target may be null (no owner); component, when given, must belong to target.
    Tween Add(GameObject* target, Component* component, float duration, Starter starter, Ease ease = Tween::kDefaultEase);
    void KillTarget(std::uint64_t objectId, const Component* component, bool complete);
    bool IsTweening(std::uint64_t objectId, const Component* component) const;

private:
    friend class Tween;
    Tween::Entry* Find(std::uint64_t id) const;
    bool TargetAlive(const Tween::Entry& entry) const;
    void Step(Tween::Entry& entry);
    void Finish(Tween::Entry& entry);
    void Sweep();

    World& world_;
    std::vector<std::unique_ptr<Tween::Entry>> entries_;
    bool advancing_ = false;
};

}  // namespace engine
