// One frame of bot play, headless: the greedy bot plays one whole endless game of the main scene with
// real pointer events, as `brevora --headless --bot greedy` does. Every iteration starts a fresh session
// with the same seed, so every iteration plays the same game; the session's start is not timed.
// "frame" is the time per frame (the iteration's time divided by the frames of its game).
// The argument chooses the preference store: 0 keeps it in memory, 1 is the SQLite store in a fresh
// data folder, which commits the frame's writes at the end of every frame that made some. The data
// folders are made in the temporary folder ($TMPDIR, else /tmp); where that is in memory, point
// TMPDIR at a folder on disk to time the disk's part too.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/log.h"
#include "scene/bot.h"
#include "scene/host_base.h"
#include "scene/session.h"

namespace {

class BenchHost : public brevora::HostBase {
public:
    using HostBase::HostBase;
    bool Screenshot(const std::string&) override { return false; }
};

void BotFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    const bool sqliteStore = state.range(0) != 0;
    auto bot = brevora::MakeBot("greedy");
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string pattern = (std::filesystem::temp_directory_path() / "brevora-bench-bot-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            state.SkipWithError("no temporary data folder");
            break;
        }
        brevora::SessionOptions options;
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.dataDir = pattern;
        options.memoryPrefs = !sqliteStore;
        options.seed = 5;
        options.date = "2026-12-23T12:00:00";
        options.network = false;
        auto session = std::make_unique<brevora::Session>(options);
        if (!session->Start()) {
            state.SkipWithError("the scene did not start");
            break;
        }
        BenchHost host(*session);
        state.ResumeTiming();

        const auto summary = bot->Play(host, 1);
        frames += summary["frames"].get<std::int64_t>();

        state.PauseTiming();
        session.reset();
        std::filesystem::remove_all(pattern);
        if (summary["placements"].get<int>() == 0) {
            state.SkipWithError("the bot laid no piece");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BotFrame)->ArgName("sqlite")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
