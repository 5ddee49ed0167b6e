#pragma once
// The revive's A/B switch: one shared instance, made on first use, that stores the group a game over
// falls in under "ResurgenceSwitch" (0 offers the revive, 1 skips it).
#include "platform/log.h"
#include "platform/prefs.h"

class ABTest {
public:
    static ABTest& Instance() {
        static ABTest test;
        return test;
    }

    // 1 and 0 are stored as they are; any other value is no group and changes nothing.
    void ResurgenceAB(int value) {
        if (value != 0 && value != 1) {
            engine::Log::Warning("ABTest: " + std::to_string(value) + " is no revive group; \"ResurgenceSwitch\" stays");
            return;
        }
        engine::Prefs::SetInt("ResurgenceSwitch", value);
    }

private:
    ABTest() = default;
};
