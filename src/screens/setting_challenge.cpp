// The challenge screens: the challenge page, its cards, the target and rules panels, the completion and
// failure panels and the way back to the endless game.
#include "screens/setting.h"

void Setting::Complete() {}
void Setting::Fail() {}
void Setting::UnderBlockNum(int) {}
void Setting::TitleAdaptive(int, int) {}
