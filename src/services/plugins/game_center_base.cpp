#include "services/plugins/game_center_base.h"

#include <algorithm>
#include <cmath>

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "services/online/damaged_item.h"

namespace nuvel::sdk {

namespace {
// A leaderboard score is a 32-bit number.
constexpr double kMaxSeconds = 2147483647.0;

std::string GameTimeLeaderboard() { return Config::ID().GetValue("GameTime").value_or(""); }
}  // namespace

void GameCenterBase::OnInit() {
    m_isGameTimeEnabled = !GameTimeLeaderboard().empty();
    RandomTimeThresdhold();
}

void GameCenterBase::RandomTimeThresdhold() {
    CONST_TIME = engine::Random::Range(kThresholdMin, kThresholdMax + 1);
}

void GameCenterBase::OnUpdate() {
    m_time += engine::Time::deltaTime();
    // Time keeps adding up while signed out and is recorded in one step after sign-in.
    if (!IsAuthenticated()) return;
    if (m_time <= CONST_TIME) return;
    const double whole = std::floor(m_time);
    m_time -= whole;
    double recorded = 0;
    try {
        recorded = total_time();
    } catch (const StorageError&) {
        // Logged by the read. The damaged item goes aside, kept for inspection, and the count starts
        // again from these seconds rather than stopping for as long as the file stays.
        SetDamagedItemAside(kTotalTimeKey, "GameCenter");
    }
    try {
        set_total_time(recorded + whole);
    } catch (const StorageError& error) {
        engine::Log::Error(std::string("GameCenter: play time not recorded: ") + error.what());
    }
    RandomTimeThresdhold();
}

double GameCenterBase::total_time() const { return NuvelUtil::Instance().GetItem(kTotalTimeKey, 0.0); }

void GameCenterBase::set_total_time(double seconds) {
    NuvelUtil::Instance().SetItem(kTotalTimeKey, seconds);
    if (m_isGameTimeEnabled && IsAuthenticated())
        RecordRank(GameTimeLeaderboard(), static_cast<std::int32_t>(std::clamp(std::trunc(seconds), 0.0, kMaxSeconds)));
}

}  // namespace nuvel::sdk
