/*
 * Steps a small World by hand and checks what tweens write to transforms, graphics and callbacks,
 * and in which frame they do it. The fixture owns the world, a box and a coloured graphic on that
 * box; a test starts a tween, advances time with Frames or world.Step, then reads the target back.
 * Time passes only in those steps, so results follow from counting: three steps of 0.1 s finish a
 * 0.3 s tween. The random seed, log echo and time scale are static state outside the fixture, so
 * setup or the test itself has to set them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/effects.h"
#include "platform/graphic.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace engine {
namespace {

// A Graphic with nothing but a type name and a copying Clone, enough to be added to an object and
// have its inherited colour tweened.
class Swatch : public Graphic {
public:
    static constexpr const char* kTypeName = "Swatch";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Swatch>(*this); }
};

class TweenTest : public ::testing::Test {
protected:
    // Shakes draw from the static random generator, so the fixed seed keeps their assertions
    // repeatable. The coordinates 0.3 and -1.7 have no exact binary form, which lets the exact
    // comparisons in the tests notice rounding left over from interpolation.
    void SetUp() override {
        Random::Seed(20240601);
        Log::SetEcho(false);
        box = world.CreateObject("box");
        box->transform().SetLocalPosition({0.3f, -1.7f, 2.0f});
        swatch = box->AddComponent<Swatch>();
        swatch->color = {0.2f, 0.4f, 0.6f, 0.8f};
    }
    void TearDown() override { Log::SetEcho(true); }

    // Plays count * step seconds. Frames(3) covers 0.3 s, while Frames(4, 0.25) covers one second
    // in steps that binary floating point represents exactly.
    void Frames(int count, double step = kStep) {
        for (int i = 0; i < count; ++i) world.Step(step);
    }

    static constexpr double kStep = 0.1;
    World world;
    // Borrowed pointers: the object lives in world and the graphic lives on the object, so neither
    // is deleted here.
    GameObject* box = nullptr;
    Swatch* swatch = nullptr;
};

// Runs a 0.3 s tween at 0.1 s frames: still short of the end after two frames, exactly at it after three.
struct EndCase {
    const char* name;
    // Returns the handle, so the loop can put the same ease and completion callback on whichever
    // kind of tween was started.
    std::function<Tween(GameObject*, Swatch*)> start;
    // Compares with ==, not with a tolerance, and also covers the axes or colour channels that the
    // tween must leave alone.
    std::function<bool(const GameObject*, const Swatch*)> atEnd;
};

// Computing from + (to - from) * 1 can miss the end by a rounding error, so passing these exact
// checks takes a final write of the end value itself. The same loop also pins down when the
// callback runs and when the target stops counting as tweened.
TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndValueInTheFrameItsTimeIsUp) {
    const Vector3 to{1.1f, -2.3f, 0.7f};
    const std::vector<EndCase> cases = {
        {"Move", [&](GameObject* o, Swatch*) { return Tween::Move(o, to, 0.3f); },
         [&](const GameObject* o, const Swatch*) { return o->transform().position() == to; }},
        {"MoveLocal", [&](GameObject* o, Swatch*) { return Tween::MoveLocal(o, to, 0.3f); },
         [&](const GameObject* o, const Swatch*) { return o->transform().localPosition() == to; }},
        {"MoveX keeps y and z", [](GameObject* o, Swatch*) { return Tween::MoveX(o, 5.1f, 0.3f); },
         [](const GameObject* o, const Swatch*) { return o->transform().position() == Vector3(5.1f, -1.7f, 2.0f); }},
        {"MoveLocalY keeps x and z", [](GameObject* o, Swatch*) { return Tween::MoveLocalY(o, 3.3f, 0.3f); },
         [](const GameObject* o, const Swatch*) {
             return o->transform().localPosition() == Vector3(0.3f, 3.3f, 2.0f);
         }},
        {"MoveZ keeps x and y", [](GameObject* o, Swatch*) { return Tween::MoveZ(o, -4.4f, 0.3f); },
         [](const GameObject* o, const Swatch*) { return o->transform().position() == Vector3(0.3f, -1.7f, -4.4f); }},
        {"Scale uniform", [](GameObject* o, Swatch*) { return Tween::Scale(o, 0.37f, 0.3f); },
         [](const GameObject* o, const Swatch*) {
             return o->transform().localScale() == Vector3(0.37f, 0.37f, 0.37f);
         }},
        {"Scale vector", [&](GameObject* o, Swatch*) { return Tween::Scale(o, to, 0.3f); },
         [&](const GameObject* o, const Swatch*) { return o->transform().localScale() == to; }},
        {"RotateLocal", [](GameObject* o, Swatch*) { return Tween::RotateLocal(o, {0, 0, -90}, 0.3f); },
         [](const GameObject* o, const Swatch*) { return o->transform().localEulerAngles() == Vector3(0, 0, -90); }},
        {"Color", [](GameObject*, Swatch* s) { return Tween::Color(s, {0.9f, 0.1f, 0.3f, 0.5f}, 0.3f); },
         [](const GameObject*, const Swatch* s) { return s->color == Color{0.9f, 0.1f, 0.3f, 0.5f}; }},
        {"Fade leaves the colour", [](GameObject*, Swatch* s) { return Tween::Fade(s, 0.15f, 0.3f); },
         [](const GameObject*, const Swatch* s) { return s->color == Color{0.2f, 0.4f, 0.6f, 0.15f}; }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box and tweens read their start from the target, so the start state
        // is put back before each one. Otherwise a case could begin on the end value of an earlier
        // case.
        box->transform().SetLocalPosition({0.3f, -1.7f, 2.0f});
        box->transform().SetLocalScale({1, 1, 1});
        box->transform().SetLocalEulerAngles({0, 0, 0});
        swatch->color = {0.2f, 0.4f, 0.6f, 0.8f};
        int completions = 0;
        // OutBack goes past its end before settling. After two of three frames t is 2/3 and the
        // eased value about 1.089, so the target is beyond the end at that point, and a clamp
        // would make the check after Frames(2) fail.
        c.start(box, swatch).SetEase(Ease::OutBack).OnComplete([&] { ++completions; });
        Frames(2);
        EXPECT_FALSE(c.atEnd(box, swatch));
        // This holds for the colour cases too: a tween on a component counts as a tween of the
        // object that carries it.
        EXPECT_TRUE(Tween::IsTweening(box));
        EXPECT_EQ(completions, 0);
        Frames(1);
        EXPECT_TRUE(c.atEnd(box, swatch));
        EXPECT_FALSE(Tween::IsTweening(box));
        EXPECT_EQ(completions, 1);
        // Two further frames show that a finished tween neither writes again nor repeats its
        // callback.
        Frames(2);
        EXPECT_TRUE(c.atEnd(box, swatch));
        EXPECT_EQ(completions, 1);
    }
}

// The end point is given in world space, but the box stores a position relative to its parent.
// Undoing the offset (10, 5), the 30 degree turn and the scale of 2 puts the local end near
// (-5.88, 2.82). That detour through rotation rounds, hence the tolerance.
TEST_F(TweenTest, WorldMoveUnderATransformedParentEndsAtTheWorldPoint) {
    GameObject* parent = world.CreateObject("parent");
    parent->transform().SetLocalPosition({10, 5, 0});
    parent->transform().SetLocalScale({2, 2, 1});
    parent->transform().SetLocalEulerAngles({0, 0, 30});
    box->transform().SetParent(&parent->transform());
    Tween::Move(box, {-3, 4, 0}, 0.2f);
    Frames(2);
    const Vector3 at = box->transform().position();
    EXPECT_NEAR(at.x, -3, 1e-4);
    EXPECT_NEAR(at.y, 4, 1e-4);
}

TEST_F(TweenTest, RotateTakesTheShortWayUnlessToldToGoBeyond360) {
    box->transform().SetLocalEulerAngles({0, 0, 350});
    // From 350 to 10 the short way is +20 degrees, so half way reads 360 and is not wrapped to 0.
    // Going the long way round would read 180 here.
    Tween::RotateLocal(box, {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
    Frames(5);  // half way
    EXPECT_NEAR(box->transform().localEulerAngles().z, 360, 1e-3);
    // Without this the tween, only half played, would keep writing the rotation over the value set
    // next.
    Tween::Kill(box);

    box->transform().SetLocalEulerAngles({0, 0, 0});
    // By the short way 720 is the same orientation as 0 and nothing would turn. This mode keeps
    // the full difference, giving 360 at half time, and the end is stored as 720 without being
    // reduced.
    Tween::RotateLocal(box, {0, 0, 720}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(box->transform().localEulerAngles().z, 360, 1e-3);
    Frames(5);
    EXPECT_EQ(box->transform().localEulerAngles().z, 720);

    box->transform().SetLocalEulerAngles({0, 0, 0});
    // Uses world angles. The box has no parent here, so world and local rotation agree.
    Tween::Rotate(box, {0, 0, 45}, 0.2f);
    Frames(2);
    EXPECT_NEAR(box->transform().eulerAngles().z, 45, 1e-3);
}

TEST_F(TweenTest, EaseSamplesFollowTheStandardCurves) {
    struct Sample {
        Ease ease;
        float t;
        float expected;
    };
    // The expected values come from the usual formulas. InExpo at 0.9 is 2^(10 * (0.9 - 1)) = 2^-1
    // = 0.5, and OutElastic at 0.5 is 1 + 2^-5 * sin(510 degrees) = 1 + 0.03125 * 0.5 = 1.015625.
    const std::vector<Sample> samples = {
        {Ease::Linear, 0.25f, 0.25f},      {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.1f, 0.19f},      {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InExpo, 0.5f, 0.03125f},    {Ease::InExpo, 0.9f, 0.5f},        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutElastic, 0.075f, 1.0f},  {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.ease)) + " at " + std::to_string(s.t));
        EXPECT_NEAR(Evaluate(s.ease, s.t), s.expected, 1e-5);
    }
    for (Ease ease : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InExpo, Ease::OutBack,
                      Ease::OutElastic}) {
        // Both ends must be exact. The bare InExpo power gives 2^-10, about 0.001, at 0, so the
        // ends cannot be left to the formula in each curve.
        EXPECT_EQ(Evaluate(ease, 0), 0);
        EXPECT_EQ(Evaluate(ease, 1), 1);
    }
    // OutBack overshoots by about 10 % before settling.
    float peak = 0;
    // The curve's top lies near t = 0.58 at about 1.1, and sampling in hundredths comes close
    // enough to it for the tolerance of 0.001.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, Evaluate(Ease::OutBack, i / 100.0f));
    EXPECT_NEAR(peak, 1.0998f, 1e-3);
}

TEST_F(TweenTest, ValueCountsFromTheFrameAfterItStartsAndPassesTheEasedValues) {
    std::vector<float> seen;
    // Starting the tween does not call the setter: the first value seen is 2.5, after one step,
    // and not 0. The last one is exactly 10.
    Tween::Value(box, 0, 10, 1.0f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Frames(4, 0.25);
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f}));

    seen.clear();
    Tween::Value(box, 0, 10, 1.0f, [&](float v) { seen.push_back(v); }).SetEase(Ease::OutBack);
    Frames(2, 0.25);
    // The value passed on is not limited to the range 0 to 10. At half time OutBack gives
    // 1.0876975, so the callback receives 10.876975.
    EXPECT_NEAR(seen.back(), 10.876975f, 1e-4);
}

// Runs one action from inside Update, which lets a test create a tween in the middle of a frame
// instead of between two steps.
class StartsOnFirstUpdate : public Behaviour<StartsOnFirstUpdate> {
public:
    static constexpr const char* kTypeName = "StartsOnFirstUpdate";
    std::function<void()> action;
    void Update() override {
        // The action is taken out of the member before it is called, so it runs once and stays
        // alive as a temporary for the length of the call.
        if (action) std::exchange(action, nullptr)();
    }
};

TEST_F(TweenTest, ATweenMadeDuringUpdateStandsStillThatFrame) {
    auto* starter = box->AddComponent<StartsOnFirstUpdate>();
    std::uint64_t completedIn = 0;
    starter->action = [&] {
        // Frame 1 creates the tween after its time has already been counted, so it plays in frames
        // 2, 3 and 4. The callback outlives this lambda, but completedIn is a local of the test
        // and still exists when it is called.
        Tween::MoveLocalX(box, 1.3f, 0.3f).OnComplete([&] { completedIn = Time::frameCount(); });
    };
    Frames(1);
    EXPECT_EQ(box->transform().localPosition().x, 0.3f);
    Frames(2);
    // Zero is a usable "not yet" mark because the frame counter already reads 1 in the first step.
    EXPECT_EQ(completedIn, 0u);
    Frames(1);
    EXPECT_EQ(completedIn, 4u);
    EXPECT_EQ(box->transform().localPosition().x, 1.3f);
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheNextAdvanceEvenInItsOwnFrame) {
    auto* starter = box->AddComponent<StartsOnFirstUpdate>();
    bool done = false;
    // Update comes before the tweens advance within a step. A tween with no duration has nothing
    // left to wait for, so it finishes in the frame that made it, unlike the 0.3 s one in the
    // previous test.
    starter->action = [&] { Tween::Scale(box, 2.0f, 0).OnComplete([&] { done = true; }); };
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(box->transform().localScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, SixtyFramesASecondEndInTheFrameAWaitOfTheSameLengthWakes) {
    // 18 x (1/60) falls a hair short of 0.3f in floating point; both clocks allow for it.
    std::uint64_t completedIn = 0;
    Tween::Fade(swatch, 0, 0.3f).OnComplete([&] { completedIn = Time::frameCount(); });
    // Frame 18 is the last one played. Without the allowance the tween would need a nineteenth and
    // completedIn would still be 0.
    Frames(18, 1.0 / 60);
    EXPECT_EQ(completedIn, 18u);
}

TEST_F(TweenTest, KillStopsSilentlyOrCompletesOnRequest) {
    int completions = 0;
    Tween stopped = Tween::MoveLocalX(box, 10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Frames(3);
    // A plain Kill leaves the target where it is: after 0.3 of the way from 0.3 to 10 that is
    // 3.21. The callback is dropped, not postponed.
    stopped.Kill();
    const float where = box->transform().localPosition().x;
    EXPECT_NEAR(where, 0.3f + 9.7f * 0.3f, 1e-4);
    // Ten more frames pass the original end time, so a tween that was merely paused would show up
    // here.
    Frames(10);
    EXPECT_EQ(box->transform().localPosition().x, where);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(stopped.IsActive());

    Tween completed = Tween::MoveLocalX(box, 10, 1.0f).OnComplete([&] { ++completions; });
    Frames(2);
    // Completion happens inside the call: the end value is written and the callback has run before
    // another step is made.
    completed.Kill(true);
    EXPECT_EQ(box->transform().localPosition().x, 10);
    EXPECT_EQ(completions, 1);
    // Handles of finished tweens are inert.
    completed.Kill(true);
    // Setters on a dead handle still return a handle, so chains keep working. Had the new callback
    // been kept, the count would rise by 100 and the last check would fail.
    completed.SetDelay(3).OnComplete([&] { completions += 100; }).Kill(true);
    stopped.Kill(true);
    Tween().Kill(true);
    Frames(12);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillCompleteBeforeTheDelayEndsStillLandsOnTheEnd) {
    bool done = false;
    // Only 0.2 s of the 1 s delay pass, so the scale has not been touched. Completing then skips
    // both the delay and the motion and writes the end directly.
    Tween t = Tween::Scale(box, 3.0f, 0.5f).SetDelay(1.0f).OnComplete([&] { done = true; });
    Frames(2);
    EXPECT_EQ(box->transform().localScale(), Vector3(1, 1, 1));
    t.Kill(true);
    EXPECT_EQ(box->transform().localScale(), Vector3(3, 3, 3));
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, KillOnATargetStopsAllItsTweensAndNoOtherObjects) {
    GameObject* other = world.CreateObject("other");
    std::vector<std::string> done;
    Tween::MoveLocal(box, {5, 5, 5}, 1.0f).OnComplete([&] { done.push_back("move"); });
    Tween::Fade(swatch, 0, 1.0f).OnComplete([&] { done.push_back("fade"); });
    Tween::Value(box, 0, 1, 1.0f, [](float) {}).OnComplete([&] { done.push_back("value"); });
    Tween::Scale(other, 2.0f, 1.0f).OnComplete([&] { done.push_back("other"); });
    Frames(1);
    Tween::Kill(box, true);
    // Killing by object also reaches the tween on its graphic and the free value bound to it, and
    // their callbacks run in creation order.
    EXPECT_EQ(done, (std::vector<std::string>{"move", "fade", "value"}));
    EXPECT_EQ(box->transform().localPosition(), Vector3(5, 5, 5));
    EXPECT_EQ(swatch->color.a, 0);
    EXPECT_FALSE(Tween::IsTweening(box));
    EXPECT_TRUE(Tween::IsTweening(other));
    // With the frame before the kill this makes ten, a full second, so the other object's tween
    // ends by itself.
    Frames(9);
    EXPECT_EQ(done.back(), "other");
}

TEST_F(TweenTest, KillOnAGraphicSparesTheTransformTweens) {
    Tween::MoveLocalX(box, 5, 1.0f);
    Tween::Fade(swatch, 0, 1.0f);
    Frames(1);
    // Killing by component is narrower than killing by object: only the fade goes, and the move
    // keeps the box listed as tweening.
    Tween::Kill(swatch);
    EXPECT_FALSE(Tween::IsTweening(swatch));
    EXPECT_TRUE(Tween::IsTweening(box));
}

TEST_F(TweenTest, CompletionsRunInCreationOrderAndAChainedTweenStartsFromTheEnd) {
    std::vector<std::string> events;
    // The label is copied into the callback, while the frame number is read when the callback
    // runs, not when it is made.
    auto note = [&](std::string what) {
        return [&events, what] { events.push_back(what + "@" + std::to_string(Time::frameCount())); };
    };
    Tween::MoveLocalX(box, 4, 0.2f).OnComplete([&, note] {
        // The cast cuts off decimals, so an x of 3.99 would print as 3. Reading x=4 shows that the
        // end value is written before the callback runs.
        events.push_back("a@" + std::to_string(Time::frameCount()) + " x=" +
                         std::to_string(static_cast<int>(box->transform().localPosition().x)));
        Tween::MoveLocalX(box, 8, 0.1f).SetEase(Ease::Linear).OnComplete(note("d"));
    });
    // A null target is allowed for a plain value: the tween then belongs to no object.
    Tween::Value(nullptr, 0, 1, 0.1f, [](float) {}).OnComplete(note("b"));
    Tween::Fade(swatch, 0, 0.2f).OnComplete(note("c"));
    Frames(2);
    EXPECT_EQ(box->transform().localPosition().x, 4);  // the chained move waits for the next frame
    Frames(1);
    // b ends first because it is shorter. a and c end together in frame 2 and follow creation
    // order, and d, started by a's callback, does not squeeze in before frame 3.
    EXPECT_EQ(events, (std::vector<std::string>{"b@1", "a@2 x=4", "c@2", "d@3"}));
    EXPECT_EQ(box->transform().localPosition().x, 8);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheGameIsPaused) {
    Time::SetTimeScale(0);
    bool pausedDone = false;
    // SetUpdate(true) makes the tween follow unscaled time. The fade lacks it, so it stays alive
    // at exactly 0.8 for as long as the scale is 0.
    Tween::MoveLocalX(box, 7, 0.3f).SetUpdate(true).OnComplete([&] { pausedDone = true; });
    Tween::Fade(swatch, 0, 0.3f);
    Frames(3);
    EXPECT_TRUE(pausedDone);
    EXPECT_EQ(box->transform().localPosition().x, 7);
    EXPECT_EQ(swatch->color.a, 0.8f);
    EXPECT_TRUE(Tween::IsTweening(swatch));
    // The fade has used none of its time so far and needs the full three frames from here.
    Time::SetTimeScale(1);
    Frames(3);
    EXPECT_EQ(swatch->color.a, 0);
}

TEST_F(TweenTest, DelayedTweensReadTheirStartWhenTheDelayIsOver) {
    Tween::MoveLocalX(box, 10, 0.2f).SetDelay(0.2f).SetEase(Ease::Linear);
    Frames(1);
    // Moves the box during the delay. The tween then runs from 6 to 10 and is at 8 after half its
    // time; a start read at creation would give 5.15.
    box->transform().SetLocalPosition({6, 0, 0});
    Frames(1);
    EXPECT_EQ(box->transform().localPosition().x, 6);  // delay over, nothing played yet
    Frames(1);
    EXPECT_NEAR(box->transform().localPosition().x, 8, 1e-4);
    Frames(1);
    EXPECT_EQ(box->transform().localPosition().x, 10);
    EXPECT_FALSE(Tween::IsTweening(box));
}

TEST_F(TweenTest, LoopsRestartOrSwingBackAndEndlessOnesNeverHoldTheWorldBusy) {
    // Each direction counts as one loop, so two loops go from 0.3 to 1 and back in four frames.
    // The third frame is half way back, at 0.65, and the fourth lands on the start exactly.
    Tween::MoveLocalX(box, 1, 0.2f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    EXPECT_TRUE(world.Busy());
    Frames(2);
    EXPECT_EQ(box->transform().localPosition().x, 1);
    Frames(1);
    EXPECT_NEAR(box->transform().localPosition().x, 0.65f, 1e-4);
    Frames(1);
    EXPECT_EQ(box->transform().localPosition().x, 0.3f);
    EXPECT_FALSE(world.Busy());

    int loops = 0;
    // A count of -1 repeats without end. The callback belongs to the end of the whole tween, not
    // to single passes, so it stays silent through the 25 passes played here.
    Tween pulse = Tween::Scale(box, 1.2f, 0.2f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++loops; });
    Frames(50);
    EXPECT_TRUE(pulse.IsActive());
    EXPECT_EQ(loops, 0);
    EXPECT_FALSE(world.Busy());
    // An endless tween does not hold the world busy by default; SetBackground(false) makes this
    // one count.
    Tween::MoveLocalY(box, 1, 0.2f).SetLoops(-1).SetBackground(false);
    EXPECT_TRUE(world.Busy());
    Tween::Kill(box);
    EXPECT_FALSE(world.Busy());
}

TEST_F(TweenTest, AnInactiveTargetKeepsTweening) {
    // Switching the object off does not pause its tweens, unlike destroying it.
    box->SetActive(false);
    Tween::MoveLocalX(box, 2, 0.2f);
    Frames(2);
    EXPECT_EQ(box->transform().localPosition().x, 2);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
    GameObject* doomed = world.CreateObject("doomed");
    auto* paint = doomed->AddComponent<Swatch>();
    int calls = 0;
    Tween::MoveLocalX(doomed, 5, 0.5f).OnComplete([&] { ++calls; });
    Tween::Fade(paint, 0, 0.5f).OnComplete([&] { ++calls; });
    // This setter also raises the count in ordinary frames, which is why the count is cleared
    // after steps where the object was still alive.
    Tween::Value(doomed, 0, 1, 0.5f, [&](float) { ++calls; });
    Tween handle = Tween::ShakePosition(doomed, 0.5f, 1);
    Frames(1);
    calls = 0;
    Destroy(doomed);
    Frames(1);  // the destroy happens at the end of this frame, after the tweens moved once more
    calls = 0;
    Frames(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(handle.IsActive());
    handle.Kill(true);
    // Dead tweens must leave the system's list, not just be skipped, or the list would keep
    // growing.
    EXPECT_EQ(world.FindSystem<TweenSystem>()->activeCount(), 0);
}

TEST_F(TweenTest, ATweenOnARemovedGraphicIsDropped) {
    auto* second = box->AddComponent<Swatch>();
    bool done = false;
    Tween::Color(second, {0, 0, 0, 0}, 0.3f).OnComplete([&] { done = true; });
    Frames(1);
    // The object stays alive and only the component goes, so a tween has to follow the life of the
    // graphic it writes to.
    box->RemoveComponent(second);
    Frames(5);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Tween::IsTweening(box));
}

TEST_F(TweenTest, ACallbackMayDestroyTheTargetsOfTweensStillToRun) {
    GameObject* victim = world.CreateObject("victim");
    bool victimDone = false;
    // Both tweens end in the same frame and this one was created first. Its callback removes the
    // victim while the system is still going through its tweens, so the next one must notice that
    // its target is gone.
    Tween::Value(nullptr, 0, 1, 0.1f, [](float) {}).OnComplete([&] { DestroyImmediate(victim); });
    Tween::MoveLocalX(victim, 3, 0.1f).OnComplete([&] { victimDone = true; });
    Frames(3);
    EXPECT_FALSE(victimDone);
}

TEST(TweenHandles, OutliveTheirWorldHarmlessly) {
    Log::SetEcho(false);
    // The handle is declared outside the block so that it is still there after the world and its
    // tweens are destroyed.
    Tween kept;
    {
        World world;
        GameObject* box = world.CreateObject("box");
        kept = Tween::Scale(box, 2.0f, 1.0f);
        EXPECT_TRUE(kept.IsActive());
    }
    EXPECT_FALSE(kept.IsActive());
    kept.SetEase(Ease::Linear).Kill(true);

    // This object was not created by a world, so there is nothing to advance a tween on it. The
    // call logs an error and returns an inactive handle.
    GameObject loose("template");
    std::vector<std::string> errors;
    const int token = Log::Subscribe([&](const LogMessage& m) { errors.push_back(m.text); });
    EXPECT_FALSE(Tween::Move(&loose, {1, 1, 1}, 1).IsActive());
    // The cast selects the overload for graphics, since a bare nullptr would fit more than one
    // kind of target.
    EXPECT_FALSE(Tween::Fade(static_cast<Graphic*>(nullptr), 0, 1).IsActive());
    Log::Unsubscribe(token);
    // Stops the test here if a message is missing, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("outside the scene"), std::string::npos);
    Log::SetEcho(true);
}

struct ShakeCase {
    const char* name;
    bool scale;
    bool fadeOut;
    bool snapping;
};

// One second of shaking at 60 frames a second: ten shakes, so frame 6k sits on the k-th swing.
TEST_F(TweenTest, ShakesSwingBackWithinStrengthAndReturnExactlyToTheStart) {
    // The flags are scale, fadeOut and snapping. Each case plays one full second, and the checks
    // inside the loop depend on them.
    const std::vector<ShakeCase> cases = {
        {"position", false, true, false},
        {"position without fade", false, false, false},
        {"scale", true, true, false},
        {"snapped position", false, true, true},
    };
    const float strength = 3;
    for (const ShakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Snapping rounds the resulting position to whole numbers, so that case starts on whole
        // numbers to be able to return to its start exactly.
        const Vector3 start = c.snapping ? Vector3{4, -2, 1} : Vector3{0.3f, -1.7f, 2.0f};
        box->transform().SetLocalPosition(start);
        box->transform().SetLocalScale(start);
        auto read = [&] { return c.scale ? box->transform().localScale() : box->transform().localPosition(); };
        Tween shake = c.scale ? Tween::ShakeScale(box, 1.0f, strength, 10, 90, c.snapping, c.fadeOut)
                              : Tween::ShakePosition(box, 1.0f, strength, 10, 90, c.snapping, c.fadeOut);
        std::vector<Vector3> swings;
        float largestEarly = 0;
        float largestLate = 0;
        for (int frame = 1; frame <= 60; ++frame) {
            world.Step(1.0 / 60);
            const Vector3 offset = read() - start;
            // Rounding moves an axis by at most 0.5, and over x and y together by at most about
            // 0.707, so 0.75 covers the snapped case. The z axis takes no part in the shake.
            EXPECT_LE(offset.Magnitude(), strength + (c.snapping ? 0.75f : 1e-4f));
            EXPECT_EQ(offset.z, 0);
            if (c.snapping) {
                EXPECT_EQ(read().x, std::round(read().x)) << "frame " << frame;
            }
            // Compares the first and last quarter of a second. A fading shake must start above 1.8
            // and end below 1.5, and one without fade must still exceed 1.8 late on.
            if (frame <= 15) largestEarly = std::max(largestEarly, offset.Magnitude());
            if (frame > 45) largestLate = std::max(largestLate, offset.Magnitude());
            // Collects the nine swings at frames 6 to 54. Frame 60 is back at the start, and its
            // zero length could not be divided by below.
            if (frame % 6 == 0 && frame < 60) swings.push_back(offset);
        }
        EXPECT_FALSE(shake.IsActive());
        EXPECT_EQ(read(), start);
        EXPECT_GT(largestEarly, strength * 0.6f);
        if (c.fadeOut) {
            EXPECT_LT(largestLate, strength * 0.5f);
        } else {
            EXPECT_GT(largestLate, strength * 0.6f);
        }
        // With randomness 90 each swing turns at least a right angle away from the one before.
        for (std::size_t k = 1; k < swings.size() && !c.snapping; ++k) {
            // A right angle or more means a cosine of at most 0. The limit of 0.05 leaves about
            // three degrees of slack, and snapped swings are not compared because rounding changes
            // their direction.
            const float cosine =
                Vector3::Dot(swings[k - 1], swings[k]) / (swings[k - 1].Magnitude() * swings[k].Magnitude());
            EXPECT_LT(cosine, 0.05f) << "swing " << k;
        }
    }
}

TEST_F(TweenTest, WithoutRandomnessEverySwingPointsStraightBack) {
    box->transform().SetLocalPosition({0, 0, 0});
    // The arguments are 1 s, strength 2, ten shakes, randomness 0, no snapping and no fade. Each
    // swing therefore turns by exactly half a circle and keeps its length of 2.
    Tween::ShakePosition(box, 1.0f, 2, 10, 0, false, false);
    std::vector<Vector3> swings;
    for (int frame = 1; frame < 60; ++frame) {
        world.Step(1.0 / 60);
        if (frame % 6 == 0) swings.push_back(box->transform().localPosition());
    }
    for (std::size_t k = 1; k < swings.size(); ++k) {
        EXPECT_NEAR(swings[k].x, -swings[k - 1].x, 1e-3) << "swing " << k;
        EXPECT_NEAR(swings[k].y, -swings[k - 1].y, 1e-3) << "swing " << k;
        EXPECT_NEAR(swings[k].Magnitude(), 2, 1e-3);
    }
}

TEST_F(TweenTest, TheSameSeedShakesTheSameWay) {
    auto run = [&] {
        // Seeding inside the function makes both runs draw the same numbers, whichever of the two
        // is evaluated first.
        Random::Seed(99);
        box->transform().SetLocalPosition({0, 0, 0});
        Tween::ShakePosition(box, 0.5f, 2);
        std::vector<float> xs;
        // Thirty frames play the whole 0.5 s, so no shake is left running into the next call.
        for (int i = 0; i < 30; ++i) {
            world.Step(1.0 / 60);
            xs.push_back(box->transform().localPosition().x);
        }
        return xs;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(TweenTest, AFadeOnACanvasGroupEndsExactly) {
    auto* group = box->AddComponent<CanvasGroup>();
    group->alpha = 0.9f;
    // Uses the overload that writes a group's alpha instead of a graphic's colour, with the same
    // exact end.
    Tween::Fade(group, 0.25f, 0.2f);
    Frames(2);
    EXPECT_EQ(group->alpha, 0.25f);
}

}  // namespace
}  // namespace engine
