// The day's challenges and the star bar: the daily set-up, the star bar update after a clear, the
// treasure of a full bar and the way to the challenge page when a card unlocks.
#include "board/builder.h"
#include "board/seams.h"

void Builder::Award() { DailyChallenges::Choose(); }

engine::Sequence Builder::GetCoin() {
    awarding = false;
    co_return;
}

engine::Sequence Builder::BarBoxAni() { co_return; }

void Builder::ChallengeBtnAppear(int /*index*/) {}
