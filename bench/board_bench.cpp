// The board's per-frame and per-fill work on a half-full board, in the real headless scene:
//   BM_DragFrame         one drag frame of a held piece: projection and line preview (it alternates
//                        between a place that would clear a row, so the preview lights it, and one that
//                        clears nothing, so the preview is taken down again);
//   BM_TrayChoice        one tray choice as BlockBuilder makes it (forced line-maker search, pool draws,
//                        playability test), without the dealing animation; the argument is the score;
//   BM_DetectionResidue  the no-move detection of three pieces on hand.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/shade_control.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "scene/drag_driver.h"
#include "scene/host_base.h"
#include "scene/script.h"
#include "scene/session.h"
#include "screens/setting.h"

namespace {

using brevora::Session;

class BenchHost : public brevora::HostBase {
public:
    using HostBase::HostBase;
    bool Screenshot(const std::string&) override { return false; }
};

// Half the cells filled, no line full; row 0 lacks only its last three cells, so a three-cell bar laid
// there clears it. The bar's other places are (4, 0), the last one the detection notes, and (9, 3).
const std::vector<std::string> kHalfFull = {
    "1111111000", "1010101010", "0101010101", "1100110011", "0001001100",
    "1010101010", "0101010101", "1100110011", "0011001100", "1110001110",
};

struct Scene {
    Scene() {
        brevora::SessionOptions options;
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.dataDir = "";
        options.memoryPrefs = true;
        options.seed = 11;
        options.network = false;
        char pattern[] = "/tmp/brevora-bench-XXXXXX";
        if (mkdtemp(pattern)) options.dataDir = pattern;
        session = std::make_unique<Session>(options);
        ok = session->Start();
        if (!ok) return;
        host = std::make_unique<BenchHost>(*session);
        runner = std::make_unique<brevora::ScriptRunner>(*host, out);
        runner->Settle();
        // The game opens from the start screen, as a player's does.
        Setting::Instance->Continuebtn();
        runner->Settle();
        engine::Prefs::SetInt("Reel", 2);  // past the fixed trays of the first two games
        SetBoard();
    }

    void SetBoard() {
        Builder& b = *Builder::Instance;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const int code = kHalfFull[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] - '0';
                b.gridstate[r][c]->gridblockdata = code;
                b.Cell(r, c)->transform().GetChild(1)->gameObject().SetActive(code > 0);
            }
    }

    // Deals the given templates into slots 0..2 the way the tray rests them.
    void SetTray(const std::vector<int>& templates) {
        Builder& b = *Builder::Instance;
        for (int slot = 0; slot < 3; ++slot) {
            engine::Transform& holder = b.blockbuilder->transform().GetChild(slot)->gameObject().transform();
            while (holder.childCount() > 0) {
                engine::GameObject* old = &holder.GetChild(0)->gameObject();
                old->SetActive(false);
                old->transform().SetParent(&b.underblockcycle->transform(), true);
            }
            engine::GameObject* piece = b.Creation(templates[static_cast<std::size_t>(slot)]);
            auto* prop = piece->GetComponent<BlockProp>();
            piece->transform().SetParent(&holder, false);
            const engine::Vector3 at = holder.position();
            piece->transform().SetLocalScale({b.zoom, b.zoom, b.zoom});
            piece->transform().SetPosition({at.x, at.y + prop->rotateoffestY[0] * b.zoom, at.z});
            piece->SetActive(true);
            prop->initialpos = piece->transform().position();
            ShadeControl::Instance->UnderShadeBuilder(piece);
        }
        BlockControl::Instance->DetectionResidue();
        BlockControl::Instance->isuse = true;
    }

    std::unique_ptr<Session> session;
    std::unique_ptr<BenchHost> host;
    std::ostringstream out;
    std::unique_ptr<brevora::ScriptRunner> runner;
    bool ok = false;
};

// One scene for the runs of a benchmark, closed after them: the engine keeps one scene per process, and
// the other benchmarks start scenes of their own.
std::unique_ptr<Scene> theScene;

Scene& TheScene() {
    if (!theScene) theScene = std::make_unique<Scene>();
    return *theScene;
}

void CloseScene(const benchmark::State&) { theScene.reset(); }

// Where the piece must be for its anchor (cell 0) to sit on the centre of a board cell.
engine::Vector3 PieceAtAnchor(engine::GameObject* piece, int row, int col) {
    const engine::Vector3 anchor = piece->transform().GetChild(0)->GetChild(0)->position();
    const engine::Vector3 cell = Builder::Instance->Cell(row, col)->transform().position();
    return piece->transform().position() + (cell - anchor);
}

void BM_DragFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the scene did not start");
        return;
    }
    scene.SetBoard();
    scene.SetTray({4, 1, 12});
    brevora::PointerDrag drag(*scene.host);
    if (drag.Pick("0") || drag.MoveAnchorTo(5, 5)) {
        state.SkipWithError("could not pick the piece");
        return;
    }
    BlockControl& control = *BlockControl::Instance;
    engine::GameObject* piece = drag.piece();
    const engine::Vector3 clears = PieceAtAnchor(piece, 0, 7);     // completes row 0
    const engine::Vector3 nothing = PieceAtAnchor(piece, 9, 3);    // fits, clears nothing
    // Both places must really be what the frame is meant to measure.
    for (const bool clearing : {true, false}) {
        piece->transform().SetPosition(clearing ? clears : nothing);
        control.Projection();
        control.PreviewRemove();
        const std::size_t lit = Builder::Instance->removeobjs.size();
        if (control.projection.size() != 3 || (clearing ? lit != 10 : lit != 0)) {
            state.SkipWithError("the drag places do not project and preview as planned");
            drag.Release();
            return;
        }
    }
    bool toClear = true;
    for (auto _ : state) {
        piece->transform().SetPosition(toClear ? clears : nothing);
        control.Projection();
        control.PreviewRemove();
        toClear = !toClear;
        benchmark::DoNotOptimize(control.projection.data());
    }
    drag.Release();
    scene.runner->Settle();
    scene.SetBoard();
}
BENCHMARK(BM_DragFrame)->Teardown(CloseScene);

void BM_TrayChoice(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the scene did not start");
        return;
    }
    scene.SetBoard();
    engine::Prefs::SetInt("Score", static_cast<int>(state.range(0)));
    engine::Prefs::SetInt("Refresh", 0);
    Builder& builder = *Builder::Instance;
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.ChooseFill());
    }
}
BENCHMARK(BM_TrayChoice)->Arg(300)->Arg(1500)->Arg(4500)->Teardown(CloseScene);

void BM_DetectionResidue(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the scene did not start");
        return;
    }
    scene.SetBoard();
    scene.SetTray({4, 12, 19});
    BlockControl& control = *BlockControl::Instance;
    for (auto _ : state) {
        control.DetectionResidue();
        benchmark::DoNotOptimize(control.leftblocks.data());
    }
}
BENCHMARK(BM_DetectionResidue)->Teardown(CloseScene);

}  // namespace
