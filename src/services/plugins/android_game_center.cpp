/*
 * Signs the player in to the platform's game services and sends scores and unlocked achievements
 * there; the score, achievement and screen calls do nothing while signed out. Login comes first:
 * its answer also puts a review component into the current scene, and FiveStars later reaches that
 * component through the static AndroidFiveStar::Instance. The sign-in state is not kept here but
 * asked of the service at each call.
 */
#include "services/plugins/android_game_center.h"

#include "framework/util/config.h"
#include "platform/log.h"
#include "platform/vendor/game_services.h"
#include "platform/world.h"
#include "services/plugins/android_five_star.h"

namespace nuvel::sdk {

namespace {
engine::GameServices& Services() { return engine::GameServices::Instance(); }
}  // namespace

void AndroidGameCenter::Login(LoginCallback callback) {
    // The flag passed in tells only whether scores are kept on disk, so success is asked of the
    // service. The review object is made after a failed sign-in too, and before the caller's
    // callback runs.
    Services().SignIn([this, callback = std::move(callback)](bool keptOnDisk) {
        const bool success = Services().IsSignedIn();
        const std::string message = !success     ? "Login Failed!"
                                    : keptOnDisk ? "Login Success!"
                                                 : "Login Success! (scores kept for this session only)";
        engine::Log::Info("AndroidGameCenter: " + message);
        CreateReviewObject();
        if (callback) callback(success, message);
    });
}

// Instance is set in the component's Awake and cleared in its OnDestroy, so a Login after the
// component is gone makes a new one. Without a world nothing is made, and the next Login tries
// again.
void AndroidGameCenter::CreateReviewObject() {
    // Every sign-in attempt would make one; one review prompt is all the game needs.
    if (AndroidFiveStar::Instance) return;
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Warning("AndroidGameCenter: no scene for the review prompt");
        return;
    }
    world->CreateObject(kReviewObjectName)->AddComponent<AndroidFiveStar>();
}

bool AndroidGameCenter::IsAuthenticated() { return Services().IsSignedIn(); }

void AndroidGameCenter::ShowLeaderboard() {
    if (!IsAuthenticated()) return;
    Services().ShowLeaderboard(Config::ID().GetValue("HighScore").value_or(""));
}

// The platform layer has no achievements screen of its own; unlocked achievements live in its database.
void AndroidGameCenter::ShowAchievements() {
    if (!IsAuthenticated()) return;
    engine::Log::Info("AndroidGameCenter: no achievements screen on this platform");
}

void AndroidGameCenter::RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback) {
    if (!IsAuthenticated()) return;
    Services().ReportScore(key, value, [callback = std::move(callback)](bool ok) {
        if (callback) callback(ok);
    });
}

void AndroidGameCenter::RecordAchievement(const std::string& key, double value, SuccessCallback callback) {
    if (!IsAuthenticated()) return;
    // A value of 100 or more is sent as an unlock and the service's answer reaches the callback;
    // 99.5 sends nothing and reports true at once.
    if (value >= kAchievementComplete) {
        Services().UnlockAchievement(key, [callback = std::move(callback)](bool ok) {
            if (callback) callback(ok);
        });
        return;
    }
    // Partial progress is the platform's to show; the local layer keeps unlocks only.
    if (callback) callback(true);
}

void AndroidGameCenter::FiveStars() {
    if (!AndroidFiveStar::Instance) {
        engine::Log::Error("AndroidGameCenter: FiveStars before sign-in; no review prompt");
        return;
    }
    AndroidFiveStar::Instance->OpenReview();
}

}  // namespace nuvel::sdk
