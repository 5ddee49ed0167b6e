// The end of an endless game: the revive offer, the grey board, the new-best panel and the settlement.
#include "screens/setting.h"

void Setting::ResurgenceOpen() {}
