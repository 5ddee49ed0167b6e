#pragma once
// Game services without a platform, for development: sign-in always succeeds and every record is only
// logged. Play time is counted and stored like on the real plug-in.
#include "services/plugins/game_center_base.h"

namespace nuvel::sdk {

class SimulatorGameCenter : public GameCenterBase {
public:
    void Login(LoginCallback callback = {}) override;
    bool IsAuthenticated() override { return m_IsAuthenticated; }
    void ShowLeaderboard() override;
    void ShowAchievements() override {}
    void RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback = {}) override;
    void RecordAchievement(const std::string& key, double value, SuccessCallback callback = {}) override;
    void FiveStars() override {}

private:
    bool m_IsAuthenticated = false;
};

}  // namespace nuvel::sdk
