#pragma once
// The current world's game screen in pixels (the letterboxed area of the window, or the headless
// screen).
#include "platform/context.h"

namespace engine {

class Screen {
public:
    static int width() { return S().width; }
    static int height() { return S().height; }
    static void SetSize(int width, int height) {
        S().width = width > 0 ? width : 1;
        S().height = height > 0 ? height : 1;
    }
    static bool IsPortrait() { return S().height >= S().width; }

private:
    static ScreenState& S() { return Context::Current().screen; }
};

}  // namespace engine
