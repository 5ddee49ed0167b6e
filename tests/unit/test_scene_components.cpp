/*
 * Runs scene components in a small world that moves only when a test steps it, and checks how they
 * join and leave the message bus, are pooled, run timed sequences and play animations. Each test
 * gets a fresh world from its fixture, but the bus facade and the mediator counter are shared by
 * the whole process, so numbers are compared with a value read during the test. Frames last 0.125
 * s, which turns each duration into a whole number of frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/bus/facade.h"
#include "framework/bus/view.h"
#include "framework/scene/animation_play_ignore_time_scale.h"
#include "framework/scene/component_ex.h"
#include "framework/scene/object_pool.h"
#include "framework/scene/scene_object_pool.h"
#include "framework/scene/singleton.h"
#include "platform/effects.h"
#include "platform/object.h"
#include "platform/time.h"
#include "platform/world.h"
#include "test_support.h"

namespace nuvel {
namespace {

// A power of two, so game-time waits land exactly on frames.
constexpr double kStep = 0.125;

// Records what the bus and the pool do to it: heard collects notification names, calls the pool
// hooks in order. Both overridden pool hooks run the ComponentEx version first, so an entry in
// calls means the base part has already been done.
class Listener : public BehaviourEx<Listener> {
public:
    static constexpr const char* kTypeName = "Listener";
    std::vector<std::string> interests{"scene.award"};
    std::vector<std::string> heard;
    std::vector<std::string> calls;

    std::vector<std::string> ListNotificationInterests() override { return interests; }
    void HandleNotification(const bus::INotification& notification) override { heard.push_back(notification.Name()); }
    void OnPoolableAllocated(bool isReuse) override {
        ComponentEx::OnPoolableAllocated(isReuse);
        calls.push_back(isReuse ? "allocated reused" : "allocated new");
    }
    void OnPoolableReleased() override {
        ComponentEx::OnPoolableReleased();
        calls.push_back("released");
    }
};

class SceneTest : public ::testing::Test {
protected:
    // Advances n frames of 0.125 s, so 4 frames make half a second. Anything put off to the end of
    // a frame needs at least one of these before it can be checked.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }
    // The component belongs to its object. After that object is destroyed the pointer must not be
    // used, so tests copy the mediator name or id beforehand.
    Listener* MakeListener(const std::string& name = "listener") {
        return world.CreateObject(name)->AddComponent<Listener>();
    }
    static bus::Facade& facade() { return bus::Facade::getInstance(); }

    engine::World world;
};

// --- mediator numbering ---

TEST_F(SceneTest, MediatorsAreNumberedInCreationOrderAndNumbersAreNeverReused) {
    // The counter is static and keeps rising across tests. If it stands at 7, the four listeners
    // get 8 to 11, and after 11 is destroyed the next one gets 12.
    const int before = ComponentEx::g_MediatorCount;
    std::vector<Listener*> made;
    for (int i = 0; i < 4; ++i) made.push_back(MakeListener());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(made[i]->mediatorName(), std::to_string(before + 1 + i));
        EXPECT_EQ(made[i]->m_ID, before + 1 + i);
        EXPECT_TRUE(facade().HasMediator(made[i]->mediatorName()));
    }
    // Copied now, because the component that holds the name is gone after the next line.
    const std::string gone = made[3]->mediatorName();
    engine::DestroyImmediate(&made[3]->gameObject());
    EXPECT_FALSE(facade().HasMediator(gone));
    Listener* after = MakeListener();
    EXPECT_EQ(after->m_ID, before + 5) << "the next number, not the freed one";
}

// Being inactive doesn't take a component off the bus: it hears scene.award once while active and
// once while inactive, and scene.other not at all because it isn't among its interests. Only
// destruction removes it.
TEST_F(SceneTest, AComponentHearsItsInterestsFromCreationToDestructionEvenWhenInactive) {
    Listener* listener = MakeListener();
    const std::string name = listener->mediatorName();
    facade().SendNotification("scene.award");
    listener->gameObject().SetActive(false);
    facade().SendNotification("scene.award");
    facade().SendNotification("scene.other");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"scene.award", "scene.award"}));
    EXPECT_EQ(facade().RetrieveMediator(name)->ViewComponent(), static_cast<void*>(listener));

    // Destroy takes effect once the frame has run, hence the single step before the bus is
    // checked. DestroyImmediate would need none.
    engine::Destroy(&listener->gameObject());
    Frames(1);
    EXPECT_FALSE(facade().HasMediator(name));
    const auto observed = facade().view().ObservedNames();
    EXPECT_EQ(std::count(observed.begin(), observed.end(), "scene.award"), 0) << "its observer left with it";
    facade().SendNotification("scene.award");  // reaches nobody, and nothing dangles
}

// The original has no mediator, so a notification reaches just the copy. The copy's m_ID equals
// the counter, which shows that it drew a new number of its own on entering the world.
TEST_F(SceneTest, ATemplateCopyGetsItsOwnMediatorWhenItEntersTheWorld) {
    engine::GameObject templ("template");
    Listener* original = templ.AddComponent<Listener>();
    EXPECT_EQ(original->mediator(), nullptr) << "a template outside the world joins no bus";
    engine::GameObject* copy = engine::Instantiate(templ);
    Listener* listener = copy->GetComponent<Listener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->m_ID, ComponentEx::g_MediatorCount);
    EXPECT_EQ(std::string(listener->TypeName()), "Listener");
    facade().SendNotification("scene.award");
    EXPECT_EQ(listener->heard.size(), 1u);
    EXPECT_TRUE(original->heard.empty());
}

// Two numbers part ways on reuse. If the first allocation gets 5, m_ID stays 5 for good; the extra
// listener takes 6, and the reused component joins the bus again as "7". Code that looks up a
// pooled component must therefore use mediatorName and not m_ID.
TEST_F(SceneTest, APooledComponentGetsAFreshMediatorOnReuseAndKeepsItsFirstNumber) {
    SceneObjectPool<Listener> pool([this] {
        engine::GameObject* object = world.CreateObject("pooled");
        object->AddComponent<Listener>();
        return object;
    });
    Listener* first = pool.Allocate();
    ASSERT_NE(first, nullptr);
    const int id = first->m_ID;
    const std::string firstName = first->mediatorName();
    EXPECT_EQ(firstName, std::to_string(id));
    EXPECT_EQ(first->allocateState(), AllocateState::InUse);

    // Idle means deaf: the award sent after this release isn't heard, and nothing is delivered
    // later on reuse either, as the count of one further down shows.
    pool.Release(first);
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_EQ(first->mediatorName(), "") << "an idle component is off the bus";
    EXPECT_FALSE(facade().HasMediator(firstName));
    facade().SendNotification("scene.award");
    EXPECT_TRUE(first->heard.empty());

    MakeListener();  // someone else takes the next number meanwhile
    Listener* again = pool.Allocate();
    EXPECT_EQ(again, first) << "the idle object is reused";
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(again->m_ID, id);
    // Checked twice on purpose: the name is the newest number given out, and exactly two were
    // given out since the first allocation.
    EXPECT_EQ(again->mediatorName(), std::to_string(ComponentEx::g_MediatorCount));
    EXPECT_EQ(again->mediatorName(), std::to_string(id + 2));
    facade().SendNotification("scene.award");
    EXPECT_EQ(again->heard.size(), 1u);
    EXPECT_EQ(again->calls, (std::vector<std::string>{"allocated new", "released", "allocated reused"}));
}

// The pool holds two idle objects, so the third release finds it full. Ids are noted while the
// objects are in use, because a destroyed object can only be asked about through the world.
TEST_F(SceneTest, ReleasingSceneObjectsIntoAFullPoolDestroysThemAtOnce) {
    SceneObjectPool<Listener> pool(
        [this] {
            engine::GameObject* object = world.CreateObject("pooled");
            object->AddComponent<Listener>();
            return object;
        },
        2);
    std::vector<Listener*> taken;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(pool.Allocate());
        ids.push_back(taken.back()->gameObject().id());
    }
    for (Listener* listener : taken) pool.Release(listener);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_TRUE(world.IsAlive(ids[0]));
    EXPECT_TRUE(world.IsAlive(ids[1]));
    EXPECT_FALSE(world.IsAlive(ids[2])) << "destroyed at once, not at the end of the frame";

    // An idle object destroyed by someone else is skipped, not handed out.
    engine::DestroyImmediate(world.FindById(ids[1]));
    // The pool still holds an entry for the destroyed object, and Allocate has to pass over it to
    // reach the live one.
    Listener* next = pool.Allocate();
    EXPECT_EQ(next->gameObject().id(), ids[0]);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    // The default capacity. The factory may return null here because nothing is allocated.
    EXPECT_EQ(SceneObjectPool<Listener>([] { return nullptr; }).Capacity(), 16);
}

// --- plain object pools ---

class Item : public Poolable {
public:
    // The counter belongs to the test and must outlive every item, including those still idle in
    // the pool; that is why the test declares it before the pool.
    explicit Item(int* alive) : alive_(alive) { ++*alive_; }
    ~Item() override { --*alive_; }
    void OnPoolableAllocated() override { ++allocated; }
    void OnPoolableReleased() override { ++released; }
    int allocated = 0;
    int released = 0;

private:
    int* alive_;
};

// Follows 20 items through a pool of 16. Taking them all at first forces 20 creations; releasing
// them in order keeps the first 16 and drops four, which alive shows through the destructor.
TEST(ObjectPools, KeepAtMostCapacityIdleItemsAndHandThemOutLastInFirstOut) {
    int alive = 0;
    int made = 0;
    ObjectPool<Item> pool([&] {
        ++made;
        return std::make_unique<Item>(&alive);
    });
    EXPECT_EQ(pool.Capacity(), 16);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 20; ++i) items.push_back(pool.Allocate());
    // A plain pointer, since the vector's own pointers are empty once they are moved into the
    // pool. It stays valid because this item is among those kept.
    const Item* lastKept = items[15].get();  // released in order, so the sixteenth fills the pool
    for (auto& item : items) {
        EXPECT_EQ(item->allocateState(), AllocateState::InUse);
        EXPECT_EQ(item->allocated, 1);
    }
    for (auto& item : items) pool.Release(std::move(item));
    EXPECT_EQ(pool.Count(), 16);
    EXPECT_EQ(alive, 16) << "the four released into a full pool are dropped";

    std::unique_ptr<Item> reused = pool.Allocate();
    EXPECT_EQ(reused.get(), lastKept) << "last in, first out";
    // Two allocations and one release: the hooks run on each trip through the pool, not just at
    // creation, and made stays at 20 because no new item was needed.
    EXPECT_EQ(reused->allocated, 2);
    EXPECT_EQ(reused->released, 1);
    EXPECT_EQ(made, 20);

    // Only an item still in use is kept.
    reused->SetAllocateState(AllocateState::Recycled);
    // The item is marked as recycled already, so this release drops it and the count stays at 15
    // instead of going back to 16. The state check keeps an item from being taken in twice.
    pool.Release(std::move(reused));
    EXPECT_EQ(pool.Count(), 15);
    // Lowering the capacity doesn't trim the 15 idle items. Allocate takes one, leaving 14, and
    // the release finds 14 against a limit of 2 and drops it. Clear is what empties the pool.
    pool.SetCapacity(2);
    pool.Release(pool.Allocate());
    EXPECT_EQ(pool.Count(), 14) << "a full pool drops";
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(alive, 0);
}

// The factory runs on whichever thread allocates, so its counter is atomic.
TEST(ObjectPools, AllocateAndReleaseFromSeveralThreads) {
    std::atomic<int> made{0};
    ObjectPool<Poolable> pool([&] {
        ++made;
        return std::make_unique<Poolable>();
    }, 8);
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 500; ++i) pool.Release(pool.Allocate());
        });
    // All threads are joined before the counts are read and before the pool goes out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_GE(pool.Count(), 1);
    // Allows each thread to put in one item beyond the capacity, 8 + 4 = 12 at most, so the
    // capacity is a target under concurrent release and not an exact limit.
    EXPECT_LE(pool.Count(), 8 + kThreads);
    EXPECT_LT(made.load(), kThreads * 500) << "released items are reused";
}

// --- the scheduler ---

TEST_F(SceneTest, StartSchedulerCallsOncePerFrameOrOncePerDurationAfterTheDelay) {
    // With 0.125 s frames a duration of 0.5 is 4 frames and a delay of 0.25 is 2. Both together
    // call at frames 2, 6 and 10. The last call is followed by its own wait, so the sequence ends
    // at 14 and not at 10; with duration 0 each wait is one frame.
    struct Case {
        float duration;
        float delay;
        std::vector<std::uint64_t> callFrames;  // frames after the start frame
        std::uint64_t endFrame;                 // the sequence has ended after this frame
    };
    const std::vector<Case> cases = {
        {0, 0, {0, 1, 2}, 3},
        {0.5f, 0, {0, 4, 8}, 12},
        {0.5f, 0.25f, {2, 6, 10}, 14},
        {0, 0.25f, {2, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        Listener* listener = MakeListener();
        const std::uint64_t startFrame = engine::Time::frameCount();
        std::vector<int> values;
        std::vector<std::uint64_t> frames;
        // The callback gets the count from 1 to 3. Without a delay the first call comes inside
        // StartScheduler itself, which is recorded as frame 0.
        const engine::SequenceHandle handle = listener->StartScheduler(3, [&](int i) {
            values.push_back(i);
            frames.push_back(engine::Time::frameCount() - startFrame);
        }, c.duration, c.delay);
        // The sequence must still run after each earlier frame and be over after exactly one more,
        // which pins the end frame from both sides.
        for (std::uint64_t f = 1; f < c.endFrame; ++f) {
            Frames(1);
            EXPECT_TRUE(world.sequences().IsRunning(handle)) << "duration " << c.duration << " frame " << f;
        }
        Frames(1);
        EXPECT_FALSE(world.sequences().IsRunning(handle)) << "duration " << c.duration << " delay " << c.delay;
        EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(frames, c.callFrames) << "duration " << c.duration << " delay " << c.delay;
    }
}

// A count of 0 makes no call and leaves nothing running. The second schedule would call at frames
// 0, 2, 4, 6 and 8, so ten frames are enough to show that the four later calls are lost when the
// object goes inactive.
TEST_F(SceneTest, StartSchedulerWithNothingToCountAndOnAnObjectThatGoesInactive) {
    Listener* listener = MakeListener();
    int calls = 0;
    const engine::SequenceHandle none = listener->StartScheduler(0, [&](int) { ++calls; });
    EXPECT_FALSE(world.sequences().IsRunning(none));
    listener->StartScheduler(5, [&](int) { ++calls; }, 0.25f);
    EXPECT_EQ(calls, 1);
    listener->gameObject().SetActive(false);
    Frames(10);
    EXPECT_EQ(calls, 1) << "the sequence belongs to the component and stops with its object";
}

// --- singletons ---

class Service : public Singleton<Service> {
    // The constructor is private, so the base needs friendship to create the instance and nobody
    // else can make a second one.
    friend class Singleton<Service>;

public:
    static inline int constructed = 0;
    static inline int initialized = 0;
    std::string SingletonName() const override { return "TestService"; }
    // Instance() is called from inside the set-up, so the object has to be stored before this hook
    // runs; otherwise the call would start another creation.
    void OnSingletonInit() override {
        ++initialized;
        // Reaching the instance again from its own set-up finds it.
        EXPECT_EQ(&Instance(), this);
    }
    std::vector<std::string> ListNotificationInterests() override { return {"service.ping"}; }
    void HandleNotification(const bus::INotification&) override { ++pings; }
    int pings = 0;

private:
    Service() { ++constructed; }
};

// Both accessors lead to the same object, which is also the mediator the bus knows as
// "TestService". It lives on after the test, so pings is compared with the value read just before
// sending.
TEST(Singletons, AreMadeOnceRegisteredUnderTheirNameAndInitializedOnce) {
    Service& first = Service::Instance();
    Service& second = Service::getInstance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Service::constructed, 1);
    EXPECT_EQ(Service::initialized, 1);
    EXPECT_EQ(first.MediatorName(), "TestService");
    EXPECT_EQ(bus::Facade::getInstance().RetrieveMediator("TestService"), &first);
    const int before = first.pings;
    bus::Facade::getInstance().SendNotification("service.ping");
    EXPECT_EQ(first.pings, before + 1);
}

// --- animation on real time ---

class Player : public engine::Behaviour<Player> {
public:
    static constexpr const char* kTypeName = "Player";
};

// The clip scales from 0 to 1 over 0.5 s, or 4 frames, so the scale read back is the fraction of
// the clip played. The player that runs the sequence sits on its own object, apart from the
// animation, so either can go without the other.
class IgnoreTimeScaleTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        engine::GameObject* object = world.CreateObject("popup");
        animation = object->AddComponent<engine::Animation>();
        // Playback starts only when a test asks for it.
        animation->playAutomatically = false;
        engine::AnimationClip clip;
        clip.name = "pop";
        clip.length = 0.5f;
        clip.scale = {{0, {0, 0, 0}}, {0.5f, {1, 1, 1}}};
        animation->AddClip(clip);
        player = world.CreateObject("player")->AddComponent<Player>();
    }
    float Scale() const { return animation->transform().localScale().x; }

    engine::Animation* animation = nullptr;
    Player* player = nullptr;
    engine::test_support::LogCapture logs;
};

// A time scale of 0 stops game time, while Frames still moves real time by 0.125 s a step. The
// callback frame is counted from the start, and the last four frames go past it to show that it is
// called just once.
TEST_F(IgnoreTimeScaleTest, PlaysOnRealTimeWhileTheGameIsPausedAndCompletesAfterTheClip) {
    engine::Time::SetTimeScale(0);
    int completed = 0;
    std::uint64_t completedFrame = 0;
    const std::uint64_t start = engine::Time::frameCount();
    player->StartSequence(AnimationPlayIgnoreTimeScale::Play(animation, "pop", true, [&] {
        ++completed;
        completedFrame = engine::Time::frameCount() - start;
    }));
    EXPECT_FLOAT_EQ(Scale(), 0);
    Frames(2);
    EXPECT_FLOAT_EQ(Scale(), 0.5f) << "0.25 s of real time into a 0.5 s clip";
    Frames(2);
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_EQ(completed, 0);
    Frames(4);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedFrame, 6u) << "the clip ends at frame 4; the callback waits a frame after the last pose";
    EXPECT_TRUE(logs.warnings.empty());
}

// With false as third argument the clip runs on game time: frozen at scale 0, then finished within
// the 1.25 s of the last ten frames. The callback isn't called even then, so callers mustn't wait
// for it in this mode.
TEST_F(IgnoreTimeScaleTest, FollowingTheTimeScaleItStandsStillAndNeverCompletes) {
    engine::Time::SetTimeScale(0);
    int completed = 0;
    player->StartSequence(AnimationPlayIgnoreTimeScale::Play(animation, "pop", false, [&] { ++completed; }));
    Frames(10);
    EXPECT_FLOAT_EQ(Scale(), 0);
    EXPECT_EQ(completed, 0);
    ASSERT_EQ(logs.warnings.size(), 1u);
    engine::Time::SetTimeScale(1);
    Frames(10);
    EXPECT_FLOAT_EQ(Scale(), 1) << "the engine's own playback, on game time";
    EXPECT_EQ(completed, 0);
}

TEST_F(IgnoreTimeScaleTest, WrapModesDecideWhatHappensAtTheEnd) {
    struct Case {
        WrapMode mode;
        float scaleAfterFiveFrames;  // 0.625 s into a 0.5 s clip
        bool completes;
        bool warns;
    };
    const std::vector<Case> cases = {
        {WrapMode::Once, 1, true, false},        {WrapMode::Clamp, 1, true, false},
        {WrapMode::Default, 1, true, true},      {WrapMode::Loop, 0.25f, false, false},
        {WrapMode::PingPong, 0.75f, false, false}, {WrapMode::ClampForever, 1, false, false},
    };
    for (const Case& c : cases) {
        // The cases share one animation and one log, so both are reset to keep a case from passing
        // on what the previous one left.
        logs.Clear();
        animation->transform().SetLocalScale({0, 0, 0});
        int completed = 0;
        const engine::SequenceHandle handle = player->StartSequence(
            AnimationPlayIgnoreTimeScale::Play(animation, "pop", true, [&] { ++completed; }, c.mode));
        Frames(5);
        EXPECT_FLOAT_EQ(Scale(), c.scaleAfterFiveFrames) << static_cast<int>(c.mode);
        Frames(20);
        EXPECT_EQ(completed == 1, c.completes) << static_cast<int>(c.mode);
        EXPECT_EQ(!logs.warnings.empty(), c.warns) << static_cast<int>(c.mode);
        if (c.warns) {
            EXPECT_EQ(logs.warnings.front(), AnimationPlayIgnoreTimeScale::kDefaultModeWarning);
        }
        // Loop, PingPong and ClampForever don't end by themselves. A sequence left running would
        // keep writing the scale during the next case and hold a reference to this round's
        // counter.
        player->StopSequence(handle);
    }
}

// A missing clip still calls back, inside StartSequence and with a warning, so a caller waiting
// for the end isn't left hanging. An animation destroyed midway is different: the sequence ends
// without the callback, and completed stays at 1.
TEST_F(IgnoreTimeScaleTest, AnUnknownClipCompletesAtOnceAndAVanishedAnimationEndsQuietly) {
    int completed = 0;
    player->StartSequence(AnimationPlayIgnoreTimeScale::Play(animation, "missing", true, [&] { ++completed; }));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(logs.warnings.size(), 1u);

    const engine::SequenceHandle handle =
        player->StartSequence(AnimationPlayIgnoreTimeScale::Play(animation, "pop", true, [&] { ++completed; }));
    // Only the animation's object goes; the player stays, so the sequence has to notice the loss
    // itself. The animation pointer is dead from here on, and Scale() must not be called.
    engine::DestroyImmediate(&animation->gameObject());
    Frames(10);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(world.sequences().IsRunning(handle));
}

}  // namespace
}  // namespace nuvel
