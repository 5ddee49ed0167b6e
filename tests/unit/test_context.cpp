#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/world.h"

namespace engine {
namespace {

// Remembers the frame time it saw in each Update.
class Watch : public Behaviour<Watch> {
public:
    static constexpr const char* kTypeName = "Watch";
    std::vector<double> seen;
    void Update() override { seen.push_back(Time::timeExact()); }
};

std::vector<std::uint32_t> Draws(int n) {
    std::vector<std::uint32_t> draws;
    for (int i = 0; i < n; ++i) draws.push_back(Random::Next());
    return draws;
}

TEST(Context, TwoWorldsKeepTheirOwnEngineState) {
    auto first = std::make_unique<World>();
    Random::Seed(11);
    Clock::Override(Clock::Make(2025, 3, 9, 10, 0, 0));
    Screen::SetSize(300, 500);
    EventLog::Push({{"sound", "first"}});
    Input::PointerDown({10, 20});
    GameObject* eye = first->CreateObject("Eye");
    eye->SetTag("MainCamera");
    Camera* firstCamera = eye->AddComponent<Camera>();
    Watch* firstWatch = first->CreateObject("watch")->AddComponent<Watch>();

    // A new world starts from nothing, whatever the first one holds.
    auto second = std::make_unique<World>();
    EXPECT_EQ(Time::frameCount(), 0u);
    EXPECT_FALSE(Clock::IsOverridden());
    EXPECT_EQ(Screen::width(), 640);
    EXPECT_TRUE(EventLog::TakeAll().empty());
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Camera::main(), nullptr);
    Random::Seed(11);
    Watch* secondWatch = second->CreateObject("watch")->AddComponent<Watch>();

    // Stepped in turns, each world's components see its own time, wherever the current one is.
    for (int i = 0; i < 3; ++i) second->Step(0.5);
    first->Step(0.25);
    EXPECT_EQ(secondWatch->seen, (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_EQ(firstWatch->seen, (std::vector<double>{0.25}));

    // The same seed draws the same numbers in both, interleaved or not.
    const std::vector<std::uint32_t> secondDraws = Draws(4);
    {
        World::Scope scope(*first);
        EXPECT_EQ(Draws(4), secondDraws);
        EXPECT_EQ(Time::frameCount(), 1u);
        EXPECT_TRUE(Clock::IsOverridden());
        EXPECT_EQ(Screen::width(), 300);
        EXPECT_TRUE(Input::GetMouseButton(0));
        EXPECT_EQ(Camera::main(), firstCamera);
        const auto events = EventLog::TakeAll();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["sound"], "first");
    }
    // The scope gave the current world back.
    EXPECT_EQ(World::Current(), second.get());
    EXPECT_EQ(Time::frameCount(), 3u);
}

TEST(Context, TheNewestLiveWorldIsCurrentWhateverOrderWorldsDieIn) {
    auto older = std::make_unique<World>();
    Screen::SetSize(100, 100);
    auto newer = std::make_unique<World>();
    Screen::SetSize(200, 200);
    {
        World::Scope scope(*older);
        // The world that was current when the scope began dies inside it.
        newer.reset();
        EXPECT_EQ(Screen::width(), 100);
    }
    EXPECT_EQ(World::Current(), older.get());
    EXPECT_EQ(Screen::width(), 100);
    auto another = std::make_unique<World>();
    older.reset();
    EXPECT_EQ(World::Current(), another.get());
    EXPECT_EQ(Screen::width(), 640);
    another.reset();
    EXPECT_EQ(World::Current(), nullptr);
}

}  // namespace
}  // namespace engine
