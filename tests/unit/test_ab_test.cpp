// The revive's A/B switch: a group 0 or 1 is stored under "ResurgenceSwitch", anything else leaves it.
#include <gtest/gtest.h>

#include <optional>

#include "platform/prefs.h"
#include "screens/ab_test.h"

namespace {

using engine::Prefs;

struct GroupCase {
    std::optional<int> before;  // nothing: the key is not stored
    int value;
    std::optional<int> after;
};

TEST(ABTest, StoresOnlyTheTwoGroups) {
    const GroupCase cases[] = {
        {std::nullopt, 0, 0}, {std::nullopt, 1, 1}, {1, 0, 0}, {0, 1, 1},
        {1, 2, 1},            {0, -1, 0},           {std::nullopt, 7, std::nullopt},
    };
    for (const GroupCase& c : cases) {
        Prefs::Install(nullptr);
        if (c.before) Prefs::SetInt("ResurgenceSwitch", *c.before);
        ABTest::Instance().ResurgenceAB(c.value);
        const std::optional<int> after =
            Prefs::HasKey("ResurgenceSwitch") ? std::optional<int>(Prefs::GetInt("ResurgenceSwitch")) : std::nullopt;
        EXPECT_EQ(after, c.after) << "value " << c.value;
    }
    Prefs::Install(nullptr);
}

}  // namespace
