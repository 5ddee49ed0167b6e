// The tutorial: its two guided placements, their boards and pieces, and its end.
#include "board/builder.h"

void Builder::Guidance() { BlockBuilder(); }
