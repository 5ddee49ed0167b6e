/*
 * Poses a clip by hand from the unscaled clock, once at the start and then once per frame until
 * its wrap mode ends it. Play first settles the cases it does not drive itself: no animation,
 * playback on the game clock, or a clip that is not found. Otherwise it stops the engine's own
 * playback and loops: check that the animation is still there, add the real time passed, turn that
 * into a clip time, apply the pose and handle the end.
 */
#include "framework/scene/animation_play_ignore_time_scale.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"

namespace nuvel {

namespace {

// Float sums of frame steps land a hair short of a clip's length.
constexpr double kTimeSlack = 1e-6;

// Writes only the channels the clip has keys for, so an alpha-only clip leaves scale, rotation and
// position alone. Alpha also needs a CanvasGroup; without one it is skipped.
void ApplyPose(engine::Animation& animation, const engine::AnimationClip& clip, float at) {
    engine::Transform& t = animation.transform();
    if (!clip.scale.empty()) t.SetLocalScale(engine::SampleKeys(clip.scale, at));
    if (!clip.rotation.empty()) t.SetLocalEulerAngles(engine::SampleKeys(clip.rotation, at));
    if (!clip.position.empty()) t.SetLocalPosition(engine::SampleKeys(clip.position, at));
    if (!clip.alpha.empty())
        if (auto* group = animation.GetComponent<engine::CanvasGroup>()) group->alpha = engine::SampleKeys(clip.alpha, at);
}

// The animation may sit on another object than the component running the sequence.
bool StillThere(const engine::Animation* animation, engine::World* world, std::uint64_t objectId) {
    // Looks the object up by id and compares pointers without reading through animation, which may
    // already be destroyed.
    if (!world || !world->IsAlive(objectId)) return false;
    const engine::GameObject* object = world->FindById(objectId);
    return object && object->GetComponent<engine::Animation>() == animation;
}

}  // namespace

engine::Sequence AnimationPlayIgnoreTimeScale::Play(engine::Animation* animation, std::string clipName,
                                                    bool ignoreTimeScale, std::function<void()> onComplete,
                                                    std::optional<WrapMode> wrapMode) {
    if (!animation) {
        engine::Log::Warning("AnimationPlayIgnoreTimeScale: no animation to play '" + clipName + "'");
        co_return;
    }
    if (!ignoreTimeScale) {
        if (onComplete)
            engine::Log::Warning("AnimationPlayIgnoreTimeScale: '" + clipName +
                                 "' follows the time scale; its completion callback will not be called");
        animation->Play(clipName);
        co_return;
    }
    const engine::AnimationClip* found = animation->GetClip(clipName);
    if (!found) {
        // Completing at once keeps a caller that waits for the callback from waiting forever.
        engine::Log::Warning("AnimationPlayIgnoreTimeScale: '" + animation->gameObject().Path() + "' has no clip '" +
                             clipName + "'");
        if (onComplete) onComplete();
        co_return;
    }
    // A copy, since adding clips to the animation may move the one we hold.
    const engine::AnimationClip clip = *found;
    const WrapMode mode = wrapMode.value_or(clip.loop ? WrapMode::Loop : WrapMode::Once);
    // Taken while the animation is known to exist; StillThere needs both later, when the pointer
    // may no longer be valid.
    engine::World* world = animation->gameObject().world();
    const std::uint64_t objectId = animation->gameObject().id();
    const double length = clip.length;

    // The engine's own, time-scaled playback would pose the object too; this sequence alone drives it.
    animation->Stop();
    bool playing = true;
    double elapsed = 0;
    bool reverse = false;
    double lastFrameTime = engine::Time::unscaledTimeExact();
    ApplyPose(*animation, clip, 0);
    co_await engine::EndOfFrame{};

    while (playing) {
        // The object can be destroyed during the wait. Ending here skips onComplete.
        if (!StillThere(animation, world, objectId)) co_return;
        const double now = engine::Time::unscaledTimeExact();
        elapsed += now - lastFrameTime;
        lastFrameTime = now;
        // A zero-length clip counts as complete, which avoids dividing by 0.
        const double normalized = length > 0 ? elapsed / length : 1.0;
        // Running backwards mirrors the clip time: 0.5 s into a 2 s clip is 0.25 of it, so the
        // pose is taken at 1.5 s.
        const double at = (reverse ? 1.0 - normalized : normalized) * length;
        ApplyPose(*animation, clip, static_cast<float>(at < 0 ? 0 : (at > length ? length : at)));
        if (elapsed + kTimeSlack >= length) {
            switch (mode) {
            case WrapMode::Loop:
                elapsed = 0;
                break;
            case WrapMode::PingPong:
                elapsed = 0;
                reverse = !reverse;
                break;
            // elapsed keeps growing here, and the clamp above holds the pose at the clip's end.
            case WrapMode::ClampForever:
                break;
            case WrapMode::Default:
                engine::Log::Warning(kDefaultModeWarning);
                playing = false;
                break;
            case WrapMode::Once:
            case WrapMode::Clamp:
                playing = false;
                break;
            }
        }
        co_await engine::EndOfFrame{};
    }
    co_await engine::NextFrame{};
    if (onComplete) onComplete();
}

}  // namespace nuvel
