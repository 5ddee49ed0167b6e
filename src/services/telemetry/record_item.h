#pragma once
// The play statistics the game reports. An event carries the item's name, never its number, so the
// names below are an interface: spelling and case are kept exactly.
#include <cstdint>
#include <optional>
#include <string_view>

#define BREVORA_RECORD_ITEMS(X)                                                                                 \
    X(BombAdNum) X(BombAdThreePlayer) X(ReviveNum) X(FirstExitTiming) X(ThreeExitTiming) X(FirstFailedPlayer)   \
    X(SecondFailedPlayer) X(ThirdFailedPlayer) X(TwiceLoginPlayer) X(FirstGameTime) X(SecondGameTime)           \
    X(ThirdGameTime) X(GuideEnter1Player) X(GuideEnter2Player) X(GuideEnter3Player) X(GuideFinishPlayer)        \
    X(GameNum) X(EnterFailedNum) X(GameTimeNum) X(BannerNum) X(INTNum) X(RWDNum) X(EnterChooseLevelPlayer)      \
    X(EnterChallengeGamePlayer) X(FinishChallenge1Player) X(FinishChallenge2Player) X(FinishChallenge3Player)   \
    X(ChallengeReplayNum) X(EnterChallengeFailedPlayer) X(ChallengeFailedReplayNum) X(ChallengeRewardNum)       \
    X(UseRotateNum) X(UseHoldNum) X(Enter30sPlayer) X(Enter60sPlayer) X(Enter120sPlayer) X(Enter180sPlayer)     \
    X(Enter300sPlayer) X(Enter600sPlayer) X(Arrive500Player) X(Arrive1000Player) X(Arrive1500Player)            \
    X(Arrive2000Player) X(Arrive3000Player) X(Arrive4000Player) X(Arrive5000Player) X(Eliminate3LinesNum)       \
    X(Eliminate4LinesNum) X(Eliminate5LinesNum) X(GetCoinAdNum) X(IntFailedRestartNum) X(IntSettingRestartNum)  \
    X(IntHomeRestartNum) X(IntChallengeFailedRestartNum) X(IntChallengeGameRestartNum)                          \
    X(IntChallengeWinContinueNum) X(IntChallengeWinCloseNum) X(IntDailyWinContinueNum)                          \
    X(IntDailyFailedRestartNum) X(EnterDailyPlayer) X(DailyWinNum) X(DailyFailedNum) X(DailyFailedScore)        \
    X(DailyRestartNum)

enum class RecordItem : std::int32_t {
#define BREVORA_RECORD_ITEM_ENUM(name) name,
    BREVORA_RECORD_ITEMS(BREVORA_RECORD_ITEM_ENUM)
#undef BREVORA_RECORD_ITEM_ENUM
};

inline constexpr int kRecordItemCount = 0
#define BREVORA_RECORD_ITEM_COUNT(name) +1
    BREVORA_RECORD_ITEMS(BREVORA_RECORD_ITEM_COUNT)
#undef BREVORA_RECORD_ITEM_COUNT
    ;

// The event name of an item; empty for a number outside the enumeration.
std::string_view RecordItemName(RecordItem item);
// The item of an event name (exact, case-sensitive); nullopt for any other text.
std::optional<RecordItem> RecordItemFromName(std::string_view name);
