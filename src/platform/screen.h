#pragma once
// The game screen in pixels (the letterboxed area of the window, or the headless screen).
namespace engine {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void SetSize(int width, int height) {
        width_ = width > 0 ? width : 1;
        height_ = height > 0 ? height : 1;
    }
    static bool IsPortrait() { return height_ >= width_; }

private:
    static inline int width_ = 640;
    static inline int height_ = 1136;
};

}  // namespace engine
