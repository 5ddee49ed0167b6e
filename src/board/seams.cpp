#include "board/seams.h"

#include <iterator>
#include <string>

#include "board/builder.h"
#include "modes/challenge_info.h"
#include "modes/level_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

// The day's cards until the daily draw exists: two easy levels of either kind and a hard one.
struct DayPick {
    Target kind;
    int levelId;
};
constexpr DayPick kDayPicks[] = {{Target::Cleard, 102}, {Target::Gather, 101}, {Target::Cleard, 0}};

// The goal count of a level: the target of its record.
int LevelGoal(Target kind, int levelId) {
    LevelManager* levels = LevelManager::Instance;
    if (!levels) {
        engine::Log::Error("DailyChallenges: no LevelManager in the scene; the cards show no goal");
        return 0;
    }
    levels->ReadAsset(kind == Target::Gather ? levels->assflower : levels->asscommon);
    return levels->GetLevelData(levelId).target;
}

}  // namespace

void DailyChallenges::Choose() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    for (std::size_t i = 0; i < std::size(kDayPicks); ++i) {
        const DayPick pick = kDayPicks[i];
        const std::string card = std::to_string(i);
        const int goal = LevelGoal(pick.kind, pick.levelId);
        engine::Prefs::SetInt("TodayTarget" + card, pick.kind == Target::Gather ? 1 : 0);
        engine::Prefs::SetInt("TodayLevelId" + card, pick.levelId);
        engine::Prefs::SetInt("ChallengeInfoTitle" + card, goal);
        ChallengeInfo* info = i < builder->challengelevel.size() ? builder->challengelevel[i] : nullptr;
        if (info) info->Show(pick.kind, pick.levelId, goal, engine::Prefs::GetInt("IsCleard" + card) != 0);
    }
    if (Setting::Instance) Setting::Instance->TipCount();
}
