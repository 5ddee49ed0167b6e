/*
 * Runs the time-driven parts of a scene: particles, keyframe clips and simple body motion, along
 * with the canvas groups that clips fade. Components join their world's effects or physics system
 * in Awake and leave it in OnDestroy, and that system steps the active ones by the frame's delta
 * time. Particles and clips record the frame they started in and skip stepping during it, so their
 * first state is shown unaged. Clips write to the object's transform and to its canvas group's
 * alpha, while forces on a body wait in pending sums until its next step.
 */
#include "platform/effects.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/component_registry.h"
#include "platform/draw_registry.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace engine {
namespace {

// The same slack the sequence scheduler allows, so a lifetime of d ends with a Wait(d).
constexpr double kTimeSlack = 1e-6;
// A looping system restarts no more often than this, whatever its duration says.
constexpr float kShortestCycle = 0.01f;
// Bodies lighter than this are treated as this light rather than dividing by zero.
constexpr float kLightestMass = 1e-4f;

// A component whose object has no world joins nothing and is therefore never stepped.
template <class System, class T> void Join(T* component) {
    if (World* world = component->gameObject().world()) world->template System<System>().Add(component);
}

// Looks the system up without making one, so destroying a component cannot create a system.
template <class System, class T> void Leave(T* component) {
    if (World* world = component->gameObject().world())
        if (System* system = world->template FindSystem<System>()) system->Remove(component);
}

template <class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Scene values are read before the component is attached, so the log line cannot name the object.
void ReadPositiveMass(const nlohmann::json& values, float& mass, const char* typeName) {
    ReadField(values, "mass", mass);
    // Zero and negative masses are replaced here, since forces are divided by the mass later.
    if (mass > 0) return;
    Log::Warning(std::string(typeName) + " with mass " + std::to_string(mass) + " in scene data; using 1");
    mass = 1;
}

// One row of a key track: [time, value...]. Vector tracks take [t, x, y], [t, x, y, z], and for scale
// also [t, uniform]; a missing z is missingZ.
bool ReadVectorKey(const nlohmann::json& row, bool uniformAllowed, float missingZ, VectorKey& key) {
    // A time and one to three numbers. Any other shape is refused, and the caller skips that row
    // alone.
    if (!row.is_array() || row.size() < 2 || row.size() > 4) return false;
    for (auto& number : row)
        if (!number.is_number()) return false;
    auto at = [&](std::size_t i) { return row[i].get<float>(); };
    key.time = at(0);
    // A single number is spread over all three axes: [0.5, 2] gives (2, 2, 2) at time 0.5. Tracks
    // that do not allow this refuse the row.
    if (row.size() == 2) {
        if (!uniformAllowed) return false;
        key.value = {at(1), at(1), at(1)};
    } else {
        // For a scale track, whose missing z is 1, [0.5, 2, 3] gives (2, 3, 1); for position and
        // rotation the z would be 0.
        key.value = {at(1), at(2), row.size() == 4 ? at(3) : missingZ};
    }
    return true;
}

void ReadVectorTrack(const nlohmann::json& clip, const char* name, bool uniformAllowed, float missingZ,
                     std::vector<VectorKey>& keys, const std::string& clipName) {
    // An absent track leaves the keys empty, and Sample then leaves that property of the object
    // alone.
    auto it = clip.find(name);
    if (it == clip.end()) return;
    if (!it->is_array()) {
        Log::Warning("animation clip '" + clipName + "': '" + name + "' is not a list of keys");
        return;
    }
    for (auto& row : *it) {
        VectorKey key;
        if (ReadVectorKey(row, uniformAllowed, missingZ, key)) keys.push_back(key);
        else Log::Warning("animation clip '" + clipName + "': bad '" + name + "' key " + row.dump() + " skipped");
    }
    // Interpolate and LastKeyTime both need the keys in time order. The stable sort keeps keys
    // with equal times in the order they were written, so two such keys make a jump from the first
    // value to the second.
    std::stable_sort(keys.begin(), keys.end(), [](const VectorKey& a, const VectorKey& b) { return a.time < b.time; });
}

void ReadFloatTrack(const nlohmann::json& clip, const char* name, std::vector<FloatKey>& keys,
                    const std::string& clipName) {
    auto it = clip.find(name);
    if (it == clip.end()) return;
    if (!it->is_array()) {
        Log::Warning("animation clip '" + clipName + "': '" + name + "' is not a list of keys");
        return;
    }
    for (auto& row : *it) {
        if (row.is_array() && row.size() == 2 && row[0].is_number() && row[1].is_number())
            keys.push_back({row[0].get<float>(), row[1].get<float>()});
        else Log::Warning("animation clip '" + clipName + "': bad '" + name + "' key " + row.dump() + " skipped");
    }
    std::stable_sort(keys.begin(), keys.end(), [](const FloatKey& a, const FloatKey& b) { return a.time < b.time; });
}

// Linear between neighbouring keys and held flat outside them: keys (0, 0) and (1, 10) give 2.5 at
// time 0.25, 0 before the first and 10 after the last. The keys must be sorted by time.
template <class Key> auto Interpolate(const std::vector<Key>& keys, float time) -> decltype(Key::value) {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than time. The two returns above ensure it is neither the first
    // key nor the end, so previous exists and the divisor below is greater than zero even when
    // keys share a time.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    auto previous = next - 1;
    const float t = (time - previous->time) / (next->time - previous->time);
    return previous->value + (next->value - previous->value) * t;
}

}  // namespace

// --- ParticleSystem ---

void ParticleSystem::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "duration", duration);
    ReadField(values, "looping", looping);
    ReadField(values, "startLifetime", startLifetime);
    ReadField(values, "startSpeed", startSpeed);
    ReadField(values, "startSize", startSize);
    ReadField(values, "startColor", startColor);
    ReadField(values, "burstCount", burstCount);
    ReadField(values, "emissionRate", emissionRate);
    ReadField(values, "gravity", gravity);
    ReadField(values, "playOnAwake", playOnAwake);
    ReadField(values, "worldSpace", worldSpace);
    ReadField(values, "maxParticles", maxParticles);
    ReadField(values, "speedSpread", speedSpread);
    ReadField(values, "upward", upward);
    ReadField(values, "endSize", endSize);
    ReadField(values, "fadeOut", fadeOut);
    // The seed is read as a signed number and then converted, so -1 becomes 4294967295. Zero
    // selects the shared random source in Draw.
    int seed = 0;
    ReadField(values, "randomSeed", seed);
    randomSeed = static_cast<std::uint32_t>(seed);
}

namespace {

// How much of its life the particle has used, from 0 at birth to 1 at the end. A lifetime of zero
// or less counts as used up, which avoids dividing by it.
float LifeShare(const Particle& particle) {
    return particle.lifetime > 0 ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

// endSize is a factor on the starting size, not a size. With size 0.3 and endSize 0.5, a particle
// halfway through its life measures 0.3 * (1 - 0.5 * 0.5) = 0.225.
float ParticleSystem::SizeOf(const Particle& particle) const {
    return particle.size * (1 + (endSize - 1) * LifeShare(particle));
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
    Color c = particle.color;
    if (fadeOut) c.a *= 1 - LifeShare(particle);
    return c;
}

float ParticleSystem::Draw() {
    // Unseeded systems draw from the shared source. Seeded ones step a state of their own, so the
    // same seed and settings scatter the pieces alike whatever else draws random numbers.
    if (randomSeed == 0) return Random::Value();
    std::uint32_t& x = playback_.randomState;
    // Zero means not yet seeded. Xorshift stays at zero forever once there, but never gets there
    // from another value, so this does not reseed a running sequence.
    if (x == 0) x = randomSeed;
    // xorshift32: enough to scatter pieces, and nobody else's.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top 24 bits fit a float exactly, so the result runs from 0 to just under 1. Using all 32
    // bits could round up to 1.
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Awake() {
    Join<EffectsSystem>(this);
    DrawRegistry::Join(*this);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

// A hidden effect is over: it does not resume where it was when shown again.
void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::OnDestroy() {
    Leave<EffectsSystem>(this);
    DrawRegistry::Leave(*this);
}

// Does nothing while already emitting. Particles left from an earlier run stay alive and count
// towards maxParticles.
void ParticleSystem::Play() {
    if (playback_.emitting) return;
    playback_.emitting = true;
    playback_.cycleTime = 0;
    playback_.emissionOwed = 0;
    // Simulate skips this frame, so the burst emitted below is not aged by a delta time that
    // passed before it existed.
    playback_.startFrame = Time::frameCount();
    Emit(burstCount);
}

// Without clear, only emission ends: particles already out keep moving and ageing in Simulate
// until their lifetime is over.
void ParticleSystem::Stop(bool clear) {
    playback_.emitting = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { playback_.particles.clear(); }

void ParticleSystem::Emit(int count) {
    // Particles beyond maxParticles are dropped, not put off until there is room. A count of zero
    // or less emits nothing.
    const int room = std::max(0, maxParticles - static_cast<int>(playback_.particles.size()));
    count = std::min(count, room);
    // World-space particles start at the object's position and do not follow it afterwards; the
    // others are kept relative to the object and start at zero.
    const Vector3 origin = worldSpace ? transform().position() : Vector3::zero();
    for (int i = 0; i < count; ++i) {
        // The angle is drawn before the speed, and the speed draws only when there is a spread.
        // Changing that order or condition changes the pattern a given seed produces.
        const float angle = (randomSeed ? Draw() * 360.0f : Random::Range(0.0f, 360.0f)) * kDegToRad;
        const Vector3 direction{std::cos(angle), std::sin(angle), 0};
        // Maps a draw from 0..1 to -1..1 around the starting speed: 2.6 with a spread of 0.45
        // gives speeds from 1.43 to 3.77.
        const float speed = speedSpread != 0 ? startSpeed * (1 + speedSpread * (2 * Draw() - 1)) : startSpeed;
        playback_.particles.push_back(
            {origin, direction * speed + Vector3{0, upward, 0}, startSize, startColor, 0, startLifetime});
    }
}

void ParticleSystem::Simulate(float dt) {
    Playback& p = playback_;
    if (Time::frameCount() == p.startFrame) return;
    // Living particles move even after emission has stopped. Velocity changes before position, so
    // gravity already counts in the step it is applied.
    for (Particle& particle : p.particles) {
        particle.age += dt;
        particle.velocity.y -= kGravity * gravity * dt;
        particle.position += particle.velocity * dt;
    }
    // Dead particles go before new ones are emitted, which frees their places under maxParticles
    // in the same frame.
    std::erase_if(p.particles, [](const Particle& particle) { return particle.age + kTimeSlack >= particle.lifetime; });
    if (!p.emitting) return;

    const double cycle = std::max(duration, kShortestCycle);
    // Counts only the part of the step inside the current cycle: with a cycle of 1, a cycle time
    // of 0.9 and a step of 0.3, 0.1 seconds emit. A system that does not loop thus emits nothing
    // for time past its end.
    const double inCycle = std::max(0.0, std::min(p.cycleTime + dt, cycle) - p.cycleTime);
    // Fractions carry over between frames, so low rates still emit at high frame rates. At 10 per
    // second and steps of 0.016, 0.16 is owed per step; the seventh reaches 1.12, emits one and
    // keeps 0.12.
    p.emissionOwed += std::max(0.0f, emissionRate) * inCycle;
    const int due = static_cast<int>(std::floor(p.emissionOwed));
    p.emissionOwed -= due;
    Emit(due);
    p.cycleTime += dt;
    if (p.cycleTime + kTimeSlack < cycle) return;
    // Emission ends here, but the particles already out live on.
    if (!looping) {
        p.emitting = false;
        return;
    }
    p.cycleTime = std::fmod(p.cycleTime, cycle);
    Emit(burstCount);
}

// --- a cleared tile ---

namespace {

constexpr float kFlashSeconds = 0.25f;    // the flash swells and fades in this time
constexpr float kFlashGrowth = 1.25f;
constexpr float kPieceSeconds = 0.5f;     // a piece's life
constexpr int kPieces = 7;
constexpr float kBreakSeconds = 0.55f;    // when the object goes: after the last piece

}  // namespace

GameObject* BreakTile(World& world, Vector3 position, float tileSize, Color color, Transform* parent, int layer,
                      std::uint32_t seed) {
    GameObject* burst = world.CreateObject("TileBreak", parent);
    burst->SetLayer(layer);
    burst->transform().SetPosition(position);
    auto* pieces = burst->AddComponent<ParticleSystem>();
    // Adding the component may already have started it with its default settings. Play returns at
    // once while a system is emitting, so without this stop the settings below would get no burst.
    pieces->Stop(true);
    pieces->playOnAwake = false;
    // The pieces fly on from where they broke, even if the burst object or its parent moves.
    pieces->worldSpace = true;
    pieces->duration = 0.05f;
    pieces->burstCount = kPieces;
    pieces->startLifetime = kPieceSeconds;
    // Speeds, gravity and size are all multiples of the tile size, so a break has the same shape
    // at any scale: a tile of 2 throws pieces at 5.2, a tile of 1 at 2.6.
    pieces->startSpeed = 2.6f * tileSize;
    pieces->speedSpread = 0.45f;
    pieces->upward = 2.0f * tileSize;
    pieces->gravity = 1.2f * tileSize;
    pieces->startSize = 0.3f * tileSize;
    pieces->endSize = 0.5f;
    pieces->fadeOut = true;
    pieces->startColor = color;
    // Setting the lowest bit keeps the seed from being 0, which would select the shared random
    // source. Seeds 4 and 5 therefore give the same break.
    pieces->randomSeed = seed | 1u;
    // Has to follow the settings, because Emit copies size, colour, speed and lifetime into the
    // particles as it makes them.
    pieces->Play();

    GameObject* flash = world.CreateObject("flash", &burst->transform());
    flash->SetLayer(layer);
    auto* shape = flash->AddComponent<SpriteRenderer>();
    shape->sprite = Resources::LoadSprite("UI/Game/TileFlash");
    shape->size = {tileSize, tileSize};
    // Three quarters of the way to white: a channel of 0.2 becomes 0.8.
    shape->color = Color::Lerp(color, Color::white(), 0.75f);
    Tween::Scale(flash, kFlashGrowth, kFlashSeconds).SetEase(Ease::OutQuad);
    flash->transform().SetLocalPosition({0, 0, 0.05f});  // behind the pieces
    // Bright for most of its time, then gone.
    Tween::Value(flash, 1, 0, kFlashSeconds, [shape](float alpha) { shape->color.a = alpha; }).SetEase(Ease::InQuad);
    // The flash is a child of the burst, and its tweens are over after 0.25 seconds, well before
    // the burst goes.
    Destroy(burst, kBreakSeconds);
    return burst;
}

// --- CanvasGroup ---

void CanvasGroup::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "alpha", alpha);
    ReadField(values, "interactable", interactable);
    ReadField(values, "blocksRaycasts", blocksRaycasts);
    ReadField(values, "ignoreParentGroups", ignoreParentGroups);
}

void CanvasGroup::Awake() { DrawRegistry::Join(*this); }
void CanvasGroup::OnDestroy() { DrawRegistry::Leave(*this); }

namespace {

// Calls f with each enabled group from the object up to the root, stopping after one that ignores its parents.
template <class F> void ForEachGroupAbove(const GameObject& object, F&& f) {
    // The object's own group comes first, then its ancestors' groups.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const CanvasGroup* group = t->gameObject().GetComponent<CanvasGroup>();
        // A disabled group counts as absent, so its ignoreParentGroups does not end the climb
        // either.
        if (!group || !group->enabled) continue;
        f(*group);
        // Checked after the call, so the group that ignores its parents still counts itself.
        if (group->ignoreParentGroups) return;
    }
}

}  // namespace

// Nested groups multiply: 0.5 inside 0.5 gives 0.25. With no enabled group the result is 1.
float CanvasGroup::AlphaOf(const GameObject& object) {
    float product = 1;
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { product *= group.alpha; });
    return product;
}

// A single group that is not interactable is enough to refuse; with no enabled group the answer is
// true.
bool CanvasGroup::InteractableOf(const GameObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { allowed = allowed && group.interactable; });
    return allowed;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
    bool blocks = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& group) { blocks = blocks && group.blocksRaycasts; });
    return blocks;
}

// --- AnimationClip ---

AnimationClip AnimationClip::FromJson(const nlohmann::json& value) {
    AnimationClip clip;
    if (!value.is_object()) {
        Log::Warning("animation clip " + value.dump() + " is not an object; skipped");
        return clip;
    }
    // The name is read first because warnings about the tracks quote it.
    ReadField(value, "name", clip.name);
    ReadField(value, "loop", clip.loop);
    ReadVectorTrack(value, "scale", true, 1, clip.scale, clip.name);
    ReadVectorTrack(value, "rotation", false, 0, clip.rotation, clip.name);
    ReadVectorTrack(value, "position", false, 0, clip.position, clip.name);
    ReadFloatTrack(value, "alpha", clip.alpha, clip.name);
    // The last key sets the length unless the data gives one. A longer length holds the final pose
    // until the clip ends or loops; a shorter one cuts the later keys off.
    clip.length = clip.LastKeyTime();
    ReadField(value, "length", clip.length);
    if (clip.length < 0) {
        Log::Warning("animation clip '" + clip.name + "' has a negative length; using its last key");
        clip.length = clip.LastKeyTime();
    }
    return clip;
}

// Relies on the tracks being sorted, so the back of each is its latest key. Starting from 0 keeps
// the length from going negative when all keys have negative times.
float AnimationClip::LastKeyTime() const {
    float last = 0;
    if (!scale.empty()) last = std::max(last, scale.back().time);
    if (!rotation.empty()) last = std::max(last, rotation.back().time);
    if (!position.empty()) last = std::max(last, position.back().time);
    if (!alpha.empty()) last = std::max(last, alpha.back().time);
    return last;
}

Vector3 SampleKeys(const std::vector<VectorKey>& keys, float time) { return Interpolate(keys, time); }
float SampleKeys(const std::vector<FloatKey>& keys, float time) { return Interpolate(keys, time); }

// --- Animation ---

void Animation::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "clip", clip);
    ReadField(values, "playAutomatically", playAutomatically);
    auto it = values.find("clips");
    if (it == values.end()) return;
    if (!it->is_array()) {
        Log::Warning("Animation 'clips' is not a list; no clips loaded");
        return;
    }
    for (auto& entry : *it) {
        AnimationClip loaded = AnimationClip::FromJson(entry);
        // Clips are found by name, so one without a name is left out. A repeated name replaces the
        // earlier clip through AddClip.
        if (loaded.name.empty()) Log::Warning("Animation clip without a name skipped");
        else AddClip(std::move(loaded));
    }
}

void Animation::Awake() {
    // From now on AddClip has to provide the canvas group for a fading clip itself; clips loaded
    // before this point are covered by the check below.
    playback_.awake = true;
    Join<EffectsSystem>(this);
    // Added here rather than at Play, which may run while the object's components are being walked.
    const bool fades = std::any_of(clips_.begin(), clips_.end(), [](const AnimationClip& c) { return !c.alpha.empty(); });
    if (fades && !GetComponent<CanvasGroup>()) gameObject().AddComponent<CanvasGroup>();
}

void Animation::OnEnable() {
    // The check for clips avoids the warning Play would log for an Animation that has none.
    if (playAutomatically && !clips_.empty()) Play();
}

// The object keeps the pose it had when disabled. Enabling it again starts from the beginning, if
// it plays automatically.
void Animation::OnDisable() { Stop(); }

void Animation::OnDestroy() { Leave<EffectsSystem>(this); }

void Animation::AddClip(AnimationClip added) {
    // Has to be read before added is moved from below.
    const bool fades = !added.alpha.empty();
    auto same = std::find_if(clips_.begin(), clips_.end(), [&](const AnimationClip& c) { return c.name == added.name; });
    // Replacing in place keeps the positions of the other clips, so the index held by playback
    // stays valid.
    if (same != clips_.end()) *same = std::move(added);
    else clips_.push_back(std::move(added));
    if (fades && playback_.awake && !GetComponent<CanvasGroup>()) gameObject().AddComponent<CanvasGroup>();
}

// The pointer leads into the clip list and is good only until a clip is added, which may move the
// storage.
const AnimationClip* Animation::GetClip(std::string_view name) const {
    for (auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    const AnimationClip* found = GetClip(name);
    if (!found) {
        Log::Warning("Animation on '" + gameObject().Path() + "' has no clip '" + std::string(name) + "'");
        return false;
    }
    // An index rather than a pointer, so playback survives the list growing while a clip runs.
    playback_.clip = static_cast<int>(found - clips_.data());
    playback_.time = 0;
    playback_.startFrame = Time::frameCount();
    // Applies the pose at time 0 at once, since Advance skips the starting frame. Playing a clip
    // that is already running restarts it.
    Sample(*found, 0);
    return true;
}

bool Animation::Play() {
    if (clips_.empty()) {
        Log::Warning("Animation on '" + gameObject().Path() + "' has no clips to play");
        return false;
    }
    // Uses the first clip when no default is named. A default name that matches no clip is warned
    // about and refused by the other Play.
    return Play(clip.empty() ? std::string_view(clips_.front().name) : std::string_view(clip));
}

// An index of -1 means that nothing plays. The pose is left as it is.
void Animation::Stop() { playback_.clip = -1; }

bool Animation::IsPlaying(std::string_view name) const {
    // isPlaying has to be tested first, because the index is -1 when nothing plays and must not
    // reach the list.
    return isPlaying() && clips_[static_cast<std::size_t>(playback_.clip)].name == name;
}

bool Animation::PlayingNonLooping() const {
    return isPlaying() && !clips_[static_cast<std::size_t>(playback_.clip)].loop;
}

void Animation::Advance(float dt) {
    if (!isPlaying() || Time::frameCount() == playback_.startFrame) return;
    const AnimationClip& playing = clips_[static_cast<std::size_t>(playback_.clip)];
    playback_.time += dt;
    if (playback_.time + kTimeSlack >= playing.length) {
        // A looping clip without length ends here like a one-shot, which also keeps the fmod below
        // from dividing by zero.
        if (!playing.loop || playing.length <= 0) {
            playback_.time = playing.length;
            // Samples exactly at the end, so the final pose does not depend on how far the frame
            // overshot it.
            Sample(playing, playing.length);
            Stop();
            return;
        }
        // Keeps the overshoot so that loops do not drift: a clip of 0.5 seconds at 0.52 goes on
        // from 0.02.
        playback_.time = std::fmod(playback_.time, static_cast<double>(playing.length));
    }
    Sample(playing, static_cast<float>(playback_.time));
}

// Tracks without keys leave their property untouched, so a clip that only scales does not disturb
// position or rotation. Positions and angles are local to the parent.
void Animation::Sample(const AnimationClip& playing, float at) {
    Transform& t = transform();
    if (!playing.scale.empty()) t.SetLocalScale(SampleKeys(playing.scale, at));
    if (!playing.rotation.empty()) t.SetLocalEulerAngles(SampleKeys(playing.rotation, at));
    if (!playing.position.empty()) t.SetLocalPosition(SampleKeys(playing.position, at));
    if (!playing.alpha.empty())
        if (CanvasGroup* group = GetComponent<CanvasGroup>()) group->alpha = SampleKeys(playing.alpha, at);
}

// --- Rigidbody2D ---

void Rigidbody2D::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "isKinematic", isKinematic);
    ReadField(values, "simulated", simulated);
    ReadPositiveMass(values, mass, kTypeName);
    ReadField(values, "gravityScale", gravityScale);
    ReadField(values, "velocity", velocity);
    ReadField(values, "angularVelocity", angularVelocity);
}

void Rigidbody2D::Awake() { Join<PhysicsSystem>(this); }
void Rigidbody2D::OnDestroy() { Leave<PhysicsSystem>(this); }

// An impulse changes the velocity at once, while a force is summed and spread over the next step.
// With mass 2, an impulse of 4 adds 2 to the velocity; a force of 4 over a step of 0.5 adds 1.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (isKinematic) return;
    if (mode == ForceMode2D::Impulse) velocity = velocity + force * (1 / std::max(mass, kLightestMass));
    else pendingForce_ = pendingForce_ + force;
}

// Works like AddForce, with the mass standing in for the moment of inertia; the body's shape plays
// no part.
void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (isKinematic) return;
    if (mode == ForceMode2D::Impulse) angularVelocity += torque / std::max(mass, kLightestMass);
    else pendingTorque_ += torque;
}

void Rigidbody2D::Integrate(float dt) {
    const float inverseMass = 1 / std::max(mass, kLightestMass);
    // Gravity is an acceleration and is not divided by the mass, unlike the pending force. The new
    // velocity is then used to move the body in this same step.
    velocity = velocity + (Vector2{0, -kGravity * gravityScale} + pendingForce_ * inverseMass) * dt;
    angularVelocity += pendingTorque_ * inverseMass * dt;
    // Forces last for one step, so a steady push has to be added again before each one.
    pendingForce_ = {};
    pendingTorque_ = 0;
    Transform& t = transform();
    t.SetPosition(t.position() + Vector3{velocity.x * dt, velocity.y * dt, 0});
    if (angularVelocity == 0) return;
    Vector3 euler = t.localEulerAngles();
    // The angular velocity is in the unit of the Euler angles per second, and turns the body about
    // its local z.
    euler.z += angularVelocity * dt;
    t.SetLocalEulerAngles(euler);
}

// --- Rigidbody ---

void Rigidbody::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "isKinematic", isKinematic);
    ReadField(values, "useGravity", useGravity);
    ReadPositiveMass(values, mass, kTypeName);
    ReadField(values, "velocity", velocity);
    ReadField(values, "angularVelocity", angularVelocity);
}

void Rigidbody::Awake() { Join<PhysicsSystem>(this); }
void Rigidbody::OnDestroy() { Leave<PhysicsSystem>(this); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    const float inverseMass = 1 / std::max(mass, kLightestMass);
    // The pending sums here hold accelerations, already divided by the mass where the mode calls
    // for it, so Integrate does not divide again. In Rigidbody2D the sum holds plain force and is
    // divided during the step. A mass changed between the two calls therefore affects only the 2D
    // body.
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force * inverseMass; break;
        case ForceMode::Acceleration: pendingForce_ += force; break;
        case ForceMode::Impulse: velocity += force * inverseMass; break;
        case ForceMode::VelocityChange: velocity += force; break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic) return;
    const float inverseMass = 1 / std::max(mass, kLightestMass);
    switch (mode) {
        case ForceMode::Force: pendingTorque_ += torque * inverseMass; break;
        case ForceMode::Acceleration: pendingTorque_ += torque; break;
        case ForceMode::Impulse: angularVelocity += torque * inverseMass; break;
        case ForceMode::VelocityChange: angularVelocity += torque; break;
    }
}

void Rigidbody::Integrate(float dt) {
    const Vector3 gravityPull = useGravity ? Vector3{0, -kGravity, 0} : Vector3::zero();
    // Velocity is updated before position, as for the 2D body.
    velocity += (gravityPull + pendingForce_) * dt;
    angularVelocity += pendingTorque_ * dt;
    pendingForce_ = {};
    pendingTorque_ = {};
    Transform& t = transform();
    t.SetPosition(t.position() + velocity * dt);
    const float speed = angularVelocity.Magnitude();
    // Without rotation there is no axis, and the division below would be by zero.
    if (speed == 0) return;
    // The axis is the angular velocity scaled to length 1 and the angle is its length times dt.
    // Multiplying on the left applies the turn after the present rotation, so the axis is a world
    // axis.
    t.SetRotation(Quaternion::AngleAxis(speed * dt, angularVelocity / speed) * t.rotation());
}

// --- the systems ---

void EffectsSystem::Advance() {
    // Both lists are walked directly, so nothing called from these loops may add or remove a
    // particle system or an animation of this world: that would invalidate the iteration.
    const float dt = Time::deltaTime();
    for (ParticleSystem* system : particleSystems_)
        if (system->isActiveAndEnabled()) system->Simulate(dt);
    for (Animation* animation : animations_)
        if (animation->isActiveAndEnabled()) animation->Advance(dt);
}

// Reports only effects that end by themselves. Looping ones are left out, since waiting for them
// would never finish.
bool EffectsSystem::Busy() const {
    const bool particlesBusy = std::any_of(particleSystems_.begin(), particleSystems_.end(), [](const ParticleSystem* s) {
        return !s->looping && s->isPlaying() && s->isActiveAndEnabled();
    });
    return particlesBusy || std::any_of(animations_.begin(), animations_.end(), [](const Animation* a) {
               return a->PlayingNonLooping() && a->isActiveAndEnabled();
           });
}

// Nothing checks for duplicates here: a component added twice would be stepped twice per frame, so
// it must join once only.
void EffectsSystem::Add(ParticleSystem* system) { particleSystems_.push_back(system); }
void EffectsSystem::Remove(ParticleSystem* system) { Erase(particleSystems_, system); }
void EffectsSystem::Add(Animation* animation) { animations_.push_back(animation); }
void EffectsSystem::Remove(Animation* animation) { Erase(animations_, animation); }

void PhysicsSystem::Advance() {
    const float dt = Time::deltaTime();
    for (Rigidbody2D* body : bodies2D_) {
        // A kinematic body is not moved even if its velocity is set.
        if (body->isKinematic || !body->simulated || !body->isActiveAndEnabled()) continue;
        // With no time passing, a step would clear the pending forces without using them. Skipping
        // it keeps them for the next frame that moves.
        if (dt > 0) body->Integrate(dt);
    }
    for (Rigidbody* body : bodies_) {
        if (body->isKinematic || !body->isActiveAndEnabled()) continue;
        if (dt > 0) body->Integrate(dt);
    }
}

void PhysicsSystem::Add(Rigidbody2D* body) { bodies2D_.push_back(body); }
void PhysicsSystem::Remove(Rigidbody2D* body) { Erase(bodies2D_, body); }
void PhysicsSystem::Add(Rigidbody* body) { bodies_.push_back(body); }
void PhysicsSystem::Remove(Rigidbody* body) { Erase(bodies_, body); }

void RegisterEffectComponents() {
    ComponentRegistry::Register<ParticleSystem>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<Animation>();
    ComponentRegistry::Register<Rigidbody2D>();
    ComponentRegistry::Register<Rigidbody>();
}

}  // namespace engine
