// The day's draw on its own: which identifier a card gets against the history of earlier draws, and the
// count-down text to midnight.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modes/time_tool.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace {

std::vector<ChallengeLevel> History(Target kind, const std::vector<int>& ids) {
    std::vector<ChallengeLevel> history;
    for (int id : ids) history.push_back({kind, id});
    return history;
}

struct FullHistoryCase {
    std::string name;
    std::vector<ChallengeLevel> history;
    int expected;
};

class FullHistory : public ::testing::TestWithParam<FullHistoryCase> {};

// With every candidate drawn before, a draw must end: it takes the one whose latest draw is oldest.
TEST_P(FullHistory, TakesTheCandidateDrawnLongestAgo) {
    const FullHistoryCase& c = GetParam();
    EXPECT_EQ(TimeTool::DrawLevelId(Target::Cleard, 102, 108, c.history), c.expected);
}

std::vector<ChallengeLevel> Joined(std::vector<ChallengeLevel> a, const std::vector<ChallengeLevel>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    EasyCommon, FullHistory,
    ::testing::Values(
        FullHistoryCase{"InOrder", History(Target::Cleard, {102, 103, 104, 105, 106, 107, 108}), 102},
        FullHistoryCase{"Shuffled", History(Target::Cleard, {106, 102, 108, 103, 107, 104, 105}), 106},
        // 106 stands first and again later: its latest draw counts, so 102 is the oldest.
        FullHistoryCase{"DrawnTwice",
                        History(Target::Cleard, {106, 102, 103, 104, 105, 106, 107, 108}), 102},
        // Flower draws of the same identifiers and older hard draws do not count for an easy Common card.
        FullHistoryCase{"OtherKindsBetween",
                        Joined(Joined(History(Target::Gather, {103, 104}), History(Target::Cleard, {0, 5})),
                               Joined(History(Target::Cleard, {104, 108, 102, 103}),
                                      Joined(History(Target::Gather, {101}), History(Target::Cleard, {105, 106, 107})))),
                        104}),
    [](const ::testing::TestParamInfo<FullHistoryCase>& param) { return param.param.name; });

// A free candidate is always taken at random among the free ones, never one in the history.
TEST(DrawLevelId, OnlyFreeCandidatesWhileThereAreAny) {
    engine::Random::Seed(11);
    const auto history = Joined(History(Target::Cleard, {102, 103, 105, 106, 108}), History(Target::Gather, {104, 107}));
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(TimeTool::DrawLevelId(Target::Cleard, 102, 108, history));
    EXPECT_EQ(drawn, (std::set<int>{104, 107}));
}

TEST(DrawLevelId, HardDrawsRepeatWhileTheFreshInstallHistoryHoldsLevelZero) {
    engine::Random::Seed(5);
    const auto history = History(Target::Cleard, std::vector<int>(12, 0));
    for (int i = 0; i < 200; ++i) {
        const int id = TimeTool::DrawLevelId(Target::Cleard, 0, 29, history);
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 29);
    }
    // The history of Common draws says nothing about flower levels.
    std::set<int> flowers;
    for (int i = 0; i < 300; ++i) flowers.insert(TimeTool::DrawLevelId(Target::Gather, 0, 13, history));
    EXPECT_EQ(flowers.size(), 14u);
}

struct CountDownCase {
    int hour, minute, second;
    const char* shown;
    double fraction = 0;  // of the second that has begun
};

TEST(TimeLeftText, CountsWholeSecondsToTheNextMidnight) {
    const CountDownCase cases[] = {
        {10, 0, 0, "14:00:00"}, {23, 59, 59, "00:00:01"}, {0, 0, 0, "24:00:00"}, {0, 0, 1, "23:59:59"}, {12, 34, 56, "11:25:04"},
        // Part of a second gone: the whole seconds left are one fewer.
        {23, 58, 30, "00:01:29", 0.5}, {23, 59, 59, "00:00:00", 0.01}, {0, 0, 0, "23:59:59", 0.99},
    };
    for (const CountDownCase& c : cases) {
        const engine::DateTime now = engine::Clock::Make(2025, 3, 9, c.hour, c.minute, c.second);
        EXPECT_EQ(TimeTool::TimeLeftText(now, c.fraction), c.shown) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

}  // namespace
