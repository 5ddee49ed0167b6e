/*
 * Checks how coroutine sequences started on a component advance with the frames of a World. A
 * Runner writes a line into its log at each step, often with the frame number, and the tests step
 * the world by hand and compare the log. Starting a sequence runs it up to its first wait at once;
 * the world resumes it later. Stopping, deactivating or destroying must leave nothing behind that
 * could still resume.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"
#include "platform/world.h"

namespace engine {
namespace {

// With 60 steps to the second, 3 steps make 0.05 s and 6 make 0.1 s; the frame numbers expected
// below rest on this.
constexpr double kStep = 1.0 / 60;

class Runner : public Behaviour<Runner> {
public:
    static constexpr const char* kTypeName = "Runner";
    std::vector<std::string> log;
    bool flag = false;

    Sequence Timed() {
        log.push_back("start");
        co_await Wait(0.1f);
        log.push_back("after 0.1 at frame " + std::to_string(Time::frameCount()));
        co_await NextFrame{};
        log.push_back("next frame " + std::to_string(Time::frameCount()));
        co_await Until([this] { return flag; });
        log.push_back("until " + std::to_string(Time::frameCount()));
    }
    // The name is taken by value so that the coroutine keeps its own copy across the wait; a
    // reference could outlast its string.
    Sequence Inner(std::string name) {
        log.push_back(name + " in");
        co_await Wait(0.05f);
        log.push_back(name + " out");
    }
    Sequence Outer() {
        log.push_back("outer in");
        co_await Inner("a");
        co_await Inner("b");
        log.push_back("outer out");
    }
    Sequence Instant() {
        log.push_back("instant");
        co_return;
    }
    Sequence AwaitsInstant() {
        co_await Instant();
        log.push_back("went on at frame " + std::to_string(Time::frameCount()));
    }
    Sequence EndOfFrameStep() {
        co_await EndOfFrame{};
        log.push_back("end of frame " + std::to_string(Time::frameCount()));
    }
    Sequence Real() {
        co_await WaitRealtime(0.05f);
        log.push_back("real " + std::to_string(Time::frameCount()));
    }
    // Has no end of its own, so it runs until it is stopped or its owner goes away.
    Sequence Forever() {
        for (;;) {
            log.push_back("tick");
            co_await NextFrame{};
        }
    }
    Sequence Waiter(SequenceHandle other) {
        co_await WaitFor(other);
        log.push_back("other ended " + std::to_string(Time::frameCount()));
    }
};

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        object = world.CreateObject("runner");
        runner = object->AddComponent<Runner>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }
    World world;
    GameObject* object = nullptr;
    Runner* runner = nullptr;
};

TEST_F(SequenceTest, FirstStepRunsInsideStartAndWaitsResumeOnTheirFrames) {
    runner->StartSequence(runner->Timed());
    EXPECT_EQ(runner->log, (std::vector<std::string>{"start"}));
    Frames(6);  // 6 steps of 1/60 s make 0.1 s
    ASSERT_EQ(runner->log.size(), 2u);
    EXPECT_EQ(runner->log[1], "after 0.1 at frame 6");
    Frames(1);
    EXPECT_EQ(runner->log[2], "next frame 7");
    Frames(3);
    // Frames 8 to 10 pass with the flag down and add nothing. The flag is raised between frames,
    // so the condition is first seen true in frame 11.
    EXPECT_EQ(runner->log.size(), 3u);
    runner->flag = true;
    Frames(1);
    EXPECT_EQ(runner->log[3], "until 11");
    EXPECT_FALSE(world.Busy());
}

TEST_F(SequenceTest, NestedSequencesRunInOrderAndAnInstantOneDoesNotCostAFrame) {
    runner->StartSequence(runner->Outer());
    Frames(3);
    // Three steps make 0.05 s, so "a" ends in frame 3 and "b" begins in that same frame; moving on
    // to the next inner sequence costs no frame.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"outer in", "a in", "a out", "b in"}));
    Frames(3);
    EXPECT_EQ(runner->log.back(), "outer out");
    runner->log.clear();
    runner->StartSequence(runner->AwaitsInstant());
    // No frame is stepped after the start, so the inner sequence and the rest of the outer one
    // both ran inside StartSequence, still at frame 6.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"instant", "went on at frame 6"}));
}

TEST_F(SequenceTest, EndOfFrameAndRealTimeWaits) {
    runner->StartSequence(runner->EndOfFrameStep());
    // The frame is split into its two halves to show that the wait is still pending after
    // BeginFrame and ends in EndFrame.
    world.BeginFrame(kStep);
    EXPECT_TRUE(runner->log.empty());
    world.EndFrame();
    EXPECT_EQ(runner->log, (std::vector<std::string>{"end of frame 1"}));
    runner->log.clear();
    // Scaled time stands still, yet the real-time wait ends after three steps of 1/60 s: frame 1
    // is past, so that is frame 4.
    Time::SetTimeScale(0);
    runner->StartSequence(runner->Real());
    Frames(3);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"real 4"}));
    // The scale is static and would carry over into later tests.
    Time::SetTimeScale(1);
}

TEST_F(SequenceTest, StoppingByHandleByOwnerAndByDeactivation) {
    SequenceHandle forever = runner->StartSequence(runner->Forever());
    runner->StartSequence(runner->Waiter(forever));
    Frames(2);
    runner->StopSequence(forever);
    Frames(2);
    // One tick comes from the start and one from each of frames 1 and 2. The stop falls between
    // frames, so the waiter notices it in frame 3.
    EXPECT_EQ(std::count(runner->log.begin(), runner->log.end(), "tick"), 3);
    EXPECT_EQ(runner->log.back(), "other ended 3");

    runner->log.clear();
    runner->StartSequence(runner->Forever());
    runner->StartSequence(runner->Outer());
    runner->StopAllSequences();
    Frames(5);
    // The first steps ran inside StartSequence, before the stop, so their lines remain and nothing
    // follows them.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"tick", "outer in", "a in"}));

    runner->log.clear();
    runner->StartSequence(runner->Outer());
    object->SetActive(false);
    Frames(10);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"outer in", "a in"}));
    EXPECT_FALSE(runner->StartSequence(runner->Instant()));  // inactive objects start nothing
    EXPECT_EQ(world.sequences().Count(), 0u);
}

TEST_F(SequenceTest, DestroyingTheObjectEndsItsSequences) {
    runner->StartSequence(runner->Outer());
    runner->StartSequence(runner->Forever());
    Destroy(object);
    Frames(1);
    EXPECT_EQ(world.sequences().Count(), 0u);
    // Further frames after the removal would expose a sequence that still resumes on the destroyed
    // component.
    Frames(5);
}

TEST_F(SequenceTest, BackgroundLoopsDoNotMakeTheWorldBusy) {
    SequenceHandle loop = runner->StartSequence(runner->Forever());
    EXPECT_TRUE(world.Busy());
    // The loop keeps running, but it no longer counts as work that the world has to finish.
    world.sequences().SetBackground(loop);
    EXPECT_FALSE(world.Busy());
}

}  // namespace
}  // namespace engine
