#include "platform/random.h"

#include <algorithm>
#include <random>

#include "platform/context.h"

namespace engine {
namespace {

// Unseeded, a world draws differently on every run.
struct RandomState {
    std::mt19937 source{std::random_device{}()};
};

std::mt19937& Source() { return Context::Current().Get<RandomState>().source; }

// Unbiased draw in [0, count) for 1 <= count <= 2^32: draws past the last whole multiple of count
// are thrown away.
std::uint32_t Below(std::uint64_t count) {
    constexpr std::uint64_t kDraws = std::uint64_t{1} << 32;
    if (count >= kDraws) return Random::Next();
    const std::uint64_t limit = kDraws - kDraws % count;
    std::uint64_t draw = Random::Next();
    while (draw >= limit) draw = Random::Next();
    return static_cast<std::uint32_t>(draw % count);
}

}  // namespace

void Random::Seed(std::uint32_t seed) { Source().seed(seed); }

std::uint32_t Random::Next() { return static_cast<std::uint32_t>(Source()()); }

int Random::Range(int min, int maxExclusive) {
    if (min == maxExclusive) return min;
    const std::int64_t low = min < maxExclusive ? min : std::int64_t{maxExclusive} + 1;
    const std::int64_t count = min < maxExclusive ? std::int64_t{maxExclusive} - min : std::int64_t{min} - maxExclusive;
    return static_cast<int>(low + Below(static_cast<std::uint64_t>(count)));
}

float Random::Range(float min, float maxInclusive) {
    const double value = min + (static_cast<double>(maxInclusive) - min) * Value();
    // Rounding to float must not step outside the ends.
    return std::clamp(static_cast<float>(value), std::min(min, maxInclusive), std::max(min, maxInclusive));
}

float Random::Value() { return static_cast<float>(Next() / 4294967295.0); }

}  // namespace engine
