#include "scene/session.h"

#include <filesystem>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/component_registry.h"
#include "platform/device.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/prefs.h"
#include "platform/program_identity.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "scene/drag_driver.h"
#include "scene/game_components.h"
#include "scene/state_dump.h"
#include "services/manager/sdk_manager.h"
#include "sounds/game_sounds.h"

namespace brevora {

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Every folder the program's data and assets are named after.
const ProgramIdentity kIdentity{.folderName = "brevora", .userAgent = "Brevora"};

bool HasAssets(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder / "scene" / "main.json", ec);
}

}  // namespace

std::string FindAssetsFolder(const std::string& given, const std::string& programPath) {
    if (!given.empty()) return given;
    std::error_code ec;
    // The program as started and, when it was started through a link or the search path, where it is.
    std::vector<fs::path> programs = {fs::weakly_canonical(fs::path(programPath), ec)};
    if (const fs::path running = fs::read_symlink("/proc/self/exe", ec); !ec) programs.push_back(running);
    // Beside the program, in the source tree the program was built from, or under an install prefix.
    for (const fs::path& program : programs) {
        for (fs::path at = program.parent_path(); !at.empty(); at = at.parent_path()) {
            if (HasAssets(at / "assets")) return (at / "assets").string();
            if (HasAssets(at / "share" / kIdentity.folderName / "assets"))
                return (at / "share" / kIdentity.folderName / "assets").string();
            if (at == at.root_path()) break;
        }
    }
    if (HasAssets("assets")) return "assets";
    return "/usr/share/" + kIdentity.folderName + "/assets";
}

Session::Session(SessionOptions options) : options_(std::move(options)) {}

Session::~Session() {
    world_.reset();
    Http::Shutdown();
    // The store's last commit may log; do it now rather than during static teardown.
    Prefs::Commit();
    Prefs::Install(nullptr);
}

bool Session::Start() {
    Program::SetIdentity(kIdentity);
    if (!options_.dataDir.empty()) Files::SetDataFolder(options_.dataDir);
    std::error_code ec;
    fs::create_directories(Files::DataFolder(), ec);
    Files::RemoveStaleTemporaries();
    if (!fs::exists(options_.assetsDir + "/" + options_.scene, ec)) {
        Log::Error("assets not found in '" + options_.assetsDir + "' (use --assets-dir)");
        return false;
    }
    Files::SetAssetsFolder(options_.assetsDir);
    Http::SetNetworkEnabled(options_.network.value_or(true));
    if (options_.memoryPrefs) {
        Prefs::Install(std::make_unique<MemoryPrefs>());
    } else {
        Prefs::Install(std::make_unique<SqlitePrefs>(Files::DataFolder() / "prefs.db"));
    }
    for (const auto& [key, value] : options_.intPrefs) Prefs::SetInt(key, value);
    if (options_.realAudio) {
        Audio::Install(std::make_unique<SdlMixerAudio>());
    } else {
        Audio::Install(std::make_unique<NullAudio>());
    }
    // Read by the service layer's set-up, which the scene root starts while the scene loads.
    nuvel::sdk::SDKManager::UseSimulatedServices(options_.simulatedServices);
    RegisterEngineComponents();
    RegisterGameComponents();

    // From here on the engine's state is this world's own, fresh.
    world_ = std::make_unique<World>();
    world_->SetCommitHook([] { Prefs::Commit(); Log::Flush(); });
    Resources::SetRoot(options_.assetsDir);
    if (options_.seed) Random::Seed(*options_.seed);
    if (options_.date) {
        auto when = Clock::Parse(*options_.date);
        if (!when) {
            Log::Error("bad date '" + *options_.date + "' (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
            return false;
        }
        Clock::Override(*when);
    }
    Device::SetNetworkOverride(options_.network);
    Screen::SetSize(options_.screenWidth, options_.screenHeight);
    RegisterGameSounds();
    InstallDragDriver();
    InstallFrameSystems(*world_);
    if (!LoadScene(*world_, options_.assetsDir + "/" + options_.scene)) return false;
    return true;
}

std::uint64_t Session::frame() const { return world_->context().time.frame; }

void Session::BeginFrame(double unscaledDelta) {
    World::Scope scope(*world_);
    MainQueue::Drain();
    Audio::Backend().Poll();
    UiInput::Process();
    AdNetwork::Instance().Advance(unscaledDelta);
    if (Clock::IsOverridden()) Clock::Advance(unscaledDelta);
    world_->BeginFrame(unscaledDelta);
}

void Session::EndFrame() { world_->EndFrame(); }

void Session::Pause(bool paused) { world_->SendApplicationPause(paused); }

void Session::Focus(bool focused) { world_->SendApplicationFocus(focused); }

void Session::Quit() {
    if (quitSent_) return;
    quitSent_ = true;
    quitRequested_ = true;
    world_->SendApplicationQuit();
    Prefs::Commit();
}

// Every animation of the game is a sequence, a tween or an effect of the world.
bool Session::Busy() const { return world_->Busy(); }

nlohmann::ordered_json Session::Dump() {
    World::Scope scope(*world_);
    nlohmann::ordered_json dump;
    dump["frame"] = Time::frameCount();
    dump["time"] = Time::timeExact();
    FillGameState(dump);
    dump["busy"] = Busy();
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (auto& event : EventLog::TakeAll()) events.push_back(nlohmann::ordered_json(event));
    dump["events"] = events;
    return dump;
}

}  // namespace brevora
