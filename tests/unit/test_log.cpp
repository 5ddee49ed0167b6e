#include "platform/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

TEST(Log, SubscribersSeeEveryLineUntilTheyLeave) {
    Log::SetEcho(false);
    std::vector<LogMessage> seen;
    const int token = Log::Subscribe([&](const LogMessage& message) { seen.push_back(message); });
    Log::Info("one");
    Log::Error("two");
    Log::Unsubscribe(token);
    Log::Warning("three");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::Info);
    EXPECT_EQ(seen[1].text, "two");
    EXPECT_EQ(seen[1].level, LogLevel::Error);
}

}  // namespace
}  // namespace engine
