// Any bytes as a recording. The reader never throws; a failure names a line of the text and keeps
// nothing; an accepted recording ends within the frame bound, has no event after its end, and asks only
// for settings the program accepts on its command line.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/clock.h"
#include "scene/recording.h"
#include "scene/session.h"

using namespace brevora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputReplay replay;
    int line = 0;
    std::string error;
    const bool read = replay.Parse(text, line, error);
    SessionOptions options;
    options.screenWidth = 0;
    replay.ApplySettings(options);
    if (!read) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(line >= 1 && line <= std::max(1, fuzz::LineCount(text)));
        FUZZ_CHECK(replay.endFrame() == 0 && !options.seed && !options.date && options.screenWidth == 0);
        return 0;
    }
    FUZZ_CHECK(replay.endFrame() <= kMaxReplayFrame);
    FUZZ_CHECK(replay.EventsFor(replay.endFrame() + 1).empty());
    if (options.date) FUZZ_CHECK(engine::Clock::Parse(*options.date).has_value());
    if (options.screenWidth != 0)
        FUZZ_CHECK(options.screenWidth >= 90 && options.screenWidth <= 8192 && options.screenHeight >= 160 &&
                   options.screenHeight <= 8192);
    // Reading again gives the same recording: nothing is left over from the first read.
    const auto end = replay.endFrame();
    FUZZ_CHECK(replay.Parse(text, line, error) && replay.endFrame() == end);
    return 0;
}
