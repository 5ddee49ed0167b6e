/*
 * Converts points between reference pixels, with y down from the top, and screen pixels, with y up
 * from the bottom. The first canvas does the scaling when there is one; otherwise each axis is
 * stretched to the screen on its own. World points go through the main camera to the screen and
 * from there to the reference.
 */
#include "scene/reference_screen.h"

#include "platform/camera.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace brevora {

using engine::Canvas;
using engine::Screen;
using engine::Vector2;

namespace {

constexpr float kWidth = 640;
constexpr float kHeight = 1136;

const Canvas* RootCanvas() { return Canvas::all().empty() ? nullptr : Canvas::all().front(); }

}  // namespace

// With a canvas, reference (0, 0) becomes canvas (-320, 568) and the middle (320, 568) becomes (0,
// 0). Without one, on a 320 x 568 screen, (160, 284) becomes (80, 426).
Vector2 ReferenceToScreen(float x, float y) {
    // Canvas units run from the canvas centre, y up.
    if (const Canvas* canvas = RootCanvas()) return canvas->CanvasToScreen({x - kWidth / 2, kHeight / 2 - y});
    return {x / kWidth * static_cast<float>(Screen::width()), (kHeight - y) / kHeight * static_cast<float>(Screen::height())};
}

// Undoes ReferenceToScreen step by step, so the two must change together.
Vector2 ScreenToReference(Vector2 screen) {
    if (const Canvas* canvas = RootCanvas()) {
        const Vector2 c = canvas->ScreenToCanvas(screen);
        return {c.x + kWidth / 2, kHeight / 2 - c.y};
    }
    return {screen.x / static_cast<float>(Screen::width()) * kWidth,
            kHeight - screen.y / static_cast<float>(Screen::height()) * kHeight};
}

Vector2 WorldToReference(engine::Vector3 world) {
    const engine::Camera* camera = engine::Camera::main();
    // Without a camera the answer is (0, 0), which callers can't tell from a real top-left corner.
    if (!camera) return {};
    const engine::Vector3 s = camera->WorldToScreenPoint(world);
    return ScreenToReference({s.x, s.y});
}

// Points exactly on an edge count as visible.
bool OnScreen(Vector2 reference) {
    const Vector2 screen = ReferenceToScreen(reference.x, reference.y);
    return screen.x >= 0 && screen.y >= 0 && screen.x <= static_cast<float>(Screen::width()) &&
           screen.y <= static_cast<float>(Screen::height());
}

}  // namespace brevora
