#include "scene/bot.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/rules.h"
#include "board/ui_manager.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scene/drag_driver.h"
#include "scene/session.h"
#include "screens/setting.h"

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

// ---- the end of a game, through the screens a player meets ------------------------------------------

constexpr const char* kNoThanks = "Canvas/Resurgence/NoThanks";
constexpr const char* kWatch = "Canvas/Resurgence/Watch";
constexpr const char* kTrophyContinue = "Canvas/Trophy/Continue";
constexpr const char* kSettlementNext = "Canvas/Settlement/Next";
// The pop-up of a challenge card that the day's stars unlocked: the bot stays in the endless game.
constexpr const char* kUnlockedLater = "Canvas/PuzzlePage/Later";
// The day's gift that the first start of a day opens, and its collect button.
constexpr const char* kGiftPanel = "Canvas/GetItems/getitemsBG";
constexpr const char* kGiftCollect = "Canvas/GetItems/getitemsBG/Collect";
// The rotate switch, which the rotation guide asks for once the star bar's first coin has come.
constexpr const char* kToolPanel = "Canvas/prop";
constexpr const char* kRotateSwitch = "Canvas/prop/rotatorbtn";
// A guided piece that this many taps do not free is a fault, not a puzzle.
constexpr int kGuideTaps = 8;
// The tutorial's guided placements before the first endless game.
constexpr int kTutorialSteps = 2;
// The end of one game can take this long: a bar of 3 s, the revive count-down of 6 s, the grey board,
// the trophy, the count-up and the board reset.
constexpr int kEndFrames = 60 * 60;
// Frames a panel is left after it has opened before its button is tapped: its opening sequence ends.
constexpr int kSettleFrames = 6;

bool PanelOpen(const char* name) {
    if (!Setting::Instance) return false;
    const std::vector<std::string> open = Setting::Instance->OpenPanels();
    return std::find(open.begin(), open.end(), name) != open.end();
}

// A finger's press and release at a screen point, one frame each.
void TapAt(Host& host, engine::Vector2 at) {
    host.QueueInput({InputEvent::Kind::Down, at});
    host.RunFrame();
    host.QueueInput({InputEvent::Kind::Up, at});
    host.RunFrame();
}

// The point to tap the button at path of panel, once the panel has opened and the button takes a tap: a
// player answers a panel they can read, not one still growing or shrinking.
std::optional<engine::Vector2> TapPoint(Host& host, const char* panel, const char* path) {
    GameObject* card = host.session().world().Find(panel);
    GameObject* button = host.session().world().Find(path);
    if (!card || card->transform().localScale().x < 0.999f || !button) return std::nullopt;
    return engine::UiInput::ClickPoint(button);
}

// Taps that button once it takes a tap, or gives up when gone holds first (false when neither comes).
bool TapButton(Host& host, const char* panel, const char* path, const std::function<bool()>& gone = {}) {
    const auto tappable = [&] { return TapPoint(host, panel, path).has_value() || (gone && gone()); };
    // The panel's opening sequence ends a few frames after its scale arrives.
    if (RunUntil(host, tappable))
        for (int frame = 0; frame < kSettleFrames; ++frame) host.RunFrame();
    if (!RunUntil(host, tappable)) {
        engine::Log::Error(std::string("bot greedy: the button ") + path + " never took a tap");
        return false;
    }
    if (const std::optional<engine::Vector2> at = TapPoint(host, panel, path)) TapAt(host, *at);
    return true;
}

// The first free bomb offered, as the point of the screen it is drawn at.
std::optional<engine::Vector2> FreeBomb(const BlockControl& control) {
    if (!control.IsFreeBomb() || !engine::Camera::main()) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        if (!control.BombOffered(i)) continue;
        const engine::Vector3 bomb = control.BombHolder(i)->transform().GetChild(0)->position();
        const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(bomb);
        return engine::Vector2{screen.x, screen.y};
    }
    return std::nullopt;
}

// A lone stuck piece in the tray with the hold box free: the slot it rests in.
std::optional<std::string> LoneStuckPiece(const Builder& builder) {
    const auto pieces = PiecesOnHand(builder);
    if (pieces.size() != 1 || pieces[0].first == "box") return std::nullopt;
    if (BoxProp::Instance && BoxProp::Instance->isuse) return std::nullopt;
    return pieces[0].first;
}

}  // namespace

class GreedyBot : public Bot {
public:
    explicit GreedyBot(BotOptions options) : options_(options) {}

    nlohmann::ordered_json Play(Host& host, int games) override {
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t firstFrame = host.session().frame();
        nlohmann::ordered_json scores = nlohmann::ordered_json::array();
        nlohmann::ordered_json ends = nlohmann::ordered_json::array();
        // The first frame runs the daily set-up, which may greet the player with the day's gift.
        if (games > 0) host.RunFrame();
        if (games > 0 && PanelOpen("getitemsBG") && !TakeGift(host)) games = 0;
        if (games > 0 && !PlayTutorial(host)) games = 0;
        if (games > 0 && !EnterEndlessGame(host)) games = 0;
        // The star bar's first coin ("OpenRotate") and the tool panel's reveal ("InvokeRotator"): the game
        // of this run in which each came, null when it did not (or had come before the run).
        nlohmann::ordered_json firstStarCoin = nullptr;
        nlohmann::ordered_json firstTools = nullptr;
        const auto noteFirsts = [&](int game, int coinBefore, int toolsBefore) {
            if (firstStarCoin.is_null() && coinBefore == 0 && engine::Prefs::GetInt("OpenRotate") == 1) firstStarCoin = game;
            if (firstTools.is_null() && toolsBefore == 0 && engine::Prefs::GetInt("InvokeRotator") == 1) firstTools = game;
        };
        for (int game = 0; game < games && !host.session().quitRequested(); ++game) {
            GameEnd end;
            const int coinBefore = engine::Prefs::GetInt("OpenRotate");
            const int toolsBefore = engine::Prefs::GetInt("InvokeRotator");
            const int starsBefore = engine::Prefs::GetInt("AllStar");
            const bool played = PlayGame(host, game + 1 < games, end);
            end.stars = engine::Prefs::GetInt("AllStar") - starsBefore;
            noteFirsts(game + 1, coinBefore, toolsBefore);
            if (!played) {
                if (end.reached) {
                    scores.push_back(end.score);
                    ends.push_back(end.Entry());
                }
                break;
            }
            scores.push_back(end.score);
            ends.push_back(end.Entry());
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        nlohmann::ordered_json summary;
        summary["games"] = scores.size();
        summary["scores"] = scores;
        summary["placements"] = placements_;
        summary["clears"] = clears_;
        summary["ends"] = ends;
        summary["bombs"] = bombs_;
        summary["revives"] = revives_;
        summary["first_star_coin_game"] = firstStarCoin;
        summary["first_tools_game"] = firstTools;
        summary["frames"] = host.session().frame() - firstFrame;
        summary["seconds"] = spent.count();
        return summary;
    }

private:
    // How one game ended: its score at the settlement and what saved it on the way.
    struct GameEnd {
        bool reached = false;  // the settlement was reached
        int score = 0;
        int bombs = 0;
        int revives = 0;
        int stars = 0;  // stars collected from the board ("AllStar")
        nlohmann::ordered_json Entry() const {
            return {{"score", score}, {"bombs", bombs}, {"revives", revives}, {"stars", stars}};
        }
    };

    // Plays one endless game to its settlement and, when next is set, through it into the next game's
    // first deal. False (logged) when the game could not be played on.
    bool PlayGame(Host& host, bool next, GameEnd& end) {
        // The star bar's update after a placement may end in a card's pop-up: the next pick waits for it.
        auto ready = [] {
            return BlockControl::Instance && BlockControl::Instance->isuse && !BlockControl::Instance->Busy() &&
                   !(Builder::Instance && Builder::Instance->awarding);
        };
        for (int step = 0; step < kMaxPlacementsPerGame && !host.session().quitRequested(); ++step) {
            Builder& builder = *Builder::Instance;
            BlockControl& control = *BlockControl::Instance;
            // Something to answer: a game-over panel, a bomb, or the board taking a pick.
            const auto actionable = [&] {
                return PanelOpen("resurgence") || PanelOpen("trophy") || PanelOpen("settlement") ||
                       PanelOpen("puzzlepage") || (ready() && Guided()) || (ready() && (FreeBomb(control) || BestMove(builder, control) || LoneStuckPiece(builder)));
            };
            if (!RunUntil(host, actionable) && !RunFor(host, kEndFrames, actionable)) {
                engine::Log::Error("bot greedy: the game neither went on nor ended");
                return false;
            }
            if (PanelOpen("settlement")) {
                end.reached = true;
                end.score = builder.ScoreValue();
                return next ? LeaveSettlement(host) : true;
            }
            if (PanelOpen("trophy")) {
                if (!TapButton(host, "Canvas/Trophy", kTrophyContinue)) return false;
                RunUntil(host, [] { return !PanelOpen("trophy"); });
                continue;
            }
            if (PanelOpen("resurgence")) {
                if (!AnswerRevive(host, end)) return false;
                continue;
            }
            if (ready() && Guided()) {
                if (!FollowRotationGuide(host, builder)) return false;
                continue;
            }
            if (PanelOpen("puzzlepage")) {
                if (!TapButton(host, "Canvas/PuzzlePage", kUnlockedLater)) return false;
                RunUntil(host, [] { return !PanelOpen("puzzlepage"); });
                continue;
            }
            if (const std::optional<engine::Vector2> bomb = FreeBomb(control)) {
                TapAt(host, *bomb);
                if (!RunUntil(host, [&] { return !control.AnyBombOffered(); })) {
                    engine::Log::Error("bot greedy: the tap on a free bomb did not use it");
                    return false;
                }
                ++end.bombs;
                ++bombs_;
                continue;
            }
            if (const std::optional<Move> move = BestMove(builder, control)) {
                const rules::Board before = builder.Codes();
                if (auto problem = DragPiece(host, move->slot, move->row, move->col)) {
                    engine::Log::Error("bot greedy: " + *problem);
                    return false;
                }
                RunUntil(host, ready);
                // A placement always changes the board; an unchanged one means the drag missed.
                if (builder.Codes() == before) {
                    engine::Log::Error("bot greedy: the drag of " + move->slot + " onto " + std::to_string(move->row) +
                                       " " + std::to_string(move->col) + " did not lay the piece");
                    return false;
                }
                ++placements_;
                clears_ += move->lines;
                continue;
            }
            if (const std::optional<std::string> lone = LoneStuckPiece(builder)) {
                if (auto problem = HoldPiece(host, *lone)) {
                    engine::Log::Error("bot greedy: " + *problem);
                    return false;
                }
                RunUntil(host, ready);
                continue;
            }
        }
        engine::Log::Error("bot greedy: a game went on past every limit");
        return false;
    }

    // The rotation guide holds the tray until its stuck piece has been turned to fit.
    static bool Guided() { return engine::Prefs::GetInt("RotateRulling") == 1; }

    // The guide as a player follows it: the rotate switch on, then taps on the stuck piece until it fits.
    bool FollowRotationGuide(Host& host, Builder& builder) {
        if (!UIManager::SwitchOn()) {
            if (!TapButton(host, kToolPanel, kRotateSwitch)) return false;
            RunFor(host, 30, [] { return UIManager::SwitchOn(); });
            return true;
        }
        const engine::Camera* camera = engine::Camera::main();
        for (const auto& [slot, piece] : PiecesOnHand(builder)) {
            auto* prop = piece->GetComponent<BlockProp>();
            if (!prop || prop->isusable || slot == "box" || !camera) continue;
            GameObject* holder = piece->transform().parent() ? &piece->transform().parent()->gameObject() : nullptr;
            auto* collider = holder ? holder->GetComponent<engine::BoxCollider>() : nullptr;
            if (!collider) break;
            if (++guideTaps_ > kGuideTaps) {
                engine::Log::Error("bot greedy: the rotation guide's piece in slot " + slot + " never came to fit");
                return false;
            }
            const engine::Vector3 at = camera->WorldToScreenPoint((collider->WorldMin() + collider->WorldMax()) * 0.5f);
            TapAt(host, {at.x, at.y});
            RunFor(host, 60, [] { return !Guided(); });
            if (!Guided()) guideTaps_ = 0;
            return true;
        }
        engine::Log::Error("bot greedy: the rotation guide runs with no stuck piece to turn");
        return false;
    }

    // The day's gift: collected with its button, and its coins let fly.
    // A fresh install starts in the tutorial: each step's piece is dragged into the one place it fits,
    // as the finger shows, until the endless game opens. False (logged) when a step does not take it.
    static bool PlayTutorial(Host& host) {
        for (int step = 0; step < kTutorialSteps && engine::Prefs::GetInt("Guidance") != 3; ++step) {
            const int before = engine::Prefs::GetInt("Guidance");
            const auto ready = [] {
                const BlockControl* control = BlockControl::Instance;
                const GameObject* piece = TutorialPiece();
                return control && piece && control->isuse && !control->Busy() && piece->GetComponent<BlockProp>()->isusable;
            };
            if (!RunFor(host, kEndFrames, ready)) break;
            const rules::CellOffset place = TutorialPiece()->GetComponent<BlockProp>()->vec;
            if (DragPiece(host, "1", place.y, place.x)) break;
            if (!RunFor(host, kEndFrames, [before] { return engine::Prefs::GetInt("Guidance") != before; })) break;
        }
        // The first endless tray comes in after the last step.
        if (engine::Prefs::GetInt("Guidance") == 3) return RunFor(host, kEndFrames, [] { return !BlockControl::Instance || BlockControl::Instance->isuse; });
        engine::Log::Error("bot greedy: the tutorial's step " + std::to_string(engine::Prefs::GetInt("Guidance")) +
                           " did not take its piece");
        return false;
    }
    // The piece a tutorial step lays in the middle slot.
    static GameObject* TutorialPiece() {
        const Builder* builder = Builder::Instance;
        const engine::Transform* slots = builder && builder->blockbuilder ? &builder->blockbuilder->transform() : nullptr;
        if (!slots || slots->childCount() < 2 || slots->GetChild(1)->childCount() == 0) return nullptr;
        return &slots->GetChild(1)->GetChild(0)->gameObject();
    }

    static bool TakeGift(Host& host) {
        if (!TapButton(host, kGiftPanel, kGiftCollect)) return false;
        if (RunFor(host, kEndFrames, [] { return !PanelOpen("getitemsBG"); })) return true;
        engine::Log::Error(std::string("bot greedy: the gift's collect button (") + kGiftCollect + ") did not close it");
        return false;
    }

    // Runs frames until done holds, at most frames of them.
    static bool RunFor(Host& host, int frames, const std::function<bool()>& done) {
        for (int i = 0; i < frames && !host.session().quitRequested(); ++i) {
            if (done()) return true;
            host.RunFrame();
        }
        return done();
    }

    // The revive offer: declined with its no-thanks button (usable after about 3 s), or accepted with
    // its watch button when told, the video then watched as the ad network shows it.
    bool AnswerRevive(Host& host, GameEnd& end) {
        if (options_.revive == BotOptions::Revive::Accept) {
            const int reviveCount = engine::Prefs::GetInt("CurState");
            if (!TapButton(host, "Canvas/Resurgence", kWatch)) return false;
            RunFor(host, kEndFrames, [] { return !PanelOpen("resurgence") || PanelOpen("settlement"); });
            // A revive leaves the game running after it ("CurState" 1); a video that could not be had
            // leaves the offer to run out.
            if (engine::Prefs::GetInt("CurState") == 1 && reviveCount != 1 && !PanelOpen("settlement")) {
                ++end.revives;
                ++revives_;
            }
            return true;
        }
        if (!TapButton(host, "Canvas/Resurgence", kNoThanks)) return false;
        RunFor(host, kEndFrames, [] { return !PanelOpen("resurgence"); });
        return true;
    }

    // The settlement's next button: the first tap may only finish the count-up, and the second
    // settlement ever takes taps only after its daily-puzzle ribbon; then the board resets and deals.
    bool LeaveSettlement(Host& host) {
        const auto closed = [] { return !PanelOpen("settlement"); };
        for (int tap = 0; tap < 20 && !closed(); ++tap) {
            // After a tap the panel may wait for the interstitial moment and then shrink away.
            if (!TapButton(host, "Canvas/Settlement", kSettlementNext, closed)) return false;
            RunFor(host, 30, closed);
        }
        if (!closed()) {
            engine::Log::Error("bot greedy: the settlement's next button did not close it");
            return false;
        }
        // The board reset clears the board and deals the next tray; nothing runs any more once it is over.
        const auto dealt = [&host] {
            return BlockControl::Instance && BlockControl::Instance->isuse && !BlockControl::Instance->Busy() &&
                   !host.session().Busy();
        };
        if (!RunFor(host, kEndFrames, dealt)) {
            engine::Log::Error("bot greedy: the next game's tray was never dealt");
            return false;
        }
        return true;
    }

    BotOptions options_;
    int placements_ = 0;
    int clears_ = 0;
    int bombs_ = 0;
    int revives_ = 0;
    int guideTaps_ = 0;
};

namespace {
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

std::unique_ptr<Bot> MakeBot(const std::string& name, BotOptions options) {
    if (name == "greedy") return std::make_unique<GreedyBot>(options);
    return nullptr;
}

std::string KnownBots() { return "greedy"; }

}  // namespace brevora
