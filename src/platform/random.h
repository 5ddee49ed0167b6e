#pragma once
// The one random source of the game. A seed gives the same sequence on every platform and standard
// library: std::mt19937's output is fixed by the standard and the mapping to ranges is ours.
// Seeded from std::random_device until Seed is called. Main thread only.
#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(std::uint32_t seed);

    // A whole number in [min, maxExclusive). When the two are equal the result is min; when
    // maxExclusive < min the range turns round and the result is in (maxExclusive, min], that is
    // [maxExclusive + 1, min].
    static int Range(int min, int maxExclusive);
    // A number between min and maxInclusive, both ends included (either order).
    static float Range(float min, float maxInclusive);
    // A number in [0, 1], both ends included.
    static float Value();
    // The next raw 32-bit draw.
    static std::uint32_t Next();
};

}  // namespace engine
