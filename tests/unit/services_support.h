#pragma once
// The fixture the service-layer tests share: a fresh data folder, preferences in memory, every vendor
// stand-in back to its start, a fixed clock and random source, the network on, and a configuration the
// test chooses. Each test sets up its own SDKManager (never the process-wide one), so plug-ins and their
// events belong to that test alone.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/vendor/ad_network.h"
#include "platform/vendor/attribution.h"
#include "platform/vendor/game_services.h"
#include "platform/vendor/notifications.h"
#include "platform/vendor/review.h"
#include "platform/world.h"
#include "services/manager/sdk_manager.h"
#include "services/plugins/debug_log_sdk.h"
#include "test_support.h"

// Results print by name in failure messages.
namespace nuvel::sdk {
inline void PrintTo(RewardedVideoResult result, std::ostream* out) { *out << ResultName(result); }
inline void PrintTo(InterstitialResult result, std::ostream* out) { *out << ResultName(result); }
inline void PrintTo(RecommendResult result, std::ostream* out) { *out << ResultName(result); }
}  // namespace nuvel::sdk

namespace services_test {

using Json = nlohmann::json;
using nuvel::sdk::SDKManager;

// A configuration from toggles and values; android_push records are added by the tests that need them.
inline nuvel::IDConfig MakeConfig(std::vector<std::pair<std::string, bool>> toggles,
                                  std::vector<std::pair<std::string, std::string>> values) {
    nuvel::IDConfig config;
    for (auto& [name, on] : toggles) config.toggle.push_back({name, on});
    for (auto& [key, value] : values) config.kv.push_back({key, value});
    return config;
}

// Attribution on and passing events, so that every analytics event shows in the EventLog.
inline nuvel::IDConfig AnalyticsConfig() {
    return MakeConfig({{"AppsFlyerAdvanced", true}},
                      {{"AppsFlyerKey", "dev-key"}, {"AppId", "com.example.brevora"}, {"IronSourceAppKey", "ad-key"}});
}

class ServicesTest : public ::testing::Test {
protected:
    static inline const engine::DateTime kToday = engine::Clock::Make(2025, 3, 9, 10, 0, 0);

    void SetUp() override {
        engine::Files::SetDataFolder(folder_.path());
        engine::Prefs::Install(std::make_unique<engine::MemoryPrefs>());
        ResetStandIns();
        engine::Clock::Override(kToday);
        engine::Random::Seed(5);
        engine::Device::SetNetworkOverride(true);
        nuvel::sdk::DebugLogSDK::ClearForTest();
        SDKManager::UseSimulatedServices(false);
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        nuvel::Config::Use(nuvel::IDConfig{});
    }

    void TearDown() override {
        managers_.clear();
        ResetStandIns();
        nuvel::sdk::DebugLogSDK::ClearForTest();
        SDKManager::UseSimulatedServices(false);
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        nuvel::Config::Use(nuvel::IDConfig{});
        engine::Prefs::Install(nullptr);
    }

    static void ResetStandIns() {
        engine::AdNetwork::Instance().Reset();
        engine::Attribution::Instance().Reset();
        engine::GameServices::Instance().SignOut();
        engine::GameServices::Instance().Close();
        engine::LocalNotifications::Instance().Reload();
        engine::ReviewPrompt::Instance().Reset();
    }

    // A manager of this test, set up with the configuration given (a new run of the game, as far as the
    // plug-ins can tell: the stored preferences carry over).
    SDKManager& StartManager(nuvel::IDConfig config) {
        nuvel::Config::Use(std::move(config));
        managers_.push_back(std::make_unique<SDKManager>());
        managers_.back()->OnInit();
        return *managers_.back();
    }

    // Installed plug-in of type T, or null.
    template <class T> static T* Plugin(const SDKManager& manager) {
        for (const auto& plugin : manager.Plugins())
            if (auto* found = dynamic_cast<T*>(plugin.get())) return found;
        return nullptr;
    }

    // The EventLog's entries that have the member kind ("analytics", "ad", "leaderboard"), taking all.
    static std::vector<Json> Take(const std::string& kind) {
        std::vector<Json> found;
        for (auto& event : engine::EventLog::TakeAll())
            if (event.contains(kind)) found.push_back(event);
        return found;
    }
    static std::vector<std::string> TakeNames(const std::string& kind) {
        std::vector<std::string> names;
        for (const auto& event : Take(kind)) names.push_back(event[kind].get<std::string>());
        return names;
    }

    const std::filesystem::path& dataFolder() const { return folder_.path(); }

    // Its own time, clock, random source, device and event log; the stand-ins above are the
    // process's, as the vendor libraries they stand for would be.
    engine::World world_;
    engine::test_support::TempFolder folder_;
    engine::test_support::LogCapture log_;
    std::vector<std::unique_ptr<SDKManager>> managers_;
};

}  // namespace services_test
