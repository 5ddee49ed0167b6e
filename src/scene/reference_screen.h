#pragma once
// The script language and the state dump give places in pixels of the 640 x 1136 reference screen,
// origin top-left. The canvas keeps that reference whole on every screen shape (a taller screen shows
// more above and below it), so a reference point stays on the same object whatever the window.
#include "platform/math.h"

namespace brevora {

engine::Vector2 ReferenceToScreen(float x, float y);
engine::Vector2 ScreenToReference(engine::Vector2 screen);
// Where a world point is drawn, in reference pixels (camera 0's view).
engine::Vector2 WorldToReference(engine::Vector3 world);
// Whether a reference point falls on the visible screen.
bool OnScreen(engine::Vector2 reference);

}  // namespace brevora
