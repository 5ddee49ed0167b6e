// Coins: the treasure boxes after the first win of a card today, the prop panel with its free-coin
// video, and the daily gift.
#include <cstddef>
#include <string>

#include "board/builder.h"
#include "modes/challenge_info.h"
#include "platform/prefs.h"
#include "screens/setting.h"

// Until the boxes exist the win counts as if the free box had been opened without coins: the card is
// marked cleared and the game goes on as after the boxes.
void Setting::Award() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    const int index = award_index;
    engine::Prefs::SetInt("IsCleard" + std::to_string(index), 1);
    if (index >= 0 && index < static_cast<int>(builder->challengelevel.size()))
        if (ChallengeInfo* card = builder->challengelevel[static_cast<std::size_t>(index)]) {
            card->iscleard = true;
            if (card->cleard) card->cleard->SetActive(true);
        }
    award_return_switch = true;
    ReturnDecide();
}

void Setting::AwardBtn0() {}
void Setting::AwardBtn1() {}
void Setting::AwardBtn2() {}
void Setting::ChallengeContinue() {}
void Setting::Prop() {}
void Setting::PropFree() {}
void Setting::GetItems() {}
void Setting::GetItemsOK() {}
