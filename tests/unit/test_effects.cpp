/*
 * Runs the effect components inside a World that is stepped by hand, and compares their state with
 * values worked out from the step length. A test creates objects, configures components directly
 * or loads them from JSON through the registry, advances some frames and then reads particles,
 * transforms, velocities or World::Busy. The fixture seeds Random, registers the components before
 * they are made by name, and collects log messages above plain information in a list. Log and
 * Random are shared by the process, so the fixture restores the echo and its subscription when a
 * test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component_registry.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/world.h"

namespace engine {
namespace {

using nlohmann::json;

// Gives each test its own World and a list of the logged problems. Registration happens in SetUp
// because AddLoaded looks components up by type name.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(4242);
        Log::SetEcho(false);
        // The callback writes to a member of this fixture, so TearDown must unsubscribe it before
        // the fixture goes away.
        logToken = Log::Subscribe([this](const LogMessage& m) {
            if (m.level != LogLevel::Info) problems.push_back(m.text);
        });
        RegisterEffectComponents();
    }
    void TearDown() override {
        Log::Unsubscribe(logToken);
        Log::SetEcho(true);
    }

    // At the default step of 0.125 s, eight frames make one second and two make a quarter.
    void Frames(int count, double step = kStep) {
        for (int i = 0; i < count; ++i) world.Step(step);
    }

    // As the scene loader does it: made by name, loaded, then attached.
    template <class T> T* AddLoaded(GameObject* object, const json& values) {
        // Loading before attaching matters: settings such as playOnAwake or playAutomatically have
        // to be in place when AddComponent wakes the component. The cast below relies on the
        // registry making a T under T::kTypeName.
        auto component = ComponentRegistry::Create(T::kTypeName);
        EXPECT_NE(component, nullptr);
        component->Load(values);
        return static_cast<T*>(object->AddComponent(std::move(component)));
    }

    // AddComponent already played it (playOnAwake); start from a quiet system to configure.
    ParticleSystem* QuietSystem(const char* name) {
        auto* ps = world.CreateObject(name)->AddComponent<ParticleSystem>();
        // Passing true also removes the particles that are already out; a plain Stop only ends
        // emission and lets them live on.
        ps->Stop(true);
        ps->playOnAwake = false;
        return ps;
    }

    // Binary fractions keep the frame sums exact.
    static constexpr double kStep = 0.125;
    World world;
    std::vector<std::string> problems;
    int logToken = 0;
};

// --- particles ---

TEST_F(EffectsTest, ABurstEmitsItsCountInEveryDirectionAndEndsWithTheLastLifetime) {
    auto* burst = QuietSystem("spark");
    burst->burstCount = 12;
    burst->startLifetime = 0.5f;
    burst->startSpeed = 2;
    burst->duration = 0.25f;
    burst->startColor = {1, 0.5f, 0, 1};
    EXPECT_FALSE(burst->isPlaying());

    burst->Play();
    ASSERT_EQ(burst->particles().size(), 12u);
    // The starting values lie inside the possible range of -2 to 2 and cannot create a wide spread
    // by themselves.
    float lowestY = 1;
    float highestY = -1;
    for (const Particle& p : burst->particles()) {
        EXPECT_EQ(p.position, Vector3::zero());
        EXPECT_NEAR(p.velocity.Magnitude(), 2, 1e-5);
        EXPECT_EQ(p.velocity.z, 0);
        EXPECT_EQ(p.color, (Color{1, 0.5f, 0, 1}));
        lowestY = std::min(lowestY, p.velocity.y);
        highestY = std::max(highestY, p.velocity.y);
    }
    // With a speed of 2, a spread above 2 is possible only if one particle goes up and another
    // goes down.
    EXPECT_GT(highestY - lowestY, 2);  // not all one way
    EXPECT_TRUE(world.Busy());

    // Three frames make 0.375 s, which is past the 0.25 s cycle but short of the 0.5 s lifetime.
    // Emission has ended while all twelve particles are still flying, each 2 * 0.375 = 0.75 from
    // the start.
    Frames(3);
    EXPECT_FALSE(burst->isEmitting());  // the 0.25 s cycle is over
    ASSERT_EQ(burst->particles().size(), 12u);
    for (const Particle& p : burst->particles()) {
        EXPECT_FLOAT_EQ(p.age, 0.375f);
        EXPECT_NEAR(p.position.Magnitude(), 2 * 0.375f, 1e-5);
    }
    EXPECT_TRUE(burst->isPlaying());
    // The fourth frame brings the age to exactly 0.5, and a particle that reaches its lifetime is
    // removed in that frame. Only then does the system stop playing and release the world.
    Frames(1);
    EXPECT_TRUE(burst->particles().empty());
    EXPECT_FALSE(burst->isPlaying());
    EXPECT_FALSE(world.Busy());
}

TEST_F(EffectsTest, ParticlesFallWithTheirGravityMultiple) {
    auto* ps = QuietSystem("fountain");
    ps->burstCount = 1;
    // Without a starting speed, gravity is the only source of motion, so both expected values
    // follow from it alone.
    ps->startSpeed = 0;
    ps->gravity = 2;
    ps->startLifetime = 5;
    ps->Play();
    Frames(2);
    const Particle& p = ps->particles().front();
    EXPECT_NEAR(p.velocity.y, -2 * kGravity * 0.25f, 1e-4);
    // Velocity changes before position in each frame, so the first frame moves one unit of 2 *
    // kGravity * kStep * kStep and the second moves two. Moving first would give a factor of 1
    // instead of 3.
    EXPECT_NEAR(p.position.y, -2 * kGravity * kStep * kStep * 3, 1e-4);  // semi-implicit: (1 + 2) steps
}

// How many particles a system holds after its frames, and whether it still emits.
TEST_F(EffectsTest, EmissionRateAndTheParticleCapDecideHowManyAreOut) {
    struct Count {
        // Counted from the previous entry and not from Play: 0, 1, 3 and 4 look at frames 0, 1, 4
        // and 8.
        int frames;  // run before counting
        std::size_t particles;
        bool emitting;
    };
    struct Case {
        const char* name;
        int burstCount;
        float emissionRate;
        int maxParticles;  // 0: the default
        std::vector<Count> counts;
    };
    // Emission at 16 a second over a 0.5 s cycle: two a frame, eight in all.
    const Case cases[] = {
        {"a rate spreads them over the cycle", 0, 16, 0, {{0, 0, true}, {1, 2, true}, {3, 8, false}, {4, 8, false}}},
        {"the cap stops a burst", 50, 0, 20, {{0, 20, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ps = QuietSystem(c.name);
        ps->burstCount = c.burstCount;
        ps->emissionRate = c.emissionRate;
        if (c.maxParticles > 0) ps->maxParticles = c.maxParticles;
        ps->duration = 0.5f;
        // Ten seconds outlast every case, so no particle dies and the count depends on emission
        // and the cap alone.
        ps->startLifetime = 10;
        ps->Play();
        int frame = 0;
        for (const Count& count : c.counts) {
            Frames(count.frames);
            frame += count.frames;
            EXPECT_EQ(ps->particles().size(), count.particles) << "after frame " << frame;
            EXPECT_EQ(ps->isEmitting(), count.emitting) << "after frame " << frame;
        }
    }
}

// Play emits the first three particles, and each 0.25 s cycle, which is two frames, adds three
// more: 6 after two frames and 9 after four. The long lifetime keeps the earlier bursts in the
// count.
TEST_F(EffectsTest, ALoopingSystemBurstsEveryCycleUntilStoppedAndNeverHoldsTheWorldBusy) {
    auto* ps = QuietSystem("idle");
    ps->looping = true;
    ps->burstCount = 3;
    ps->duration = 0.25f;
    ps->startLifetime = 10;
    ps->Play();
    // A looping system has no end to wait for, so it does not make the world busy even while it
    // plays.
    EXPECT_FALSE(world.Busy());
    Frames(2);
    EXPECT_EQ(ps->particles().size(), 6u);
    Frames(2);
    EXPECT_EQ(ps->particles().size(), 9u);
    ps->Stop();
    // Two more cycles pass without a burst, so the count stays at 9.
    Frames(4);
    EXPECT_EQ(ps->particles().size(), 9u);
    EXPECT_TRUE(ps->isPlaying());  // its particles live on
    ps->Stop(true);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EffectsTest, PlayOnAwakeReplaysOnActivationAndCopiesStartEmpty) {
    GameObject* pop = world.CreateObject("pop");
    auto* ps = pop->AddComponent<ParticleSystem>();
    ps->burstCount = 5;
    ps->startLifetime = 10;
    ps->Play();  // already playing from Awake: no second burst
    EXPECT_EQ(ps->particles().size(), 0u);  // playOnAwake ran before burstCount was set

    // Play does nothing on a system that is already playing, so it has to be stopped before the
    // new burst count can show.
    ps->Stop(true);
    ps->Play();
    EXPECT_EQ(ps->particles().size(), 5u);
    // Ages the original's particles by 0.25 s, so an age of 0 in the copy proves that they were
    // not carried over.
    Frames(2);
    GameObject* copy = Instantiate(*pop);
    ASSERT_NE(copy, nullptr);
    const auto& copied = copy->GetComponent<ParticleSystem>()->particles();
    ASSERT_EQ(copied.size(), 5u);  // its own fresh burst, none of the original's
    EXPECT_EQ(copied.front().age, 0);

    pop->SetActive(false);
    EXPECT_FALSE(ps->isPlaying());
    Frames(2);
    // Activation starts the system again from nothing: five particles of age 0, not ten and not
    // the old ones resumed.
    pop->SetActive(true);
    EXPECT_EQ(ps->particles().size(), 5u);
    EXPECT_EQ(ps->particles().front().age, 0);
}

TEST_F(EffectsTest, WorldSpaceParticlesStayBehindWhenTheObjectMoves) {
    GameObject* local = world.CreateObject("local");
    GameObject* left = world.CreateObject("left");
    for (GameObject* o : {local, left}) {
        o->transform().SetLocalPosition({3, 1, 0});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->Stop(true);
        ps->burstCount = 1;
        ps->startSpeed = 0;
        ps->startLifetime = 10;
        // By default a particle's position is relative to its object, so it starts at zero. In
        // world space it takes the object's position at emission, here (3, 1, 0).
        ps->worldSpace = o == left;
        ps->Play();
    }
    EXPECT_EQ(local->GetComponent<ParticleSystem>()->particles().front().position, Vector3::zero());
    EXPECT_EQ(left->GetComponent<ParticleSystem>()->particles().front().position, Vector3(3, 1, 0));
}

TEST_F(EffectsTest, TheSameSeedSendsParticlesTheSameWay) {
    // Reseeding inside the lambda makes each call independent of the random numbers used before
    // it, so it does not matter which of the two calls in the comparison runs first.
    auto directions = [&] {
        Random::Seed(7);
        auto* ps = QuietSystem("burst");
        ps->burstCount = 4;
        ps->Play();
        std::vector<float> xs;
        for (const Particle& p : ps->particles()) xs.push_back(p.velocity.x);
        return xs;
    };
    EXPECT_EQ(directions(), directions());
}

// --- canvas groups ---

TEST_F(EffectsTest, CanvasGroupsMultiplyDownTheTreeUntilOneIgnoresItsParents) {
    GameObject* panel = world.CreateObject("panel");
    GameObject* card = world.CreateObject("card", &panel->transform());
    GameObject* label = world.CreateObject("label", &card->transform());
    auto* outer = panel->AddComponent<CanvasGroup>();
    auto* inner = card->AddComponent<CanvasGroup>();
    outer->alpha = 0.5f;
    inner->alpha = 0.5f;
    // The label has no group of its own; its alpha is the product of the two above it, 0.5 * 0.5 =
    // 0.25.
    EXPECT_EQ(CanvasGroup::AlphaOf(*label), 0.25f);
    EXPECT_TRUE(CanvasGroup::InteractableOf(*label));
    // Interaction needs the consent of every group that counts, so one refusal at the top reaches
    // the label through the card.
    outer->interactable = false;
    EXPECT_FALSE(CanvasGroup::InteractableOf(*label));
    // A disabled group is skipped as if it were absent, which leaves only the panel's 0.5.
    inner->enabled = false;
    EXPECT_EQ(CanvasGroup::AlphaOf(*label), 0.5f);
    inner->enabled = true;
    // Now the card ends the walk upwards. The alpha is again 0.5, but this time it is the card's
    // own, and the panel's refusal to interact no longer reaches the label.
    inner->ignoreParentGroups = true;
    EXPECT_EQ(CanvasGroup::AlphaOf(*label), 0.5f);
    EXPECT_TRUE(CanvasGroup::InteractableOf(*label));
    EXPECT_TRUE(CanvasGroup::BlocksRaycastsOf(*label));
    // An object without any group above it is fully opaque.
    EXPECT_EQ(CanvasGroup::AlphaOf(*world.CreateObject("bare")), 1);
}

// --- animation ---

const json kPopScene = json::parse(R"({
    "clip": "pop",
    "clips": [
        {"name": "pop", "length": 0.5, "scale": [[0, 0, 0, 0], [0.5, 1, 1, 1]], "alpha": [[0, 0], [0.25, 1]]},
        {"name": "sway", "loop": true, "position": [[0, 0, 0], [0.25, 8, 0], [0.5, 0, 0]]}
    ]})");

TEST_F(EffectsTest, AClipFromSceneDataInterpolatesItsKeysAndFadesThroughACanvasGroup) {
    GameObject* badge = world.CreateObject("badge");
    auto* animation = AddLoaded<Animation>(badge, kPopScene);
    // The test adds no CanvasGroup, so this one came with the animation, which needs it to apply
    // the alpha keys.
    auto* group = badge->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // Played automatically: the first frame shows at once.
    EXPECT_TRUE(animation->IsPlaying("pop"));
    EXPECT_EQ(badge->transform().localScale(), Vector3::zero());
    EXPECT_EQ(group->alpha, 0);
    EXPECT_TRUE(world.Busy());

    // At 0.125 s the scale is a quarter of the way to its key at 0.5 s, while the alpha is halfway
    // to its key at 0.25 s.
    Frames(1);
    EXPECT_EQ(badge->transform().localScale(), Vector3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(group->alpha, 0.5f);
    Frames(2);
    EXPECT_EQ(badge->transform().localScale(), Vector3(0.75f, 0.75f, 0.75f));
    EXPECT_EQ(group->alpha, 1);  // held after its last key
    // At 0.5 s the clip reaches its length. It does not loop, so it stops, leaves the last pose in
    // place and lets the world become idle.
    Frames(1);
    EXPECT_EQ(badge->transform().localScale(), Vector3::one());
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_FALSE(world.Busy());
    EXPECT_TRUE(problems.empty());
}

TEST_F(EffectsTest, ALoopingClipWrapsAroundAndLeavesTheWorldIdle) {
    GameObject* badge = world.CreateObject("badge");
    auto* animation = AddLoaded<Animation>(badge, kPopScene);
    ASSERT_TRUE(animation->Play("sway"));
    EXPECT_EQ(animation->GetClip("sway")->length, 0.5f);  // its last key
    // The x keys run 0, 8, 0 at 0, 0.25 and 0.5 s, so each frame moves by 4. The fourth frame
    // lands on the end and reads 0, and the fifth continues from the start without a pause.
    const std::vector<float> expected = {4, 8, 4, 0, 4, 8, 4};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Frames(1);
        EXPECT_NEAR(badge->transform().localPosition().x, expected[i], 1e-4) << "frame " << i + 1;
    }
    EXPECT_TRUE(animation->IsPlaying("sway"));
    EXPECT_FALSE(world.Busy());
    // Seven frames end at x = 4 on the way down; an eighth while playing would have brought it to
    // 0.
    animation->Stop();
    Frames(1);
    EXPECT_NEAR(badge->transform().localPosition().x, 4, 1e-4);  // stays where it stopped
}

TEST_F(EffectsTest, AnUnknownClipIsLoggedAndNothingPlays) {
    auto* animation = world.CreateObject("plain")->AddComponent<Animation>();
    EXPECT_FALSE(animation->Play("missing"));
    // Without a name, Play looks for the default clip, and this component has none. Each of the
    // two failed calls logs its own problem.
    EXPECT_FALSE(animation->Play());
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(EffectsTest, AnInactiveAnimationWaitsAndRestartsWhenShownAgain) {
    GameObject* badge = world.CreateObject("badge");
    auto* animation = AddLoaded<Animation>(badge, kPopScene);
    Frames(1);
    badge->SetActive(false);
    EXPECT_FALSE(animation->isPlaying());
    // These frames would have carried the clip from 0.125 s to its end, so the unchanged scale
    // shows that its time stands still while the object is inactive.
    Frames(3);
    EXPECT_EQ(badge->transform().localScale(), Vector3(0.25f, 0.25f, 0.25f));
    badge->SetActive(true);
    EXPECT_TRUE(animation->IsPlaying("pop"));
    // Showing the object again starts the clip from its first key and applies that pose at once,
    // before another frame runs.
    EXPECT_EQ(badge->transform().localScale(), Vector3::zero());
}

// Works without the fixture or a world, so it silences the log and subscribes by itself. The
// callback refers to a local counter and has to be unsubscribed before the test returns.
TEST(AnimationKeys, SortAndSampleLinearlyAndSkipMalformedRows) {
    Log::SetEcho(false);
    int warnings = 0;
    const int token = Log::Subscribe([&](const LogMessage& m) { warnings += m.level == LogLevel::Warning; });
    const AnimationClip clip = AnimationClip::FromJson(json::parse(R"({
        "name": "spin",
        "rotation": [[0.4, 0, 0, 90], [0, 0, 0, 0], [0.2, 1, 2], ["x", 1, 2, 3], [0.3]],
        "scale": [[0, 2], [0.4, 1, 1, 1]],
        "alpha": [[0.1, 1], [0.3, 0], [0.2]]})"));
    Log::Unsubscribe(token);
    Log::SetEcho(true);
    // The three refused rows are the rotation with a text as its time, the rotation with a time
    // and no values, and the alpha with a time and no value.
    EXPECT_EQ(warnings, 3);
    // No length is given, so it is the time of the latest key.
    EXPECT_EQ(clip.length, 0.4f);
    ASSERT_EQ(clip.rotation.size(), 3u);
    // After sorting, the key at 0.2 s stands second. It has only x and y, and the missing z
    // becomes 0.
    EXPECT_EQ(clip.rotation[1].value, Vector3(1, 2, 0));
    // A single number for a scale applies to all three axes, unlike the short rotation row above.
    EXPECT_EQ(clip.scale.front().value, Vector3(2, 2, 2));

    struct Probe {
        float time;
        float z;
    };
    // Times before the first key or after the last take the value of that key. Between them the
    // change is linear: 0.3 s lies halfway from 0 at 0.2 s to 90 at 0.4 s, giving 45.
    for (Probe p : std::vector<Probe>{{-1, 0}, {0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 45}, {0.4f, 90}, {9, 90}})
        EXPECT_NEAR(SampleKeys(clip.rotation, p.time).z, p.z, 1e-4) << "at " << p.time;
    EXPECT_NEAR(SampleKeys(clip.rotation, 0.1f).x, 0.5f, 1e-5);
    // The first alpha key is at 0.1 s, so time 0 already shows its value of 1.
    EXPECT_EQ(SampleKeys(clip.alpha, 0), 1);
    EXPECT_NEAR(SampleKeys(clip.alpha, 0.2f), 0.5f, 1e-5);
    // With no keys there is nothing to hold, and the result is 0.
    EXPECT_EQ(SampleKeys(std::vector<FloatKey>{}, 0.2f), 0);
}

// --- bodies ---

TEST_F(EffectsTest, AKinematicPopupReleasedWithAnImpulseFallsAndSpins) {
    GameObject* popup = world.CreateObject("popup");
    popup->transform().SetLocalPosition({1, 2, 0});
    auto* body = popup->AddComponent<Rigidbody2D>();
    body->isKinematic = true;
    body->mass = 2;
    // Neither this velocity nor the impulse may move the popup while it is kinematic.
    body->velocity = {5, 5};
    body->AddForce({100, 100}, ForceMode2D::Impulse);
    Frames(4);
    EXPECT_EQ(popup->transform().localPosition(), Vector3(1, 2, 0));

    body->isKinematic = false;
    // Clears the velocity set above, so the motion after the release comes only from the new
    // impulse and gravity.
    body->velocity = {};
    body->AddForce({3, 0}, ForceMode2D::Impulse);
    body->angularVelocity = 90;
    const int steps = 8;  // one second
    Frames(steps);
    const float dt = static_cast<float>(kStep);
    const Vector3 at = popup->transform().localPosition();
    // An impulse of 3 on a mass of 2 gives a speed of 1.5, which gravity does not change sideways.
    EXPECT_NEAR(at.x, 1 + 1.5f * steps * dt, 1e-4);
    // Each step falls one unit of kGravity * dt * dt further than the one before. Eight steps add
    // up to 1 + 2 + ... + 8 = 36 units, which is 0.5625 * kGravity and not the 0.5 of continuous
    // motion.
    EXPECT_NEAR(at.y, 2 - kGravity * dt * dt * steps * (steps + 1) / 2, 1e-4);
    EXPECT_NEAR(body->velocity.y, -kGravity * steps * dt, 1e-4);
    EXPECT_NEAR(popup->transform().localEulerAngles().z, 90, 1e-3);
}

TEST_F(EffectsTest, ForcesActOverOneStepAndGravityScalesPerBody) {
    auto* floating = world.CreateObject("floating")->AddComponent<Rigidbody2D>();
    floating->gravityScale = 0;
    floating->mass = 4;
    // With no mode given, a force works over the next step only: 8 / 4 * 0.125 adds 0.25 to the
    // velocity. The torque is divided by the mass in the same way, 40 / 4 * 0.125 = 1.25.
    floating->AddForce({8, 0});
    floating->AddTorque(40);
    Frames(1);
    EXPECT_NEAR(floating->velocity.x, 8.0f / 4 * kStep, 1e-6);
    EXPECT_NEAR(floating->angularVelocity, 40.0f / 4 * kStep, 1e-6);
    EXPECT_EQ(floating->velocity.y, 0);
    Frames(1);
    EXPECT_NEAR(floating->velocity.x, 8.0f / 4 * kStep, 1e-6);  // the push is spent

    auto* off = world.CreateObject("off")->AddComponent<Rigidbody2D>();
    off->simulated = false;
    auto* hidden = world.CreateObject("hidden")->AddComponent<Rigidbody2D>();
    hidden->gameObject().SetActive(false);
    // Gravity would have pulled both bodies down, so staying at zero shows that an unsimulated
    // body and an inactive object are left out of the step.
    Frames(3);
    EXPECT_EQ(off->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(hidden->transform().localPosition(), Vector3::zero());
}

TEST_F(EffectsTest, ThreeDimensionalBodiesMoveTurnAndHonourTheirModes) {
    GameObject* cube = world.CreateObject("cube");
    auto* body = cube->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->mass = 2;
    body->AddForce({0, 0, 4}, ForceMode::Impulse);
    // VelocityChange ignores the mass, while Impulse divides by it: 4 / 2 = 2 along z, and 180 / 2
    // = 90 for the turn. Both act at once, so the velocities are checked before any frame runs.
    body->AddForce({1, 0, 0}, ForceMode::VelocityChange);
    body->AddTorque({0, 0, 180}, ForceMode::Impulse);
    EXPECT_EQ(body->velocity, Vector3(1, 0, 2));
    EXPECT_EQ(body->angularVelocity, Vector3(0, 0, 90));
    Frames(8);
    const Vector3 at = cube->transform().position();
    EXPECT_NEAR(at.x, 1, 1e-4);
    EXPECT_NEAR(at.z, 2, 1e-4);
    EXPECT_NEAR(cube->transform().eulerAngles().z, 90, 1e-2);

    auto* falling = world.CreateObject("falling")->AddComponent<Rigidbody>();
    auto* still = world.CreateObject("still")->AddComponent<Rigidbody>();
    still->isKinematic = true;
    // A kinematic body refuses even a direct change of velocity, which is why its velocity is
    // still zero after the frame.
    still->AddForce({0, 50, 0}, ForceMode::VelocityChange);
    Frames(1);
    EXPECT_NEAR(falling->velocity.y, -kGravity * kStep, 1e-5);
    EXPECT_EQ(still->velocity, Vector3::zero());
    EXPECT_EQ(still->transform().position(), Vector3::zero());
}

// --- scene data and lifetime ---

TEST_F(EffectsTest, EveryEffectComponentLoadsItsFieldsFromSceneData) {
    GameObject* object = world.CreateObject("loaded");
    auto* ps = AddLoaded<ParticleSystem>(object, json::parse(R"({"duration": 2, "looping": true,
        "startLifetime": 0.7, "startSpeed": 3, "startSize": 0.2, "startColor": [1, 0, 0, 1], "burstCount": 9,
        "emissionRate": 4, "gravity": 0.5, "playOnAwake": false, "worldSpace": true, "maxParticles": 30})"));
    EXPECT_EQ(ps->duration, 2);
    EXPECT_TRUE(ps->looping);
    EXPECT_EQ(ps->startLifetime, 0.7f);
    EXPECT_EQ(ps->startSpeed, 3);
    EXPECT_EQ(ps->startSize, 0.2f);
    EXPECT_EQ(ps->startColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(ps->burstCount, 9);
    EXPECT_EQ(ps->emissionRate, 4);
    EXPECT_EQ(ps->gravity, 0.5f);
    EXPECT_FALSE(ps->playOnAwake);
    // The flag was loaded before the component was attached, so attaching it did not start the
    // system.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->worldSpace);
    EXPECT_EQ(ps->maxParticles, 30);

    auto* group = AddLoaded<CanvasGroup>(object, json::parse(R"({"alpha": 0.3, "interactable": false,
        "blocksRaycasts": false, "ignoreParentGroups": true})"));
    EXPECT_EQ(group->alpha, 0.3f);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_TRUE(group->ignoreParentGroups);

    auto* body2D = AddLoaded<Rigidbody2D>(world.CreateObject("b2"), json::parse(R"({"isKinematic": true,
        "simulated": false, "mass": 3, "gravityScale": 0.5, "velocity": [1, 2], "angularVelocity": 30})"));
    EXPECT_TRUE(body2D->isKinematic);
    EXPECT_FALSE(body2D->simulated);
    EXPECT_EQ(body2D->mass, 3);
    EXPECT_EQ(body2D->gravityScale, 0.5f);
    EXPECT_EQ(body2D->velocity, Vector2(1, 2));
    EXPECT_EQ(body2D->angularVelocity, 30);

    auto* body = AddLoaded<Rigidbody>(world.CreateObject("b3"), json::parse(R"({"isKinematic": true,
        "useGravity": false, "mass": 0, "velocity": [1, 2, 3], "angularVelocity": [0, 0, 45]})"));
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    EXPECT_EQ(body->mass, 1);  // a massless body is refused, with a warning
    EXPECT_EQ(body->velocity, Vector3(1, 2, 3));
    EXPECT_EQ(body->angularVelocity, Vector3(0, 0, 45));
    // The refused mass is the only problem logged by the components loaded so far; the next count
    // builds on it.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("mass"), std::string::npos);

    auto* animation = AddLoaded<Animation>(world.CreateObject("a"), json::parse(R"({"clip": "b",
        "playAutomatically": false, "clips": [{"name": "a", "length": 1}, {"name": "b", "loop": true}, {"length": 2}]})"));
    // Of the three clips, the one without a name is dropped with a logged problem and the other
    // two are kept.
    EXPECT_EQ(animation->clips().size(), 2u);
    EXPECT_FALSE(animation->isPlaying());
    // Play without a name takes the clip named by the "clip" field, which is b and not the first
    // in the list.
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying("b"));
    EXPECT_EQ(problems.size(), 2u);  // the nameless clip
}

TEST_F(EffectsTest, DestroyedEffectsLeaveTheirSystems) {
    GameObject* doomed = world.CreateObject("doomed");
    doomed->AddComponent<ParticleSystem>()->burstCount = 3;
    doomed->AddComponent<Rigidbody2D>();
    doomed->AddComponent<Rigidbody>();
    // The clip is playing when its object is destroyed, so its system has to let go of a component
    // that is still in use.
    AddLoaded<Animation>(doomed, kPopScene);
    GameObject* kept = world.CreateObject("kept");
    auto* body = kept->AddComponent<Rigidbody2D>();
    Frames(1);
    Destroy(doomed);
    Frames(3);
    // Removing the body alone ends its motion while the object stays. The three frames that follow
    // must not move it.
    body->gameObject().RemoveComponent(body);
    Frames(3);
    EXPECT_FALSE(world.Busy());
    // The body took part in 1 + 3 frames before it was removed, so the fall is 1 + 2 + 3 + 4 = 10
    // units and the last three frames add nothing.
    EXPECT_NEAR(kept->transform().localPosition().y, -kGravity * kStep * kStep * 10, 1e-5);  // 1 + 2 + 3 + 4 steps
}

}  // namespace
}  // namespace engine
