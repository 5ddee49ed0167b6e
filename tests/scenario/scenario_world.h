#pragma once
// The real main scene, headless: fixed step, seeded random, fixed clock, no network, preferences in
// memory. A test acts like a player (press, move, release, drag) through a host and reads the state
// dump; small boards and trays are set up directly, the way a saved game would bring them back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/vendor/ad_network.h"

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/shade_control.h"
#include "platform/input.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "scene/drag_driver.h"
#include "scene/host_base.h"
#include "scene/reference_screen.h"
#include "scene/script.h"
#include "scene/session.h"

namespace brevora::scenario {

// A host without a window: frames run on demand, pictures are not taken.
class TestHost : public HostBase {
public:
    using HostBase::HostBase;
    bool Screenshot(const std::string& /*file*/) override { return false; }
};

// What the store of a player past the tutorial holds about it: both ways through (the two guided
// placements, or the skip) leave these. The first start of a day also opened the day's gift, which such
// a player has collected (the day of the month of the fixtures' date, the 9th).
inline std::vector<std::pair<std::string, std::int32_t>> PastTutorial() {
    return {{"Guidance", 3}, {"GuideFinish", 1}, {"GuidanceEnd", 1}, {"AwardDay", 9}};
}

class ScenarioWorld : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSeed = 7;

    // A test of the first start itself starts from an empty store; every other one from a player who
    // is past the tutorial.
    virtual bool FreshInstall() const { return false; }

    // Tests that need other start-up conditions override this before SetUp runs.
    virtual SessionOptions Options() const {
        SessionOptions options;
        options.dataDir = dataDir_.string();
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.seed = kSeed;
        options.date = "2025-03-09T10:00:00";
        options.network = false;
        options.memoryPrefs = true;
        if (!FreshInstall()) options.intPrefs = PastTutorial();
        return options;
    }

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "brevora-scenario-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir_ = pattern;
        session_ = std::make_unique<Session>(Options());
        ASSERT_TRUE(session_->Start());
        host_ = std::make_unique<TestHost>(*session_);
        runner_ = std::make_unique<ScriptRunner>(*host_, out_);
        InstallDragDriver();
        ASSERT_TRUE(runner_->Settle());
        ASSERT_NE(Builder::Instance, nullptr);
        ASSERT_NE(BlockControl::Instance, nullptr);
        ASSERT_NO_FATAL_FAILURE(CollectDailyGift());
        if (!StaysOnStartScreen()) {
            ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
        }
        Dump();  // start every test with no old events
    }

    // The game opens on the start screen; a test plays the endless game, entered as a player enters it
    // (the start screen's continue button), unless it is about the start screen itself.
    virtual bool StaysOnStartScreen() const { return false; }
    static constexpr const char* kContinueButton = "Canvas/StartPanel/StartButtons/Continue";
    void EnterEndlessGame() {
        ASSERT_NO_FATAL_FAILURE(CollectDailyGift());
        if (Dump()["screen"] != "start") return;  // an unfinished tutorial opens the game by itself
        const auto problem = Script(std::string("click ") + kContinueButton + "\nsettle");
        ASSERT_FALSE(problem) << *problem;
    }
    // The first start of a day opens the day's gift over the screen; a player collects it first.
    static constexpr const char* kGiftCollect = "Canvas/GetItems/getitemsBG/Collect";
    void CollectDailyGift() {
        const nlohmann::ordered_json panels = Dump()["panels"];
        if (std::find(panels.begin(), panels.end(), "getitemsBG") == panels.end()) return;
        const auto problem = Script(std::string("click ") + kGiftCollect + "\nsettle");
        ASSERT_FALSE(problem) << *problem;
    }

    void TearDown() override {
        runner_.reset();
        host_.reset();
        session_.reset();
        std::error_code error;
        std::filesystem::remove_all(dataDir_, error);
    }

    // The ad network lasts as long as the process: an ad an earlier test left on screen is closed.
    static void CloseLeftoverAd() {
        if (engine::AdNetwork::Instance().Overlay().visible) engine::AdNetwork::Instance().CloseOverlay();
    }

    // ---- acting ----------------------------------------------------------------------------------

    Host& host() { return *host_; }
    ScriptRunner& runner() { return *runner_; }
    void Frames(int n) { runner_->Frames(n); }
    bool Settle() { return runner_->Settle(); }
    std::optional<std::string> Drag(const std::string& slot, int row, int col) { return DragPiece(*host_, slot, row, col); }
    // Runs script lines; the error (with its line) or nothing.
    std::optional<std::string> Script(const std::string& text) {
        std::vector<ScriptError> errors;
        const auto commands = ParseScript(text, errors);
        if (!errors.empty()) return errors.front().message;
        ScriptError error;
        if (!runner_->Run(commands, error)) return error.message;
        return std::nullopt;
    }

    // ---- reading ---------------------------------------------------------------------------------

    // The state dump; its events are kept in events() until TakeEvents.
    nlohmann::ordered_json Dump() {
        nlohmann::ordered_json dump = session_->Dump();
        for (const auto& event : dump["events"]) events_.push_back(event);
        return dump;
    }
    std::vector<nlohmann::ordered_json> TakeEvents() {
        Dump();
        std::vector<nlohmann::ordered_json> taken;
        taken.swap(events_);
        return taken;
    }
    // The sounds played since the last TakeEvents / TakeSounds, in order.
    std::vector<std::string> TakeSounds() {
        std::vector<std::string> sounds;
        for (const auto& event : TakeEvents())
            if (event.contains("sound")) sounds.push_back(event["sound"].get<std::string>());
        return sounds;
    }
    std::vector<std::string> BoardRows() {
        std::vector<std::string> rows;
        const nlohmann::ordered_json dump = Dump();
        for (const auto& row : dump["board"]) rows.push_back(row.get<std::string>());
        return rows;
    }

    // Where a world point is drawn, in the script's reference pixels.
    static engine::Vector2 Reference(engine::Vector3 world) { return WorldToReference(world); }
    // A finger pressed where the dump says a piece is drawn picks it up (and lets go again).
    bool PressPicks(const nlohmann::ordered_json& entry) {
        TakeEvents();
        const std::string at = std::to_string(entry["x"].get<float>()) + " " + std::to_string(entry["y"].get<float>());
        if (Script("press " + at + "\nframes 2\nrelease\nsettle")) return false;
        for (const auto& event : TakeEvents())
            if (event.contains("sound") && event["sound"] == "block_pick") return true;
        return false;
    }

    Builder& builder() { return *Builder::Instance; }
    engine::GameObject* FindObject(const std::string& name) { return session_->world().Find("Game/" + name); }
    BlockControl& control() { return *BlockControl::Instance; }
    engine::GameObject* Cell(int row, int col) { return builder().Cell(row, col); }
    engine::GameObject* Marker(int row, int col) { return &Cell(row, col)->transform().GetChild(0)->gameObject(); }
    engine::GameObject* Slot(int slot) { return &builder().blockbuilder->transform().GetChild(slot)->gameObject(); }
    // The piece resting in (or picked from) a tray slot, or null.
    engine::GameObject* Piece(int slot) {
        engine::Transform& holder = Slot(slot)->transform();
        return holder.childCount() > 0 ? &holder.GetChild(0)->gameObject() : nullptr;
    }
    static BlockProp& Prop(engine::GameObject* piece) { return *piece->GetComponent<BlockProp>(); }
    static engine::Transform& CellsOf(engine::GameObject* piece) { return *piece->transform().GetChild(0); }
    static std::string MaterialName(engine::GameObject* object) {
        auto* renderer = object->GetComponent<engine::MeshRenderer>();
        return renderer && renderer->material ? renderer->material->name : "";
    }

    // ---- setting up ------------------------------------------------------------------------------

    // Ten rows of ten digits, row 0 first: the cell codes, with their block visuals.
    void SetBoard(const std::vector<std::string>& rows) {
        ASSERT_EQ(rows.size(), 10u);
        for (int r = 0; r < 10; ++r) {
            ASSERT_EQ(rows[r].size(), 10u) << "row " << r;
            for (int c = 0; c < 10; ++c) {
                const int code = rows[r][c] - '0';
                Grid* grid = builder().gridstate[r][c];
                grid->gridblockdata = code;
                grid->isstar = false;
                engine::Transform& cell = Cell(r, c)->transform();
                cell.GetChild(0)->gameObject().SetActive(false);
                cell.GetChild(1)->gameObject().SetActive(code > 0);
            }
        }
        // A board laid under the tray of another board may leave that tray stuck for a moment; the bombs
        // it was offered go, and the detection offers them again if the new board leaves it stuck.
        control().ResetBombs();
        control().DetectionResidue();
    }

    // One template number per slot from slot 0 (0 leaves the slot empty), dealt as the tray deals:
    // resting over the slot at tray scale with its shadow, then the no-move detection.
    void SetTray(const std::vector<int>& templates) {
        Builder& b = builder();
        for (int slot = 0; slot < 3; ++slot) {
            engine::Transform& holder = Slot(slot)->transform();
            while (holder.childCount() > 0) {
                engine::GameObject* old = &holder.GetChild(0)->gameObject();
                old->SetActive(false);
                old->transform().SetParent(&b.underblockcycle->transform(), true);
            }
            if (slot >= static_cast<int>(templates.size()) || templates[slot] == 0) continue;
            engine::GameObject* piece = b.Creation(templates[slot]);
            ASSERT_NE(piece, nullptr) << "template " << templates[slot];
            BlockProp& prop = Prop(piece);
            prop.isstar = false;
            prop.starpos = -1;
            prop.currotateindex = 0;
            piece->transform().SetParent(&holder, false);
            const engine::Vector3 at = holder.position();
            piece->transform().SetLocalRotation(engine::Quaternion::identity());
            piece->transform().SetLocalScale({b.zoom, b.zoom, b.zoom});
            piece->transform().SetPosition({at.x, at.y + prop.rotateoffestY[0] * b.zoom, at.z});
            piece->SetActive(true);
            prop.initialpos = piece->transform().position();
            ShadeControl::Instance->UnderShadeBuilder(piece);
        }
        control().ResetBombs();
        control().DetectionResidue();
        control().isuse = true;
    }

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TestHost> host_;
    std::ostringstream out_;
    std::unique_ptr<ScriptRunner> runner_;
    std::vector<nlohmann::ordered_json> events_;
};

}  // namespace brevora::scenario
