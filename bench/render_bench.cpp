// The renderer on the whole main scene, drawing into memory with the software renderer: a frame where
// nothing changed (recorded and compared with the picture on screen, what an idle window pays every
// frame) and a frame drawn and presented in full.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/log.h"
#include "platform/render.h"
#include "scene/session.h"
#include "screens/setting.h"

namespace {

struct RenderedScene {
    std::unique_ptr<brevora::Session> session;
    std::unique_ptr<engine::Renderer2D> renderer;

    bool Open() {
        engine::Log::SetEcho(false);
        brevora::SessionOptions options;
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.dataDir = (std::filesystem::temp_directory_path() / "brevora-bench").string();
        options.memoryPrefs = true;
        options.seed = 1;
        options.date = "2026-12-23T12:00:00";
        session = std::make_unique<brevora::Session>(options);
        if (!session->Start()) return false;
        renderer = engine::Renderer2D::Offscreen(options.screenWidth, options.screenHeight);
        if (!renderer) return false;
        // Open the game from the start screen and let the first tray slide in, so that the frames
        // measured are idle ones of a game.
        for (int i = 0; i < 10; ++i) session->Frame(brevora::Session::kFixedStep);
        Setting::Instance->Continuebtn();
        for (int i = 0; i < 120; ++i) session->Frame(brevora::Session::kFixedStep);
        renderer->Draw(session->world());
        return true;
    }
};

void RenderIdleFrame(benchmark::State& state) {
    RenderedScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the scene or the renderer did not start");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.renderer->Draw(scene.session->world()));
}
BENCHMARK(RenderIdleFrame)->Unit(benchmark::kMicrosecond);

void RenderDrawnFrame(benchmark::State& state) {
    RenderedScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the scene or the renderer did not start");
        return;
    }
    for (auto _ : state) {
        scene.renderer->Invalidate();
        benchmark::DoNotOptimize(scene.renderer->Draw(scene.session->world()));
    }
}
BENCHMARK(RenderDrawnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
