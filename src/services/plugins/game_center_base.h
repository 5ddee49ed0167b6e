#pragma once
// The base of the game-services plug-ins: counts the player's game time and, while signed in, turns it
// into whole recorded seconds at a random threshold, kept locally under "game_center_total_time" and
// reported to the play-time leaderboard named by the configuration value "GameTime".
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class GameCenterBase : public SDKBase, public IGameCenter {
public:
    static constexpr const char* kTotalTimeKey = "game_center_total_time";
    static constexpr double kFirstThreshold = 61;
    static constexpr int kThresholdMin = 30;
    static constexpr int kThresholdMax = 60;  // included

    void OnInit() override;
    void OnUpdate() override;

    void Login(LoginCallback /*callback*/ = {}) override {}
    bool IsAuthenticated() override { return false; }
    void ShowLeaderboard() override {}
    void ShowAchievements() override {}
    void RecordRank(const std::string& /*key*/, std::int32_t /*value*/, SuccessCallback /*callback*/ = {}) override {}
    void RecordAchievement(const std::string& /*key*/, double /*value*/, SuccessCallback /*callback*/ = {}) override {}
    void FiveStars() override {}

    // Total recorded seconds of play, from local storage (0 when unset). Throws StorageError when the
    // stored item is damaged; the next recording then moves it aside and counts again from 0.
    double total_time() const;
    // Stores the total and, when play-time recording is on and the player is signed in, reports it.
    void set_total_time(double seconds);
    // Draws the next recording threshold.
    void RandomTimeThresdhold();

    double Threshold() const { return CONST_TIME; }
    double PendingTime() const { return m_time; }

protected:
    bool m_isGameTimeEnabled = false;
    double m_time = 0;
    double CONST_TIME = kFirstThreshold;
};

}  // namespace nuvel::sdk
