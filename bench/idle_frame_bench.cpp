// One idle frame of the whole main scene, headless: the cost the game pays every frame doing nothing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/log.h"
#include "scene/session.h"
#include "screens/setting.h"

namespace {

void IdleFrame(benchmark::State& state) {
    engine::Log::SetEcho(false);
    brevora::SessionOptions options;
    options.assetsDir = BREVORA_SOURCE_DIR "/assets";
    options.dataDir = (std::filesystem::temp_directory_path() / "brevora-bench").string();
    options.memoryPrefs = true;
    options.seed = 1;
    options.date = "2026-12-23T12:00:00";
    brevora::Session session(options);
    if (!session.Start()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    // Open the game from the start screen and let the first tray slide in, so the frames measured are
    // idle ones of a game.
    for (int i = 0; i < 10; ++i) session.Frame(brevora::Session::kFixedStep);
    Setting::Instance->Continuebtn();
    for (int i = 0; i < 120; ++i) session.Frame(brevora::Session::kFixedStep);
    for (auto _ : state) session.Frame(brevora::Session::kFixedStep);
}
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
