// Laying a level record out on the board.
#include "screens/setting.h"

void Setting::RestoreLevel(const LevelData&) {}
