#include "scene/bot.h"

#include <chrono>
#include <optional>
#include <vector>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/rules.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scene/drag_driver.h"
#include "scene/session.h"

namespace brevora {

using engine::GameObject;

namespace {

constexpr int kWaitFrames = 60 * 30;
// A game of the endless board cannot need this many placements; reaching it means something is stuck.
constexpr int kMaxPlacementsPerGame = 100000;

struct Move {
    std::string slot;  // "0".."4" or "box"
    int row = 0;
    int col = 0;
    int lines = 0;
};

// The pieces on hand with the slot names the drag driver takes: tray slots in order, then the hold box.
std::vector<std::pair<std::string, GameObject*>> PiecesOnHand(const Builder& builder) {
    std::vector<std::pair<std::string, GameObject*>> pieces;
    if (builder.blockbuilder) {
        const engine::Transform& slots = builder.blockbuilder->transform();
        for (int i = 0; i < slots.childCount(); ++i)
            if (slots.GetChild(i)->gameObject().activeInHierarchy() && slots.GetChild(i)->childCount() > 0)
                pieces.emplace_back(std::to_string(i), &slots.GetChild(i)->GetChild(0)->gameObject());
    }
    if (builder.box && builder.box->transform().childCount() > 0)
        pieces.emplace_back("box", &builder.box->transform().GetChild(0)->gameObject());
    return pieces;
}

// Among all pieces on hand and all places they fit, the one clearing the most lines; ties keep the
// first found (slot order, then rows from the top, then columns from the left).
std::optional<Move> BestMove(Builder& builder, BlockControl& control) {
    const rules::Board codes = builder.Codes();
    std::optional<Move> best;
    for (const auto& [slot, piece] : PiecesOnHand(builder)) {
        auto* prop = piece->GetComponent<BlockProp>();
        if (!prop) continue;
        control.RelativePos(piece);
        const std::vector<rules::CellOffset>& offsets = prop->vector2Ints;
        for (int r = 0; r < rules::kSize; ++r)
            for (int c = 0; c < rules::kSize; ++c) {
                if (!rules::Fits(codes, offsets, r, c)) continue;
                rules::Board after = codes;
                std::vector<rules::CellOffset> covered;
                for (const rules::CellOffset& o : offsets) {
                    covered.push_back({c + o.x, r - o.y});
                    after[r - o.y][c + o.x] = 1;
                }
                const int lines = rules::FindFullLines(after, covered, false).lines();
                if (!best || lines > best->lines) best = Move{slot, r, c, lines};
            }
    }
    return best;
}

bool RunUntil(Host& host, const auto& done) {
    for (int i = 0; i < kWaitFrames && !host.session().quitRequested(); ++i) {
        if (done()) return true;
        host.RunFrame();
    }
    return done();
}

// The game opens on the start screen; the bot opens the endless game with its continue button, pressed
// and let go like a finger once the loading cover over the first frame has gone.
constexpr const char* kContinueButton = "Canvas/StartPanel/StartButtons/Continue";

bool OnStartScreen(const Builder& builder) {
    return !builder.modetotal.empty() && builder.modetotal[0] && builder.modetotal[0]->activeInHierarchy();
}

// False (logged) when the start screen stays.
bool EnterEndlessGame(Host& host) {
    const auto coverGone = [] {
        return Builder::Instance && (!Builder::Instance->startLoading || !Builder::Instance->startLoading->activeSelf());
    };
    if (!RunUntil(host, coverGone) || !OnStartScreen(*Builder::Instance)) return true;
    GameObject* button = host.session().world().Find(kContinueButton);
    const std::optional<engine::Vector2> at = button ? engine::UiInput::ClickPoint(button) : std::nullopt;
    if (at) {
        host.QueueInput({InputEvent::Kind::Down, *at});
        host.RunFrame();
        host.QueueInput({InputEvent::Kind::Up, *at});
        host.RunFrame();
    }
    if (!OnStartScreen(*Builder::Instance)) return true;
    engine::Log::Error(std::string("bot greedy: the start screen's continue button (") + kContinueButton +
                       ") did not open the game");
    return false;
}

// A whole endless game ends through the game-over screens, which this build does not have yet. Until
// it does, the bot ends a game itself as those screens would leave the board: the pieces on hand go
// back to the recycle holder, every cell is emptied, the score and streak start again, one more game
// counts as played, and a fresh tray is dealt.
void StartNextGame(Builder& builder) {
    for (const auto& [slot, piece] : PiecesOnHand(builder)) builder.Recycle(piece);
    if (BoxProp::Instance) BoxProp::Instance->isuse = false;
    builder.ResetGrid();
    for (int r = 0; r < rules::kSize; ++r)
        for (int c = 0; c < rules::kSize; ++c) {
            GameObject* cell = builder.Cell(r, c);
            if (!cell) continue;
            cell->transform().GetChild(0)->gameObject().SetActive(false);
            cell->transform().GetChild(1)->gameObject().SetActive(false);
            builder.gridstate[r][c]->isstar = false;
        }
    engine::Prefs::SetInt(builder.scoretext, 0);
    engine::Prefs::SetInt(builder.StreakKey(), 0);
    engine::Prefs::SetInt("Reel", rules::SaturatingAdd(engine::Prefs::GetInt("Reel"), 1));
    builder.BlockBuilder();
}

class GreedyBot : public Bot {
public:
    nlohmann::ordered_json Play(Host& host, int games) override {
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t firstFrame = host.session().frame();
        nlohmann::ordered_json scores = nlohmann::ordered_json::array();
        int placements = 0;
        int clears = 0;
        auto ready = [] { return BlockControl::Instance && BlockControl::Instance->isuse && !BlockControl::Instance->Busy(); };
        if (games > 0 && !EnterEndlessGame(host)) games = 0;
        for (int game = 0; game < games && !host.session().quitRequested(); ++game) {
            if (!RunUntil(host, ready)) {
                engine::Log::Error("bot greedy: the board never became ready for a pick");
                break;
            }
            Builder& builder = *Builder::Instance;
            for (int turn = 0; turn < kMaxPlacementsPerGame; ++turn) {
                const std::optional<Move> move = BestMove(builder, *BlockControl::Instance);
                if (!move) break;
                const rules::Board before = builder.Codes();
                if (auto problem = DragPiece(host, move->slot, move->row, move->col)) {
                    engine::Log::Error("bot greedy: " + *problem);
                    break;
                }
                if (!RunUntil(host, ready)) break;
                // A placement always changes the board; an unchanged one means the drag missed.
                if (builder.Codes() == before) {
                    engine::Log::Error("bot greedy: the drag of " + move->slot + " onto " + std::to_string(move->row) +
                                       " " + std::to_string(move->col) + " did not lay the piece");
                    break;
                }
                ++placements;
                clears += move->lines;
            }
            scores.push_back(builder.ScoreValue());
            if (game + 1 < games) StartNextGame(builder);
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        nlohmann::ordered_json summary;
        summary["games"] = scores.size();
        summary["scores"] = scores;
        summary["placements"] = placements;
        summary["clears"] = clears;
        summary["frames"] = host.session().frame() - firstFrame;
        summary["seconds"] = spent.count();
        return summary;
    }
};

}  // namespace

std::optional<std::string> PlayGreedyMove(Host& host) {
    Builder* builder = Builder::Instance;
    BlockControl* control = BlockControl::Instance;
    if (!builder || !control) return std::string("there is no board in this scene");
    auto ready = [control] { return control->isuse && !control->Busy(); };
    if (!RunUntil(host, ready)) return std::string("the board never became ready for a pick");
    const std::optional<Move> move = BestMove(*builder, *control);
    if (!move) return std::nullopt;
    const rules::Board before = builder->Codes();
    if (auto problem = DragPiece(host, move->slot, move->row, move->col)) return problem;
    if (builder->Codes() == before)
        return "the drag of " + move->slot + " onto " + std::to_string(move->row) + " " + std::to_string(move->col) +
               " did not lay the piece";
    return std::nullopt;
}

std::unique_ptr<Bot> MakeBot(const std::string& name) {
    if (name == "greedy") return std::make_unique<GreedyBot>();
    return nullptr;
}

std::string KnownBots() { return "greedy"; }

}  // namespace brevora
