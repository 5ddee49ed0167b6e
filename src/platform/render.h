#pragma once
// Draws a World with SDL's 2D renderer.
//
// What it draws is what the world's DrawRegistry holds (see draw_registry.h): the drawn components join
// it when they wake, so a frame never searches the scene for them.
//
// The world pass draws every active MeshRenderer, SpriteRenderer and ParticleSystem that is not on a
// canvas and whose layer some enabled camera draws, through camera 0's orthographic projection, ordered
// by the lowest depth of the cameras that draw its layer, then farther first (world z descending: the
// camera looks along +z), then hierarchy order. The canvas pass follows on top: canvases by sortingOrder
// then hierarchy order, each drawn in hierarchy order (parents under children, earlier siblings under
// later ones); world renderers found on a canvas are drawn in that order too, so effects can sit over
// panels.
//
// The game screen is the largest rect between 9:16 and 9:21 (portrait) that fits the output, centred,
// with black bars outside. The renderer keeps Screen's size equal to it, so layout follows the window's
// shape; create the renderer before the game lays itself out.
//
// Frames are drawn into a texture of the game screen's size, then copied to the output and presented,
// so the last frame can be read back (Screenshot, ReadFrame) at any time after Draw.
//
// A frame is first recorded into a list of drawing calls, and drawn and presented only when that list
// (or the output's size, or the clear colour) differs from the frame on screen: a screen where nothing
// moves costs a recording each frame and no drawing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

class World;

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;  // output pixels, origin top-left
    constexpr bool operator==(const Viewport&) const = default;
};

// A frame read back: RGBA bytes, rows from the top.
struct FramePixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel at (x, y) counted from the top-left; transparent black outside the frame.
    Color At(int x, int y) const;
};

class Renderer2D {
public:
    static constexpr Color kBackground{0.043f, 0.090f, 0.235f, 1};  // deep blue, #0b173c
    // Width : height limits of the game screen: 9:16 as the 640 x 1136 reference counts it, and 9:21.
    static constexpr float kWidestAspect = 640.0f / 1136.0f;
    static constexpr float kTallestAspect = 9.0f / 21.0f;

    static Viewport ComputeViewport(int outputWidth, int outputHeight);

    // Draws with a renderer made elsewhere (the host's window), which stays its maker's.
    explicit Renderer2D(SDL_Renderer* renderer);
    // Opens a resizable window (hidden when asked) with an accelerated renderer, else a software one;
    // initialises SDL video if needed. Null (logged) when no window or renderer can be made.
    static std::unique_ptr<Renderer2D> OpenWindow(const std::string& title, int width, int height, bool hidden = false);
    // Draws into memory with the software renderer; needs no video driver.
    static std::unique_ptr<Renderer2D> Offscreen(int width, int height);
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    SDL_Renderer* sdl() const;
    SDL_Window* window() const;  // null when drawing into memory
    // The output's size in pixels (SDL_GetRendererOutputSize); a window's is also measured on every Draw.
    void SetWindowSize(int outputWidth, int outputHeight);
    const Viewport& viewport() const;
    // An output pixel (origin top-left; mouse events give window points, which differ from pixels on
    // high-density screens) to a game-screen pixel (origin bottom-left). Points in the bars fall outside
    // 0..Screen size.
    Vector2 WindowToScreen(float x, float y) const;

    // Draws the frame and presents it when it differs from the one on screen; true when it presented.
    bool Draw(World& world);
    // The next Draw presents even if nothing changed: the window lost its picture (exposed, resized,
    // restored, render targets reset) or a picture of this very frame is wanted.
    void Invalidate();
    // Saves the game screen of the last Draw as a PNG (written beside, then renamed into place).
    bool Screenshot(const std::string& path);
    // The game screen of the last Draw.
    FramePixels ReadFrame();
    // The whole output with its bars, as the last Draw left it.
    FramePixels ReadOutput();

    Color clearColor = kBackground;

private:
    struct Impl;
    explicit Renderer2D(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
