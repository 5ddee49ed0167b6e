/*
 * Tests a process-wide task queue: threads post callables, and Drain runs them on the calling
 * thread and returns how many it took. The cases cover order, posts from inside a task and from
 * several threads, a task that throws, and clearing. The queue is static state, so the fixture
 * empties it around each test.
 */
#include "platform/main_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        MainQueue::Clear();
    }
    // Leftover tasks may hold references to a finished test's locals, so they are dropped, not
    // run.
    void TearDown() override { MainQueue::Clear(); }
};

TEST_F(MainQueueTest, DrainRunsWhatWasQueuedInOrderAndOnlyThat) {
    std::vector<std::string> ran;
    MainQueue::Post([&] { ran.push_back("first"); });
    MainQueue::Post([&] {
        ran.push_back("second");
        // Stays for the next Drain, so a task that reposts itself cannot keep one Drain going
        // forever.
        MainQueue::Post([&] { ran.push_back("posted while draining"); });
    });
    MainQueue::Post({});  // an empty task is not queued
    EXPECT_EQ(MainQueue::Pending(), 2u);

    EXPECT_EQ(MainQueue::Drain(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(MainQueue::Pending(), 1u);

    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(ran.back(), "posted while draining");
    EXPECT_EQ(MainQueue::Drain(), 0u);
}

TEST_F(MainQueueTest, PostsFromManyThreadsAllArriveInEachThreadsOrder) {
    constexpr int kThreads = 8;
    constexpr int kPostsPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            // Tasks copy t and i because they run after the posting loops end. They all run in
            // this thread's Drain, so seen needs no lock.
            for (int i = 0; i < kPostsPerThread; ++i) MainQueue::Post([t, i, &seen] { seen[t].push_back(i); });
        });
    }
    for (std::thread& thread : threads) thread.join();

    // 8 * 500 = 4000; joining first makes the count exact.
    EXPECT_EQ(MainQueue::Drain(), static_cast<std::size_t>(kThreads * kPostsPerThread));
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPostsPerThread));
        // Checks order within one thread's posts only; how threads interleave is left open.
        for (int i = 0; i < kPostsPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(MainQueueTest, AThrowingTaskIsLoggedAndTheRestStillRun) {
    std::vector<std::string> errors;
    const int token = Log::Subscribe([&](const LogMessage& message) {
        if (message.level == LogLevel::Error) errors.push_back(message.text);
    });
    bool laterRan = false;
    MainQueue::Post([] { throw std::runtime_error("broken callback"); });
    MainQueue::Post([&] { laterRan = true; });

    MainQueue::Drain();
    Log::Unsubscribe(token);

    EXPECT_TRUE(laterRan);
    ASSERT_EQ(errors.size(), 1u);
    // Searches for the exception's text, since the logged line may hold more around it.
    EXPECT_NE(errors[0].find("broken callback"), std::string::npos);
}

TEST_F(MainQueueTest, ClearDropsTasksWithoutRunningThem) {
    bool ran = false;
    MainQueue::Post([&] { ran = true; });
    MainQueue::Clear();
    EXPECT_EQ(MainQueue::Pending(), 0u);
    EXPECT_EQ(MainQueue::Drain(), 0u);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace engine
