#pragma once
// Game services over the platform's game-services layer: sign-in, the best-score and play-time
// leaderboards, achievements, and the review prompt that becomes available with the first sign-in.
#include "services/plugins/game_center_base.h"

namespace nuvel::sdk {

class AndroidGameCenter : public GameCenterBase {
public:
    static constexpr const char* kReviewObjectName = "InappReview";
    // Progress at which an achievement counts as unlocked.
    static constexpr double kAchievementComplete = 100;

    void Login(LoginCallback callback = {}) override;
    bool IsAuthenticated() override;
    void ShowLeaderboard() override;
    void ShowAchievements() override;
    // Signed out: nothing happens and the callback is not called.
    void RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback = {}) override;
    void RecordAchievement(const std::string& key, double value, SuccessCallback callback = {}) override;
    // Logs an error before the first sign-in attempt has made the review prompt.
    void FiveStars() override;

private:
    void CreateReviewObject();
};

}  // namespace nuvel::sdk
