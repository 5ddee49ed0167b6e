#pragma once
// Narrow stand-ins for components that come later. Each call stays at its place in the board's
// sequences; the stand-in does nothing (or the least that keeps play honest) until the real component
// replaces it. One struct per later component, named as that component and its operations.
#include <string>
#include <vector>

#include "screens/audio_manager.h"
#include "screens/setting.h"

namespace engine {
class GameObject;
}  // namespace engine

// ---- Board input side ------------------------------------------------------------------------------

// The screen controller (Setting) and the sounds (AudioManager) live in screens/.

// ---- Board dealing and scoring side ----------------------------------------------------------------

