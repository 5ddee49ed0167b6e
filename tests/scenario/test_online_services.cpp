// The online services in the real scene, with the network on and both servers on loopback: every request
// of the online-time reporter and the cross promotion shows in the state dump's events, and the
// promotion's view opens over the game and closes again under a player's tap.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/offscreen.h"
#include "platform/prefs.h"
#include "scenario_world.h"
#include "services/manager/sdk_manager.h"
#include "services/online/app_recommend.h"
#include "services/online/app_recommend_sdk.h"
#include "services/online/online_time_http.h"
#include "services/online/ui_recommend.h"

// Runs the online services against a child server process and compares two records of their
// traffic: the server's own log and the events of the state dump. The fixture starts the server,
// points the configuration at its port and then brings up the scene. Tests step frames until the
// log shows a request, because answers arrive in real time while the game advances by frames.
// Teardown takes the scene down first, then the overrides, and the server goes last with the
// fixture object.
extern char** environ;

namespace brevora::scenario {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// tests/fixtures/online_server.py as a child process: both services on one loopback port, every request
// it answered kept in a log the test reads.
class Servers {
public:
    // Any failure on the way leaves port_ at 0, which running() reports as not started; the
    // constructor itself raises nothing for a failed pipe or spawn.
    Servers() {
        char pattern[] = "/tmp/brevora-online-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // The child keeps just the duplicates on its standard streams. If it also inherited
        // input[1], closing stdin_ here would never give it an end of file.
        for (const int fd : {input[0], input[1], output[0], output[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> arguments = {"python3", BREVORA_SOURCE_DIR "/tests/fixtures/online_server.py",
                                              BREVORA_SOURCE_DIR "/tests/fixtures/recommend/promo.jpg", Log()};
        // argv points into the strings of arguments, so that vector must stay alive and unchanged
        // until the spawn call returns.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        // Held open for as long as the server should run; the destructor closes it.
        stdin_ = input[1];
        // "port N", as soon as it listens.
        std::string line;
        // The announcement may come in pieces, so it is gathered up to the newline. The 10 s limit
        // applies to each wait, not to the whole loop. With the parent's copy of the write end
        // closed, a child that dies early ends the loop through a read of 0.
        pollfd wait{output[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&wait, 1, 10'000) > 0) {
            char buffer[64];
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
        // "port 40123\n" leaves "40123\n" after the prefix, and stoi stops at the newline.
        if (line.rfind("port ", 0) == 0) port_ = std::stoi(line.substr(5));
    }
    // The HTTP side is shut down while the server is still there. Input must be closed before
    // waitpid, which has no time limit and relies on the child exiting at end of input. The folder
    // goes last, since the child logs into it.
    ~Servers() {
        engine::Http::Shutdown();
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    bool running() const { return port_ > 0; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The requests answered so far: method, path and, for the statistics, the result sent.
    std::vector<std::string> Seen() const {
        // The log is read from the start on each call, so results accumulate over the whole test;
        // a log that does not exist yet gives an empty list.
        std::vector<std::string> seen;
        std::ifstream log(Log());
        for (std::string line; std::getline(log, line);) {
            // With exceptions turned off, an incomplete line comes back as a discarded value
            // instead of throwing.
            const Json entry = Json::parse(line, nullptr, false);
            if (entry.is_discarded()) continue;  // being written
            std::string text = entry["method"].get<std::string>() + " " + entry["path"].get<std::string>();
            if (entry["path"] == "/referral/statistics") text += " " + ResultOf(entry["body"].get<std::string>());
            seen.push_back(text);
        }
        return seen;
    }
    // True for at least that many matches since the server started, so waiting for a second
    // request means passing 2, not 1.
    bool Saw(const std::string& request, std::size_t times = 1) const {
        const auto seen = Seen();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), request)) >= times;
    }

private:
    std::string Log() const { return (folder_ / "requests.jsonl").string(); }
    // Takes everything after the first "t=", so the result has to be the last field: "a=1&t=show"
    // gives "show".
    static std::string ResultOf(const std::string& form) {
        const std::size_t at = form.find("t=");
        return at == std::string::npos ? "" : form.substr(at + 2);
    }
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

class OnlineServices : public ScenarioWorld {
protected:
    SessionOptions Options() const override {
        SessionOptions options = ScenarioWorld::Options();
        options.network = true;
        return options;
    }
    // The configuration and the URL opener are set before ScenarioWorld::SetUp, so whatever it
    // starts already sees them. If the server is not running, the assertion returns early and the
    // test body is skipped, though TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(servers_.running()) << "tests/fixtures/online_server.py did not start";
        // The shipped configuration, with this test's servers in place of the deployment's.
        std::ifstream file(BREVORA_SOURCE_DIR "/assets/config/IDConfig_Android.json");
        nuvel::IDConfig config = Json::parse(file).get<nuvel::IDConfig>();
        // This address is a prefix ending in a slash, to which "insert" or "addOnLineTime" is
        // joined; the promotion's address below has no path.
        config.kv.push_back({OnlineTimeHttp::kServerKey, servers_.Address() + "/wz/"});
        config.kv.push_back({Recommend::AppRecommend::kServerKey, servers_.Address()});
        config.kv.push_back({Recommend::AppRecommend::kAppKeyKey, "brevora-test"});
        nuvel::Config::Use(config);
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        // Records the address and reports success, so no browser is opened. It captures this, so
        // TearDown has to remove it before the fixture is destroyed.
        engine::Device::SetUrlOpenerForTest([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        ScenarioWorld::SetUp();
    }
    void TearDown() override {
        ScenarioWorld::TearDown();
        engine::Device::SetUrlOpenerForTest(nullptr);
        nuvel::Config::ForgetForTests();
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
    }

    // Frames until the servers have seen what the test waits for (their answers take real time).
    bool FramesUntil(const std::function<bool()>& done) {
        // The deadline is wall-clock time, independent of how much game time the frames cover.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(1ms);
        }
        // The server's log can satisfy done() before the game has handled the answer; two more
        // frames give it the chance.
        Frames(2);
        return true;
    }
    // Returns the requests since the previous call, which is why the heartbeat check can expect a
    // list of exactly one.
    std::vector<std::string> RequestEvents() {
        std::vector<std::string> requests;
        for (const auto& event : TakeEvents())
            if (event.contains("http")) requests.push_back(event["http"].get<std::string>() + " " + event["url"].get<std::string>());
        return requests;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    Servers servers_;
    std::vector<std::string> opened_;
};

TEST_F(OnlineServices, EveryRequestShowsInTheDumpsEvents) {
    ASSERT_TRUE(FramesUntil([&] { return servers_.Saw("POST /wz/addOnLineTime") && servers_.Saw("GET /pics/moon/se.jpg"); }));
    const auto requests = RequestEvents();
    const std::string base = servers_.Address();
    EXPECT_TRUE(Has(requests, "POST " + base + "/wz/insert"));
    EXPECT_TRUE(Has(requests, "POST " + base + "/wz/addOnLineTime"));
    EXPECT_TRUE(Has(requests, "GET " + base + "/referral/list")) << "without the query and its device identifier";
    EXPECT_TRUE(Has(requests, "GET " + base + "/pics/moon/se.jpg"));

    // The heartbeat, 15 s of game time later.
    ASSERT_FALSE(Script("wait 15"));
    // The first report was already seen above, so the heartbeat is the second match in the log.
    ASSERT_TRUE(FramesUntil([&] { return servers_.Saw("POST /wz/addOnLineTime", 2); }));
    EXPECT_EQ(RequestEvents(), std::vector<std::string>{"POST " + base + "/wz/addOnLineTime"});
}

TEST_F(OnlineServices, ThePromotionOpensOverTheGameAndAPlayersTapClosesIt) {
    // Instance is tested first because the wait may begin before it exists.
    ASSERT_TRUE(FramesUntil([] { return Recommend::AppRecommend::Instance && Recommend::AppRecommend::Instance->isLoaded; }));
    engine::Prefs::SetInt("Recommand", 1);
    nuvel::sdk::AppRecommendSDK* plugin = nullptr;
    for (const auto& installed : nuvel::sdk::SDKManager::Instance().Plugins())
        if (auto* found = dynamic_cast<nuvel::sdk::AppRecommendSDK*>(installed.get())) plugin = found;
    ASSERT_NE(plugin, nullptr);
    std::vector<nuvel::sdk::RecommendResult> results;
    // The callback runs once for the display and again for the dismissal, so results must outlive
    // the view.
    plugin->ShowRecommend([&](nuvel::sdk::RecommendResult result) { results.push_back(result); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(results, std::vector<nuvel::sdk::RecommendResult>{nuvel::sdk::RecommendResult::DISPLAY});
    ASSERT_TRUE(FramesUntil([&] { return servers_.Saw("POST /referral/statistics show"); }));
    if (const char* keep = std::getenv("BREVORA_KEEP_SCREENSHOT")) {
        EXPECT_TRUE(engine::SaveOffscreenScreenshot(host().session().world(), keep, 640, 1136));
    }

    // Over the game: a piece dragged from the tray under it never reaches the board.
    const std::vector<std::string> board = BoardRows();
    Drag("0", 4, 4);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(BoardRows(), board);
    // Still one result: the drag did not dismiss the view either.
    EXPECT_EQ(results.size(), 1u);

    ASSERT_FALSE(Script("click AppRecommend/UIRecommend/Sheet/Card/Later\nsettle"));
    EXPECT_EQ(results, (std::vector<nuvel::sdk::RecommendResult>{nuvel::sdk::RecommendResult::DISPLAY,
                                                                  nuvel::sdk::RecommendResult::DISMISS}));
    EXPECT_FALSE(Recommend::AppRecommend::Instance->uiRecommend->shown());
    // Declining with Later must not lead to the promoted page; the opener set in SetUp would have
    // recorded it.
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace brevora::scenario
