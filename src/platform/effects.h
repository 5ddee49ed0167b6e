#pragma once
// Effects: particle bursts, canvas groups, keyframed animations and simple rigid bodies.
//
// Particles and animations are advanced by the world's EffectsSystem, bodies by its PhysicsSystem, both at
// step 6 of the frame on the game clock and only while their component is active and enabled. Like tweens,
// a particle system or an animation started during frame F counts its time from frame F + 1.
//
// Scene data (every member optional):
//   "ParticleSystem": {"duration": 1, "looping": false, "startLifetime": 1, "startSpeed": 5, "startSize": 1,
//                      "startColor": [1, 1, 1, 1], "burstCount": 12, "emissionRate": 0, "gravity": 0,
//                      "playOnAwake": true, "worldSpace": false, "maxParticles": 1000, "speedSpread": 0,
//                      "upward": 0, "endSize": 1, "fadeOut": false, "randomSeed": 0}
//   "CanvasGroup":    {"alpha": 1, "interactable": true, "blocksRaycasts": true, "ignoreParentGroups": false}
//   "Animation":      {"clip": "pop", "playAutomatically": true, "clips": [
//                        {"name": "pop", "length": 0.3, "loop": false,
//                         "scale":    [[0, 0, 0, 0], [0.3, 1, 1, 1]],   // [time, x, y, z] or [time, uniform]
//                         "rotation": [[0, 0, 0, -10], [0.3, 0, 0, 0]], // local Euler degrees, [time, x, y, z]
//                         "position": [[0, 0, -20, 0], [0.3, 0, 0, 0]], // local position, [time, x, y(, z)]
//                         "alpha":    [[0, 0], [0.3, 1]]}]}              // CanvasGroup alpha, [time, value]
//   "Rigidbody2D":    {"isKinematic": false, "simulated": true, "mass": 1, "gravityScale": 1,
//                      "velocity": [0, 0], "angularVelocity": 0}
//   "Rigidbody":      {"isKinematic": false, "useGravity": true, "mass": 1, "velocity": [0, 0, 0],
//                      "angularVelocity": [0, 0, 0]}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

// Units per second squared, downwards; bodies scale it by gravityScale, particles by gravity.
constexpr float kGravity = 9.81f;

// --- particles ---

struct Particle {
    Vector3 position;  // local to the system's object, or world when the system simulates in world space
    Vector3 velocity;  // units per second, in the same space
    float size = 1;
    Color color;
    float age = 0;  // seconds
    float lifetime = 1;
};

class ParticleSystem : public Behaviour<ParticleSystem> {
public:
    static constexpr const char* kTypeName = "ParticleSystem";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    float duration = 1;       // seconds of emission per cycle
    bool looping = false;     // cycles again (with its burst) after each duration until Stop
    float startLifetime = 1;  // seconds
    float startSpeed = 5;     // units per second, in a random direction of the x-y plane
    float startSize = 1;
    Color startColor;
    int burstCount = 0;      // particles emitted at the start of every cycle
    float emissionRate = 0;  // particles per second during a cycle
    float gravity = 0;       // multiple of kGravity pulling particles down
    bool playOnAwake = true; // plays whenever the object becomes active
    bool worldSpace = false; // particles stay where they were emitted when the object moves
    int maxParticles = 1000;
    float speedSpread = 0;   // each particle's speed is startSpeed times 1 - speedSpread .. 1 + speedSpread
    float upward = 0;        // units per second added upwards to every particle's start
    float endSize = 1;       // a particle's size at the end of its life, as a share of its start
    bool fadeOut = false;    // a particle fades to transparent over its life
    // Non-zero: directions and speeds come from the system's own sequence started from this seed, and
    // the game's random source is left alone, so a purely visual burst changes no later deal.
    std::uint32_t randomSeed = 0;

    // How a particle looks at its age.
    float SizeOf(const Particle& particle) const;
    Color ColorOf(const Particle& particle) const;

    // Starts a cycle (and its burst) unless already emitting.
    void Play();
    // Ends emission; live particles run out their lifetime unless cleared.
    void Stop(bool clear = false);
    void Clear();
    // True while emitting or while any particle is alive.
    bool isPlaying() const { return playback_.emitting || !playback_.particles.empty(); }
    bool isEmitting() const { return playback_.emitting; }
    const std::vector<Particle>& particles() const { return playback_.particles; }
    // Advances this system (not its children) by dt seconds without restarting it; the frame does this
    // with the game's time, a system that must move while the time scale is 0 does it with another.
    void Simulate(float dt);

private:
    friend class EffectsSystem;
    void Emit(int count);
    // In [0, 1]: the game's random source, or the system's own sequence when it has a seed.
    float Draw();

    // What a running system holds; a template copy starts stopped and empty.
    struct Playback {
        std::vector<Particle> particles;
        bool emitting = false;
        double cycleTime = 0;
        double emissionOwed = 0;  // fractional particles carried to the next frame
        std::uint64_t startFrame = 0;
        std::uint32_t randomState = 0;  // 0: not started from the seed yet
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) = delete;
    };
    Playback playback_;
};

// A cleared tile breaks: a bright flash of its shape that swells and fades, and pieces of its colour that
// burst out and fall away. The object, made at the world position under parent, removes itself when done.
// seed keeps the burst off the game's random source (see ParticleSystem::randomSeed).
GameObject* BreakTile(World& world, Vector3 position, float tileSize, Color color, Transform* parent, int layer,
                      std::uint32_t seed);

// --- canvas groups ---

// Everything drawn at or below this object is multiplied by alpha; interactable and blocksRaycasts
// gate touches for the whole subtree.
class CanvasGroup : public Behaviour<CanvasGroup> {
public:
    static constexpr const char* kTypeName = "CanvasGroup";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;  // groups above this one stop counting

    // The product of the enabled groups on the object and its ancestors (1 with none).
    static float AlphaOf(const GameObject& object);
    // False when an enabled group on the object or its ancestors says so.
    static bool InteractableOf(const GameObject& object);
    static bool BlocksRaycastsOf(const GameObject& object);
};

// --- keyframed animation ---

struct FloatKey {
    float time = 0;
    float value = 0;
};

struct VectorKey {
    float time = 0;
    Vector3 value;
};

// Values between keys are linear; before the first key the first value holds, after the last the last.
struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<VectorKey> scale;     // localScale
    std::vector<VectorKey> rotation;  // localEulerAngles
    std::vector<VectorKey> position;  // localPosition
    std::vector<FloatKey> alpha;      // the object's CanvasGroup alpha

    // Reads one clip of the scene format above; keys are sorted by time and a missing length is the time of
    // the last key. Malformed keys are logged and skipped.
    static AnimationClip FromJson(const nlohmann::json& value);
    float LastKeyTime() const;
};

Vector3 SampleKeys(const std::vector<VectorKey>& keys, float time);
float SampleKeys(const std::vector<FloatKey>& keys, float time);

class Animation : public Behaviour<Animation> {
public:
    static constexpr const char* kTypeName = "Animation";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    std::string clip;  // the default clip; empty: the first one
    bool playAutomatically = true;  // plays the default clip whenever the object becomes active

    // Replaces a clip of the same name.
    void AddClip(AnimationClip added);
    const AnimationClip* GetClip(std::string_view name) const;
    const std::vector<AnimationClip>& clips() const { return clips_; }

    // Starts the clip from its beginning and shows its first frame at once; false (logged) when unknown.
    bool Play(std::string_view name);
    bool Play();
    // Stops where it is; the object keeps the values it has.
    void Stop();
    bool isPlaying() const { return playback_.clip >= 0; }
    bool IsPlaying(std::string_view name) const;
    float time() const { return static_cast<float>(playback_.time); }

private:
    friend class EffectsSystem;
    void Advance(float dt);
    void Sample(const AnimationClip& clip, float at);
    bool PlayingNonLooping() const;

    std::vector<AnimationClip> clips_;
    struct Playback {
        int clip = -1;  // index into clips_
        double time = 0;
        std::uint64_t startFrame = 0;
        bool awake = false;  // attached and in a world
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) = delete;
    };
    Playback playback_;
};

// --- bodies ---

enum class ForceMode2D { Force, Impulse };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A 2D body moves in the x-y plane of the world and turns about z. No collisions.
class Rigidbody2D : public Behaviour<Rigidbody2D> {
public:
    static constexpr const char* kTypeName = "Rigidbody2D";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    bool isKinematic = false;  // moved only by the game, never by forces, gravity or velocity
    bool simulated = true;
    float mass = 1;
    float gravityScale = 1;
    Vector2 velocity;           // units per second
    float angularVelocity = 0;  // degrees per second, counter-clockwise

    // Force: applied over the next step; Impulse: changes velocity at once. Ignored while kinematic.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    // The body turns as if its moment of inertia were its mass.
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

private:
    friend class PhysicsSystem;
    void Integrate(float dt);
    Vector2 pendingForce_;
    float pendingTorque_ = 0;
};

class Rigidbody : public Behaviour<Rigidbody> {
public:
    static constexpr const char* kTypeName = "Rigidbody";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1;
    Vector3 velocity;         // units per second, world space
    Vector3 angularVelocity;  // degrees per second about the world axes

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

private:
    friend class PhysicsSystem;
    void Integrate(float dt);
    Vector3 pendingForce_;   // Force and Acceleration pushes, as accelerations, for the next step
    Vector3 pendingTorque_;
};

// --- the systems ---

class EffectsSystem : public FrameSystem {
public:
    explicit EffectsSystem(World& /*world*/) {}
    void Advance() override;
    // True while a non-looping particle system or animation plays on an active object.
    bool Busy() const override;

    void Add(ParticleSystem* system);
    void Remove(ParticleSystem* system);
    void Add(Animation* animation);
    void Remove(Animation* animation);

private:
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Animation*> animations_;
};

// Semi-implicit Euler on the frame's deltaTime: velocity first, then position and rotation.
class PhysicsSystem : public FrameSystem {
public:
    explicit PhysicsSystem(World& /*world*/) {}
    void Advance() override;

    void Add(Rigidbody2D* body);
    void Remove(Rigidbody2D* body);
    void Add(Rigidbody* body);
    void Remove(Rigidbody* body);

private:
    std::vector<Rigidbody2D*> bodies2D_;
    std::vector<Rigidbody*> bodies_;
};

// Registers ParticleSystem, CanvasGroup, Animation, Rigidbody2D and Rigidbody with ComponentRegistry.
void RegisterEffectComponents();

}  // namespace engine
