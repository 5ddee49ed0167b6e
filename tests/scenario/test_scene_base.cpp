// The scene root in the real scene: the service layer is up before the first frame, the first
// activation signs in and makes the online-time object, pause and resume reach the plug-ins, and a
// rewarded video asked for through the manager runs its course in the game's frames.
#include <algorithm>

#include "framework/scene/scene_base.h"
#include "platform/log.h"
#include "platform/vendor/ad_network.h"
#include "platform/vendor/game_services.h"
#include "scenario_world.h"
#include "services/manager/sdk_manager.h"

namespace brevora::scenario {
namespace {

using nuvel::sdk::RewardedVideoResult;
using nuvel::sdk::SDKManager;

// Tests here steer the game through Script, which gives back a problem text when a command fails
// and nothing when it works, so ASSERT_FALSE around it means the commands ran.
class SceneRoot : public ScenarioWorld {
protected:
    // Subscribes for the length of the action only, so the lines hold nothing logged earlier. The
    // handler writes to a local by reference, so it must be unsubscribed before the return. A
    // failed ASSERT inside the action leaves only the lambda, so Unsubscribe is still reached.
    std::vector<std::string> LogLinesOf(const std::function<void()>& action) {
        std::vector<std::string> lines;
        const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) { lines.push_back(m.text); });
        action();
        engine::Log::Unsubscribe(token);
        return lines;
    }
    // Compares whole lines, not parts of them: a changed prefix or an added word in a log text
    // makes the tests fail.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(SceneRoot, StartsTheServicesSignsInAndMakesTheOnlineTimeObject) {
    ASSERT_NE(nuvel::SceneBase::Instance, nullptr);
    EXPECT_TRUE(SDKManager::Instance().IsInitialized());
    EXPECT_TRUE(SDKManager::Instance().IsAuthenticated());
    EXPECT_TRUE(engine::GameServices::Instance().IsSignedIn());
    EXPECT_NE(host().session().world().Find(nuvel::SceneBase::kOnlineTimeObjectName), nullptr);
}

TEST_F(SceneRoot, PauseAndResumeAreForwardedWithTheirLogLines) {
    const auto paused = LogLinesOf([&] { ASSERT_FALSE(Script("pause")); });
    EXPECT_TRUE(Has(paused, "SceneBase: application paused"));
    EXPECT_TRUE(Has(paused, "IronSourceSDK: pause"));
    const auto resumed = LogLinesOf([&] { ASSERT_FALSE(Script("resume")); });
    EXPECT_TRUE(Has(resumed, "SceneBase: application resumed"));
    EXPECT_TRUE(Has(resumed, "IronSourceSDK: resume"));
}

TEST_F(SceneRoot, ARewardedVideoEndsWithItsDismissInTheGamesFrame) {
    ASSERT_FALSE(Script("network on\nads ready\nframes 1"));
    // Drops the events of the set-up, so that the loop at the end sees only those of the video.
    TakeEvents();
    std::vector<RewardedVideoResult> results;
    SDKManager::Instance().ShowRewardedVideo([&](RewardedVideoResult result) { results.push_back(result); });
    // No frame has run since the request, so DISPLAY has to arrive within the call itself.
    EXPECT_EQ(results, std::vector<RewardedVideoResult>{RewardedVideoResult::DISPLAY});
    EXPECT_TRUE(engine::AdNetwork::Instance().Overlay().visible);
    ASSERT_FALSE(Script("ads watch full\nframes 1"));
    // One frame after the full watch is enough for both remaining results, and the reward comes
    // before the dismiss.
    EXPECT_EQ(results, (std::vector<RewardedVideoResult>{RewardedVideoResult::DISPLAY, RewardedVideoResult::REWARDED,
                                                          RewardedVideoResult::DISMISS}));
    std::vector<std::string> ads;
    bool counted = false;
    // Both kinds of event are picked out in one pass, because TakeEvents hands the events over and
    // a second call would not return them.
    for (const auto& event : TakeEvents()) {
        if (event.contains("ad")) ads.push_back(event["ad"].get<std::string>());
        if (event.contains("analytics") && event["analytics"] == "RWDNum") counted = true;
    }
    EXPECT_TRUE(counted) << "the video on screen is counted";
    EXPECT_NE(std::find(ads.begin(), ads.end(), "rewarded_opened"), ads.end());
    EXPECT_NE(std::find(ads.begin(), ads.end(), "rewarded_closed"), ads.end());
}

}  // namespace
}  // namespace brevora::scenario
