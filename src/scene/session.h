#pragma once
// One run of the game, shared by every host: installs the engine's backends (preferences, audio,
// clock, random, network), loads the main scene and advances it a frame at a time. The desktop
// window, the headless runner and the scenario tests all drive a Session.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/world.h"

namespace engine {
class AudioBackend;
}

namespace brevora {

struct SessionOptions {
    std::string dataDir;                 // empty: the user's data folder
    std::string assetsDir;               // empty: found beside the program
    std::optional<std::uint32_t> seed;   // fixed random source
    std::optional<std::string> date;     // fixed local clock "YYYY-MM-DD[THH:MM:SS]"
    std::optional<bool> network;         // forced reachability
    int screenWidth = 640;
    int screenHeight = 1136;
    bool memoryPrefs = false;            // tests: keep preferences in memory only
    bool realAudio = false;              // desktop: open the audio device
    bool simulatedServices = false;      // development: simulated advertising and game services
    std::string scene = "scene/main.json";
    // Integer preferences written into the store before the scene wakes (tests start a player past the
    // tutorial so); a key the store holds already is written over.
    std::vector<std::pair<std::string, std::int32_t>> intPrefs;
};

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False (with a log line) when the assets cannot be found or the scene does not load.
    bool Start();

    // One frame of the fixed order: input has been fed by the host before BeginFrame.
    void BeginFrame(double unscaledDelta);
    void EndFrame();
    void Frame(double unscaledDelta) {
        BeginFrame(unscaledDelta);
        EndFrame();
    }

    void Pause(bool paused);
    void Focus(bool focused);
    // Sends the quit event (the game records its statistics) and commits the preferences.
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    engine::World& world() { return *world_; }
    const SessionOptions& options() const { return options_; }
    std::uint64_t frame() const;

    // The state dump: one JSON object; events are those since the previous dump.
    nlohmann::ordered_json Dump();
    // True while anything a "settle" waits for is running.
    bool Busy() const;

    static constexpr double kFixedStep = 1.0 / 60.0;

private:
    SessionOptions options_;
    std::unique_ptr<engine::World> world_;
    bool quitRequested_ = false;
    bool quitSent_ = false;
};

// Finds the asset folder: the given one, else "assets" beside the program or a folder above it (the
// source tree it was built from), else the share folder of the prefix it is installed under, else
// "assets" in the working folder, else /usr/share/brevora/assets. The one place assets are looked for.
std::string FindAssetsFolder(const std::string& given, const std::string& programPath);

}  // namespace brevora
