#include "platform/event_log.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kCapacity = EventLog::kCapacity;

void PushNumbered(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) EventLog::Push({{"vibrate", i}});
}

struct BoundCase {
    std::size_t pushed;
    std::size_t dropped;  // the oldest ones, numbered 0 .. dropped - 1
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.pushed << " pushed, " << c.dropped << " dropped"; }

class EventLogBound : public ::testing::TestWithParam<BoundCase> {
protected:
    void SetUp() override { EventLog::Clear(); }
    void TearDown() override { EventLog::Clear(); }
};

// The take holds the newest events in order, after a count of the ones that were not kept.
TEST_P(EventLogBound, KeepsTheNewestAndCountsTheRest) {
    const BoundCase c = GetParam();
    PushNumbered(c.pushed);
    const std::vector<nlohmann::json> taken = EventLog::TakeAll();

    std::vector<nlohmann::json> expected;
    if (c.dropped > 0) expected.push_back({{"dropped", c.dropped}});
    for (std::size_t i = c.dropped; i < c.pushed; ++i) expected.push_back({{"vibrate", i}});
    EXPECT_EQ(taken, expected);
    // The count goes with the take that reported it.
    EXPECT_TRUE(EventLog::TakeAll().empty());
}

INSTANTIATE_TEST_SUITE_P(Pushes, EventLogBound,
                         ::testing::Values(BoundCase{0, 0}, BoundCase{3, 0}, BoundCase{kCapacity, 0},
                                           BoundCase{kCapacity + 1, 1}, BoundCase{3 * kCapacity + 7, 2 * kCapacity + 7}),
                         [](const ::testing::TestParamInfo<BoundCase>& param) {
                             return "Pushed" + std::to_string(param.param.pushed);
                         });

TEST(EventLog, EventsAfterATakeAreCountedAfresh) {
    EventLog::Clear();
    PushNumbered(kCapacity + 5);
    EventLog::TakeAll();
    EventLog::Push({{"sound", "tick"}});
    EXPECT_EQ(EventLog::TakeAll(), (std::vector<nlohmann::json>{{{"sound", "tick"}}}));

    // Clearing forgets the count as well as the events.
    PushNumbered(kCapacity + 5);
    EventLog::Clear();
    EventLog::Push({{"sound", "tock"}});
    EXPECT_EQ(EventLog::TakeAll(), (std::vector<nlohmann::json>{{{"sound", "tock"}}}));
}

}  // namespace
}  // namespace engine
