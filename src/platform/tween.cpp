/*
 * Animates positions, scales, angles, colors and arbitrary values over time. A factory finds the
 * TweenSystem of the target's world and registers an Entry holding a starter; once the delay is
 * over the starter reads the current value and returns the driver, which writes a value for each
 * progress it is given. Advance steps the entries against the clocks in Time, so those have to
 * move on first. Handles hold just a system pointer and an id, looked up again on each use. Killed
 * and finished entries are only marked dead; Sweep, at the end of Advance, is what frees them.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/effects.h"
#include "platform/graphic.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace engine {

// State of one tween, owned by the system through a unique_ptr. Its address therefore stays put
// when callbacks add tweens and the entry list grows, which Advance and KillTarget rely on while
// they hold a reference to it.
struct Tween::Entry {
    std::uint64_t id = 0;
    std::uint64_t targetId = 0;    // 0: owned by nobody
    GameObject* target = nullptr;  // touched only while targetId is alive
    // Set for tweens on a single component, such as a Graphic. It narrows the kill and query calls
    // and makes the tween end when that component leaves its object.
    Component* component = nullptr;
    float duration = 0;
    float delay = 0;
    Ease ease = Tween::kDefaultEase;
    // -1 repeats without end; otherwise at least 1.
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool background = false;
    // Both clocks are stamped at creation, so SetUpdate can choose either one afterwards.
    double startTime = 0;
    double startUnscaledTime = 0;
    // Run once, just before the first value is written, so the tween leaves from where the target
    // is then and not from where it was when the factory was called.
    TweenSystem::Starter starter;
    // Empty until the starter has run. Takes eased progress, which can go above 1 in the
    // overshooting eases.
    TweenSystem::Driver driver;
    std::function<void()> onComplete;
    // Marks the entry for Sweep. Find treats it as gone from this moment, even though it still
    // occupies the list.
    bool dead = false;
};

namespace {

// The same slack the sequence scheduler allows, so a Wait(d) and a tween of d end in the same frame.
constexpr double kTimeSlack = 1e-6;
// Used twice in OutBack, as k + 1 and as k. The two must stay in step or the curve no longer
// begins at 0.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kTwoPi = 6.28318530717958647692f;

// Ids are never reused, so a stale handle cannot reach a newer tween, even in a newer system.
std::uint64_t nextTweenId = 1;

// Systems register here when built and leave when destroyed. A handle may outlive its system, so
// it compares its pointer with this list before following it.
std::vector<const TweenSystem*>& LiveSystems() {
    static std::vector<const TweenSystem*> systems;
    return systems;
}

// Exact at both ends (the end is where a tween must land), free to overshoot in between.
float Mix(float a, float b, float t) { return t == 1 ? b : a + (b - a) * t; }
Vector3 Mix(Vector3 a, Vector3 b, float t) { return t == 1 ? b : a + (b - a) * t; }
engine::Color Mix(engine::Color a, engine::Color b, float t) { return t == 1 ? b : engine::Color::Lerp(a, b, t); }

// Returns a reference, so the same call reads or overwrites one coordinate. An index other than 0
// or 1 means z.
float& Axis(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The turn from `from` to `to` on one axis, the short way round.
float ShortTurn(float from, float to) {
    // fmod leaves a turn within one circle, and the two corrections bring it to -180..180. From
    // 350 to 10: -340, then +360 gives 20. From 10 to 350: 340, then -360 gives -20.
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return turn;
}

// Common entry check of the factories. On null the factory returns an empty handle, whose setters
// do nothing, so a chained call on a bad target costs one logged error and no crash in the chain.
TweenSystem* SystemOf(GameObject* target, const char* what) {
    if (!target) {
        Log::Error(std::string("Tween::") + what + " on a null object ignored");
        return nullptr;
    }
    if (!target->world()) {
        Log::Error(std::string("Tween::") + what + " on '" + target->name() + "' outside the scene ignored");
        return nullptr;
    }
    return &target->world()->System<TweenSystem>();
}

// Offsets from the start, first and last zero: each shake swings back roughly opposite the previous one,
// turned by up to `randomness` degrees, and reaches `strength` (decaying to nothing with fadeOut).
std::vector<Vector3> ShakePath(float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // At least 2, so there is at least one swing between the two zeros and the fadeOut division
    // below never divides by zero. Duration 0.5 with vibrato 10 gives 5 shakes: 4 swings and 6
    // points in all.
    const int shakes = std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
    const float spread = std::clamp(randomness, 0.0f, 180.0f);
    std::vector<Vector3> points{Vector3::zero()};
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 0; i < shakes - 1; ++i) {
        // Half a turn puts the next swing on the opposite side; the random part bends it. A spread
        // of 0 keeps the shake on one line.
        if (i > 0) angle += 180 + Random::Range(-spread, spread);
        // With 5 shakes the reach falls 4/4, 3/4, 2/4, 1/4 of strength, and the closing zero point
        // completes the decay.
        const float reach = fadeOut ? strength * static_cast<float>(shakes - 1 - i) / static_cast<float>(shakes - 1)
                                    : strength;
        points.push_back({std::cos(angle * kDegToRad) * reach, std::sin(angle * kDegToRad) * reach, 0});
    }
    points.push_back(Vector3::zero());
    return points;
}

// Walks the points at equal time per segment, whatever their distance. Needs at least two points.
// With 4 points and t = 0.5: along is 1.5, so the result lies halfway between points 1 and 2.
Vector3 PointOnPath(const std::vector<Vector3>& points, float t) {
    const int segments = static_cast<int>(points.size()) - 1;
    const float along = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(segments);
    // At t = 1 along equals the segment count, which would index past the last point; the cap
    // picks the last segment with fraction 1 instead.
    const int segment = std::min(static_cast<int>(along), segments - 1);
    return Vector3::Lerp(points[segment], points[segment + 1], along - static_cast<float>(segment));
}

Vector3 Snapped(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

enum class ShakeKind { Position, Scale };

// Position and scale shakes differ only in the property they read and write. The path is drawn in
// the starter, so each tween gets its own random path and repeats it on every loop.
Tween Shake(ShakeKind kind, GameObject* target, float duration, float strength, int vibrato, float randomness,
            bool snapping, bool fadeOut) {
    TweenSystem* system = SystemOf(target, kind == ShakeKind::Position ? "ShakePosition" : "ShakeScale");
    if (!system) return {};
    auto starter = [=]() -> TweenSystem::Driver {
        Transform& t = target->transform();
        const Vector3 start = kind == ShakeKind::Position ? t.localPosition() : t.localScale();
        const auto path = ShakePath(duration, std::fabs(strength), vibrato, randomness, fadeOut);
        // The Transform reference is held across frames. That works because drivers are called
        // only after TargetAlive has found the object.
        return [&t, kind, start, path, snapping](float at) {
            Vector3 value = start;
            // At the end the start value is written back untouched, neither offset nor rounded, so
            // repeated shakes don't make the object drift.
            if (at != 1) {
                value = start + PointOnPath(path, at);
                // Rounds the resulting value, not the offset, so a fractional start also lands on
                // whole numbers during the shake.
                if (snapping) value = Snapped(value);
            }
            if (kind == ShakeKind::Position) t.SetLocalPosition(value);
            else t.SetLocalScale(value);
        };
    };
    // Linear rather than the default ease, so the swings are spread evenly over the duration.
    return system->Add(target, nullptr, duration, starter, Ease::Linear);
}

enum class Space { World, Local };

// Tweens one coordinate and leaves the other two to whoever else moves them.
Tween MoveAxis(Space space, int axis, GameObject* target, float to, float duration) {
    TweenSystem* system = SystemOf(target, space == Space::World ? "MoveX/Y/Z" : "MoveLocalX/Y/Z");
    if (!system) return {};
    auto starter = [=]() -> TweenSystem::Driver {
        Transform& t = target->transform();
        Vector3 now = space == Space::World ? t.position() : t.localPosition();
        const float from = Axis(now, axis);
        return [&t, space, axis, from, to](float at) {
            // Read afresh on each call, not captured. An X and a Y tween can then run together on
            // one object without undoing each other's work.
            Vector3 value = space == Space::World ? t.position() : t.localPosition();
            Axis(value, axis) = Mix(from, to, at);
            if (space == Space::World) t.SetPosition(value);
            else t.SetLocalPosition(value);
        };
    };
    return system->Add(target, nullptr, duration, starter);
}

Tween RotateIn(Space space, GameObject* target, Vector3 eulerTo, float duration, RotateMode mode) {
    TweenSystem* system = SystemOf(target, space == Space::World ? "Rotate" : "RotateLocal");
    if (!system) return {};
    auto starter = [=]() -> TweenSystem::Driver {
        Transform& t = target->transform();
        const Vector3 from = space == Space::World ? t.eulerAngles() : t.localEulerAngles();
        // FastBeyond360 keeps the full difference, so 0 to 720 makes two whole turns. The other
        // mode takes the short way on each axis, and 0 to 720 would not turn at all.
        const Vector3 turn = mode == RotateMode::FastBeyond360
                                 ? eulerTo - from
                                 : Vector3{ShortTurn(from.x, eulerTo.x), ShortTurn(from.y, eulerTo.y),
                                           ShortTurn(from.z, eulerTo.z)};
        return [&t, space, from, turn, eulerTo](float at) {
            // Angles are computed from the captured start, not read back from the transform, which
            // might report the same orientation with different numbers. The end is written as
            // eulerTo itself: 350 to 10 passes through 360 and would otherwise finish at 370.
            const Vector3 angles = at == 1 ? eulerTo : from + turn * at;
            if (space == Space::World) t.SetEulerAngles(angles);
            else t.SetLocalEulerAngles(angles);
        };
    };
    return system->Add(target, nullptr, duration, starter);
}

// A value owned by an object lives in its world; one owned by nobody in the current world.
TweenSystem* SystemOfOwner(GameObject* owner, const char* what) {
    if (owner) return SystemOf(owner, what);
    if (World* world = World::Current()) return &world->System<TweenSystem>();
    Log::Error(std::string("Tween::") + what + " with no world ignored");
    return nullptr;
}

// Shared by Value and the To overloads. With no owner the tween counts as alive for as long as its
// system exists, so whatever the setter captures must last until the tween ends or is killed.
template <class T>
Tween ToValue(const char* what, GameObject* owner, std::function<T()> getter, std::function<void(T)> setter, T end,
              float duration) {
    if (!setter) {
        Log::Error(std::string("Tween::") + what + " without a setter ignored");
        return {};
    }
    TweenSystem* system = SystemOfOwner(owner, what);
    if (!system) return {};
    auto starter = [getter = std::move(getter), setter = std::move(setter), end]() -> TweenSystem::Driver {
        // The getter is called once, when the tween begins. Without one, start and end are the
        // same and the setter receives end from the first step.
        const T from = getter ? getter() : end;
        return [setter, from, end](float at) { setter(Mix(from, end, at)); };
    };
    return system->Add(owner, nullptr, duration, starter);
}

}  // namespace

// Maps linear progress to eased progress. Input outside 0..1 is pinned, and both ends are exact,
// which the formulas alone don't give: InExpo would start near 0.001 and OutElastic would miss 1
// slightly.
float Evaluate(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // Two parabolas that meet at t = 0.5, where both give 0.5.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
        // Passes the target and comes back: at t = 0.5, u is -0.5 and the result is about 1.09.
        case Ease::OutBack: {
            const float u = t - 1;
            return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
        }
        // A decaying sine around 1. The quarter-period shift makes the sine -1 at t = 0, which
        // cancels the + 1.
        case Ease::OutElastic:
            return std::pow(2.0f, -10 * t) * std::sin((t - kElasticPeriod / 4) * kTwoPi / kElasticPeriod) + 1;
    }
    return t;
}

// --- the factories ---

Tween Tween::Move(GameObject* target, Vector3 to, float duration) {
    TweenSystem* system = SystemOf(target, "Move");
    if (!system) return {};
    return system->Add(target, nullptr, duration, [=]() -> TweenSystem::Driver {
        const Vector3 from = target->transform().position();
        return [target, from, to](float at) { target->transform().SetPosition(Mix(from, to, at)); };
    });
}

Tween Tween::MoveLocal(GameObject* target, Vector3 to, float duration) {
    TweenSystem* system = SystemOf(target, "MoveLocal");
    if (!system) return {};
    return system->Add(target, nullptr, duration, [=]() -> TweenSystem::Driver {
        const Vector3 from = target->transform().localPosition();
        return [target, from, to](float at) { target->transform().SetLocalPosition(Mix(from, to, at)); };
    });
}

Tween Tween::MoveX(GameObject* target, float to, float duration) { return MoveAxis(Space::World, 0, target, to, duration); }
Tween Tween::MoveY(GameObject* target, float to, float duration) { return MoveAxis(Space::World, 1, target, to, duration); }
Tween Tween::MoveZ(GameObject* target, float to, float duration) { return MoveAxis(Space::World, 2, target, to, duration); }
Tween Tween::MoveLocalX(GameObject* target, float to, float duration) {
    return MoveAxis(Space::Local, 0, target, to, duration);
}
Tween Tween::MoveLocalY(GameObject* target, float to, float duration) {
    return MoveAxis(Space::Local, 1, target, to, duration);
}
Tween Tween::MoveLocalZ(GameObject* target, float to, float duration) {
    return MoveAxis(Space::Local, 2, target, to, duration);
}

Tween Tween::Scale(GameObject* target, Vector3 to, float duration) {
    TweenSystem* system = SystemOf(target, "Scale");
    if (!system) return {};
    return system->Add(target, nullptr, duration, [=]() -> TweenSystem::Driver {
        const Vector3 from = target->transform().localScale();
        return [target, from, to](float at) { target->transform().SetLocalScale(Mix(from, to, at)); };
    });
}

Tween Tween::Scale(GameObject* target, float to, float duration) { return Scale(target, Vector3{to, to, to}, duration); }

Tween Tween::Rotate(GameObject* target, Vector3 eulerTo, float duration, RotateMode mode) {
    return RotateIn(Space::World, target, eulerTo, duration, mode);
}

Tween Tween::RotateLocal(GameObject* target, Vector3 eulerTo, float duration, RotateMode mode) {
    return RotateIn(Space::Local, target, eulerTo, duration, mode);
}

// The graphic is registered along with its object, so the tween also stops when only the graphic
// is removed. A null graphic is passed on as a null object, to be logged by SystemOf.
Tween Tween::Color(Graphic* target, engine::Color to, float duration) {
    TweenSystem* system = SystemOf(target ? &target->gameObject() : nullptr, "Color");
    if (!system) return {};
    return system->Add(&target->gameObject(), target, duration, [=]() -> TweenSystem::Driver {
        const engine::Color from = target->color;
        return [target, from, to](float at) { target->SetColor(Mix(from, to, at)); };
    });
}

Tween Tween::Fade(Graphic* target, float alpha, float duration) {
    TweenSystem* system = SystemOf(target ? &target->gameObject() : nullptr, "Fade");
    if (!system) return {};
    return system->Add(&target->gameObject(), target, duration, [=]() -> TweenSystem::Driver {
        const float from = target->color.a;
        // Changes alpha alone, so a Color tween's alpha and a Fade on the same graphic compete,
        // while the red, green and blue values are not written here.
        return [target, from, alpha](float at) { target->SetAlpha(Mix(from, alpha, at)); };
    });
}

Tween Tween::Fade(CanvasGroup* target, float alpha, float duration) {
    TweenSystem* system = SystemOf(target ? &target->gameObject() : nullptr, "Fade");
    if (!system) return {};
    return system->Add(&target->gameObject(), target, duration, [=]() -> TweenSystem::Driver {
        const float from = target->alpha;
        return [target, from, alpha](float at) { target->alpha = Mix(from, alpha, at); };
    });
}

// The fixed start is wrapped as a getter, so ToValue needs no second form.
Tween Tween::Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> setter) {
    return ToValue<float>("Value", owner, [from] { return from; }, std::move(setter), to, duration);
}

Tween Tween::To(GameObject* owner, std::function<float()> getter, std::function<void(float)> setter, float end,
                float duration) {
    return ToValue<float>("To", owner, std::move(getter), std::move(setter), end, duration);
}

Tween Tween::To(GameObject* owner, std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                float duration) {
    return ToValue<Vector3>("To", owner, std::move(getter), std::move(setter), end, duration);
}

Tween Tween::To(GameObject* owner, std::function<engine::Color()> getter, std::function<void(engine::Color)> setter,
                engine::Color end, float duration) {
    return ToValue<engine::Color>("To", owner, std::move(getter), std::move(setter), end, duration);
}

Tween Tween::ShakePosition(GameObject* target, float duration, float strength, int vibrato, float randomness,
                           bool snapping, bool fadeOut) {
    return Shake(ShakeKind::Position, target, duration, strength, vibrato, randomness, snapping, fadeOut);
}

Tween Tween::ShakeScale(GameObject* target, float duration, float strength, int vibrato, float randomness,
                        bool snapping, bool fadeOut) {
    return Shake(ShakeKind::Scale, target, duration, strength, vibrato, randomness, snapping, fadeOut);
}

// --- the handle ---

Tween::Entry* Tween::Find() const {
    if (!system_) return nullptr;
    const auto& live = LiveSystems();
    // Only the pointer's value is compared here. Should a newer system occupy the same address,
    // the id lookup still fails, because ids are not reused.
    if (std::find(live.begin(), live.end(), system_) == live.end()) return nullptr;
    return system_->Find(id_);
}

Tween& Tween::SetEase(Ease ease) {
    if (Entry* entry = Find()) entry->ease = ease;
    return *this;
}

// Counted from the tween's creation, not from this call, on whichever clock the tween uses.
// Negative values become 0.
Tween& Tween::SetDelay(float seconds) {
    if (Entry* entry = Find()) entry->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Entry* entry = Find()) {
        // Any negative count means endless; 0 is raised to 1.
        entry->loops = loops < 0 ? -1 : std::max(1, loops);
        entry->loopType = type;
        // An endless tween would keep Busy true forever. Call SetBackground(false) after this to
        // have it counted all the same; a later finite SetLoops does not clear the flag.
        if (loops < 0) entry->background = true;
    }
    return *this;
}

// Switches the start time together with the clock, so progress jumps if the two clocks have moved
// by different amounts since creation.
Tween& Tween::SetUpdate(bool unscaled) {
    if (Entry* entry = Find()) entry->unscaled = unscaled;
    return *this;
}

Tween& Tween::SetBackground(bool background) {
    if (Entry* entry = Find()) entry->background = background;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (Entry* entry = Find()) entry->onComplete = std::move(callback);
    return *this;
}

// With complete, the end value is written and OnComplete runs before this returns. Without it, or
// when the target is gone, the tween stops where it is and OnComplete is not called.
void Tween::Kill(bool complete) {
    Entry* entry = Find();
    if (!entry) return;
    if (complete && system_->TargetAlive(*entry)) system_->Finish(*entry);
    else entry->dead = true;
}

// False as soon as the tween is finished or killed, including inside its own OnComplete, as Finish
// marks it dead first.
bool Tween::IsActive() const { return Find() != nullptr; }

// Reaches every tween registered to the object: transform, component and owned value tweens alike.
void Tween::Kill(GameObject* target, bool complete) {
    if (!target || !target->world()) return;
    if (TweenSystem* system = target->world()->FindSystem<TweenSystem>())
        system->KillTarget(target->id(), nullptr, complete);
}

// Reaches only tweens registered with this graphic, such as Color and Fade. Moves of the same
// object go on.
void Tween::Kill(Graphic* target, bool complete) {
    if (!target || !target->gameObject().world()) return;
    if (TweenSystem* system = target->gameObject().world()->FindSystem<TweenSystem>())
        system->KillTarget(target->gameObject().id(), target, complete);
}

bool Tween::IsTweening(const GameObject* target) {
    if (!target || !target->world()) return false;
    const TweenSystem* system = target->world()->FindSystem<TweenSystem>();
    return system && system->IsTweening(target->id(), nullptr);
}

bool Tween::IsTweening(const Graphic* target) {
    if (!target || !target->gameObject().world()) return false;
    const TweenSystem* system = target->gameObject().world()->FindSystem<TweenSystem>();
    return system && system->IsTweening(target->gameObject().id(), target);
}

// --- the system ---

TweenSystem::TweenSystem(World& world) : world_(world) { LiveSystems().push_back(this); }

TweenSystem::~TweenSystem() {
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Registers a tween without touching the target; the first value is written by a later Advance or
// a completing Kill. That gap lets the chained setters take effect before anything plays.
Tween TweenSystem::Add(GameObject* target, Component* component, float duration, Starter starter, Ease ease) {
    auto entry = std::make_unique<Tween::Entry>();
    entry->id = nextTweenId++;
    entry->targetId = target ? target->id() : 0;
    entry->target = target;
    entry->component = component;
    // A negative duration becomes 0, which Step finishes as soon as the delay is over.
    entry->duration = std::max(0.0f, duration);
    entry->ease = ease;
    entry->startTime = Time::timeExact();
    entry->startUnscaledTime = Time::unscaledTimeExact();
    entry->starter = std::move(starter);
    const std::uint64_t id = entry->id;
    entries_.push_back(std::move(entry));
    return Tween(this, id);
}

Tween::Entry* TweenSystem::Find(std::uint64_t id) const {
    for (auto& entry : entries_)
        if (entry->id == id) return entry->dead ? nullptr : entry.get();
    return nullptr;
}

// Looks the object up by id and never follows the stored pointer, which may dangle. The component
// is matched by address among those the object has now, again without being dereferenced.
bool TweenSystem::TargetAlive(const Tween::Entry& entry) const {
    if (entry.targetId == 0) return true;
    const GameObject* object = world_.FindById(entry.targetId);
    if (!object) return false;
    if (!entry.component) return true;
    const auto& components = object->components();
    return std::any_of(components.begin(), components.end(),
                       [&](const std::unique_ptr<Component>& c) { return c.get() == entry.component; });
}

void TweenSystem::Advance() {
    advancing_ = true;
    // Tweens made by callbacks during this pass wait for the next frame.
    const std::size_t count = entries_.size();
    // Goes by index because a callback may add entries and reallocate the list. Nothing is erased
    // until Sweep, so the indices stay valid.
    for (std::size_t i = 0; i < count; ++i) {
        Tween::Entry& entry = *entries_[i];
        if (entry.dead) continue;
        // A vanished target ends the tween silently: no final value and no OnComplete.
        if (!TargetAlive(entry)) {
            entry.dead = true;
            continue;
        }
        Step(entry);
    }
    advancing_ = false;
    Sweep();
}

void TweenSystem::Step(Tween::Entry& entry) {
    const double now = entry.unscaled ? Time::unscaledTimeExact() : Time::timeExact();
    const double start = entry.unscaled ? entry.startUnscaledTime : entry.startTime;
    const double played = now - start - entry.delay;
    // Still in the delay. The starter has not run, so changes to the target up to now count
    // towards the start value.
    if (played + kTimeSlack < 0) return;
    const double duration = entry.duration;
    // The whole run is duration times loops; an endless tween passes this test only through a zero
    // duration. The slack lets a tween end in the frame that reaches its end but for rounding.
    if (duration <= 0 || (entry.loops > 0 && played + kTimeSlack >= duration * entry.loops)) {
        Finish(entry);
        return;
    }
    if (!entry.driver) entry.driver = entry.starter();
    // Number of completed loops. With duration 0.5 and played 0.7 it is 1, and within becomes (0.7
    // - 0.5) / 0.5 = 0.4.
    const double loop = std::floor((played + kTimeSlack) / duration);
    // The slack can round loop up a moment early, which makes the fraction slightly negative; the
    // clamp turns that into 0.
    const float within = static_cast<float>(std::clamp((played - loop * duration) / duration, 0.0, 1.0));
    // Yoyo plays odd loops in reverse. In the example above progress is 1 - 0.4 = 0.6, and the
    // ease is applied after the mirroring, so the way back retraces the way out.
    const bool backwards = entry.loopType == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1;
    entry.driver(Evaluate(entry.ease, backwards ? 1 - within : within));
}

// Writes the final value, retires the entry and runs the callback, in that order. Callers check
// TargetAlive first, since the starter and driver use the target.
void TweenSystem::Finish(Tween::Entry& entry) {
    // Reached without a driver when the duration is 0, one step covers the whole run, or the tween
    // is completed during its delay.
    if (!entry.driver) entry.driver = entry.starter();
    // An even number of Yoyo loops ends back at the start: 2 loops finish at 0, 3 at 1. An endless
    // one that is completed goes to the end value.
    const bool endsAtStart = entry.loopType == LoopType::Yoyo && entry.loops > 0 && entry.loops % 2 == 0;
    entry.driver(endsAtStart ? 0.0f : 1.0f);
    // Must come before the callback: a Kill or KillTarget from inside it would otherwise find this
    // tween and finish it again.
    entry.dead = true;
    // The callback may start, kill or destroy anything, this tween's target included.
    const auto callback = std::move(entry.onComplete);
    if (callback) callback();
}

// Frees entries, so it must not run while a loop over the list or a reference to an entry is in
// use. Advance calls it after its loop.
void TweenSystem::Sweep() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; }),
                   entries_.end());
}

// True while a tween that is not in the background is left, including one still in its delay.
bool TweenSystem::Busy() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead && !e->background; });
}

// Only marks the entries, so it can be called from a callback while Advance is looping. No
// OnComplete runs.
void TweenSystem::ObjectDestroyed(std::uint64_t id) {
    for (auto& entry : entries_)
        if (entry->targetId == id) entry->dead = true;
}

// Counts background tweens too, unlike Busy.
int TweenSystem::activeCount() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

// A null component matches all of the object's tweens. A completion callback may kill entries
// further on; the dead check skips them, so none is finished twice.
void TweenSystem::KillTarget(std::uint64_t objectId, const Component* component, bool complete) {
    // Tweens started by the completion callbacks of the killed ones are left running.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween::Entry& entry = *entries_[i];
        if (entry.dead || entry.targetId != objectId) continue;
        if (component && entry.component != component) continue;
        if (complete && TargetAlive(entry)) Finish(entry);
        else entry.dead = true;
    }
}

bool TweenSystem::IsTweening(std::uint64_t objectId, const Component* component) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
        return !e->dead && e->targetId == objectId && (!component || e->component == component);
    });
}

}  // namespace engine
