/*
 * Pins the random source and its mappings to exact values, so a seeded sequence stays repeatable.
 * The generator is shared and static, so each test seeds it first, and the order and number of
 * draws decide every later result. Exact comparisons cover the raw draws and small ranges; the
 * bounds, the evenness and the average are checked over many draws.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <random>
#include <vector>

namespace engine {
namespace {

TEST(Random, TheSourceIsTheStandardMersenneTwister) {
    // The standard fixes the 10000th output of a default-seeded mt19937.
    Random::Seed(5489u);
    // Only the last of the 10000 draws is compared, which depends on all the state changes before
    // it.
    std::uint32_t draw = 0;
    for (int i = 0; i < 10000; ++i) draw = Random::Next();
    EXPECT_EQ(draw, 4123659995u);
}

TEST(Random, RangeMapsEachDrawByRemainder) {
    // For small ranges no draw is thrown away, so the result is the draw modulo the count.
    for (const std::uint32_t seed : {1u, 20261223u}) {
        Random::Seed(seed);
        // Runs in step with the source: each Range call below must use exactly one draw, or all
        // later comparisons shift.
        std::mt19937 reference(seed);
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(Random::Range(0, 10), static_cast<int>(reference() % 10));
            EXPECT_EQ(Random::Range(-3, 4), -3 + static_cast<int>(reference() % 7));
            // With the ends reversed the first bound still counts and the second does not: 9 down
            // to 5 gives 6 + draw % 4, so 6 to 9.
            EXPECT_EQ(Random::Range(9, 5), 6 + static_cast<int>(reference() % 4));
        }
    }
}

TEST(Random, ASeedRepeatsTheWholeSequence) {
    const auto run = [] {
        Random::Seed(77);
        std::vector<float> values;
        for (int i = 0; i < 200; ++i) {
            values.push_back(static_cast<float>(Random::Range(0, 34)));
            values.push_back(Random::Range(-1.0f, 1.0f));
            values.push_back(Random::Value());
        }
        return values;
    };
    EXPECT_EQ(run(), run());
    // Pinned so that a change of mapping, which would change every seeded replay, shows up here.
    Random::Seed(77);
    std::array<int, 8> first{};
    for (int& value : first) value = Random::Range(0, 100);
    EXPECT_EQ(first, (std::array<int, 8>{55, 55, 8, 36, 87, 77, 12, 19}));
}

TEST(Random, IntRangeEnds) {
    struct Case {
        int min, maxExclusive, low, high;  // every result in [low, high], each of them seen
    };
    // Equal ends return that number. Reversed ends keep the first and leave out the second, so {7,
    // 3} gives 4 to 7.
    const Case cases[] = {
        {5, 5, 5, 5},     {0, 1, 0, 0},   {3, 7, 3, 6},      {-5, -2, -5, -3},
        {7, 3, 4, 7},     {1, 0, 1, 1},   {-2, -6, -5, -2},  {0, -1, 0, 0},
    };
    Random::Seed(3);
    for (const Case& c : cases) {
        std::map<int, int> seen;
        for (int i = 0; i < 400; ++i) {
            const int value = Random::Range(c.min, c.maxExclusive);
            ASSERT_GE(value, c.low) << c.min << ".." << c.maxExclusive;
            ASSERT_LE(value, c.high) << c.min << ".." << c.maxExclusive;
            ++seen[value];
        }
        // At most four different values are possible, so 400 draws are ample to see each of them.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1) << c.min << ".." << c.maxExclusive;
    }
    // The widest ranges neither overflow nor leave their ends.
    for (int i = 0; i < 1000; ++i) {
        // The distance between these ends is 4294967295, which does not fit an int.
        const int wide = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        const int turned = Random::Range(INT_MAX, INT_MIN);
        EXPECT_GT(turned, INT_MIN);
    }
}

TEST(Random, IntRangeIsEven) {
    Random::Seed(11);
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) ++counts[static_cast<std::size_t>(Random::Range(0, 6))];
    // 60000 draws over six values average 10000 each. The limits allow 5 percent either way, over
    // five times the standard deviation of about 91.
    for (const int count : counts) {
        EXPECT_GT(count, 9500);
        EXPECT_LT(count, 10500);
    }
}

TEST(Random, FloatRangeIncludesBothEnds) {
    Random::Seed(5);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float value = Random::Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
        const float up = Random::Range(1.5f, 2.5f);
        ASSERT_GE(up, 1.5f);
        ASSERT_LE(up, 2.5f);
        const float down = Random::Range(2.5f, 1.5f);
        ASSERT_GE(down, 1.5f);
        ASSERT_LE(down, 2.5f);
        // The width of this range, 6.0e38, is beyond the largest float, so computing max - min in
        // float would give infinity.
        const float huge = Random::Range(-3.0e38f, 3.0e38f);
        ASSERT_GE(huge, -3.0e38f);
        ASSERT_LE(huge, 3.0e38f);
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
    // Equal ends must give exactly that number, with no rounding.
    EXPECT_EQ(Random::Range(4.25f, 4.25f), 4.25f);
}

}  // namespace
}  // namespace engine
