#include "board/seams.h"
