// The renderer: the window or memory it draws into, the frame (recorded, compared with the one on
// screen, drawn and presented when it differs), reading the picture back and screenshots.
#include "platform/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/log.h"
#include "platform/offscreen.h"
#include "platform/render_internal.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {
namespace {

// What a frame draws around the scene: the output with its bars and the game screen's background.
struct Backdrop {
    int outputWidth = 0, outputHeight = 0;
    Viewport viewport;
    Color clear;
    // Part of the test for a changed frame: a new clear colour or output size repaints even when
    // the draw list is the same.
    bool operator==(const Backdrop&) const = default;
};

// Sizes below 1 are raised to 1. The surface is null when SDL cannot make it, which callers must
// check.
sdl::Surface OutputSurface(int width, int height) {
    return sdl::Surface{SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888)};
}

void RefreshCanvases(const World& world) {
    for (Canvas* canvas : Canvas::all())
        if (canvas->gameObject().world() == &world) canvas->Refresh();
}

}  // namespace

// Four bytes per pixel, rows from the top: in a picture 10 wide, (3, 2) starts at byte (2 * 10 +
// 3) * 4 = 92. Outside the picture the result is transparent black.
Color FramePixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

// Declared in the order they must go in: what a renderer made goes before the renderer, the renderer
// before the surface or window it draws into, the window before the video subsystem.
struct Renderer2D::Impl {
    sdl::VideoSubsystem video;
    sdl::Window ownedWindow;
    sdl::Surface surface;  // the offscreen output
    sdl::Renderer ownedRenderer;
    SDL_Window* window = nullptr;      // ownedWindow's, or the host's renderer's
    SDL_Renderer* renderer = nullptr;  // ownedRenderer's, or the host's

    render::TextLayout text;
    render::TextureCache textures;
    sdl::Texture target;  // the game screen, drawn into and then copied to the output
    int targetWidth = 0, targetHeight = 0;
    // False when the renderer cannot draw into textures or making one failed; the picture then
    // goes straight into the output's viewport. Nothing turns it back on.
    bool useTarget = true;
    int outputWidth = 0, outputHeight = 0;
    Viewport viewport;

    render::SceneOrder order;
    render::WorldPass worldPass;
    render::UiPass uiPass;
    render::DrawList recording;  // the frame being recorded
    render::DrawList shown;      // the frame on screen, with its backdrop
    Backdrop shownBackdrop;
    bool shownValid = false;  // false: the next Draw presents whatever it finds

    // Drops everything made with the renderer, before it goes or is replaced.
    void DropRendererResources() {
        textures.Reset(nullptr);
        target.reset();
        targetWidth = targetHeight = 0;
        recording.Clear();
        shown.Clear();
        // The list of the shown frame is gone, so it must not be repainted by a read, and the next
        // Draw has to present.
        shownValid = false;
    }

    // Prepares the renderer that is already set in the struct; false when there is none. Measuring
    // comes last and gives the viewport and Screen their first size.
    bool Start() {
        if (!renderer) return false;
        textures.Reset(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info;
        useTarget = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
        text.Start();
        MeasureOutput();
        return true;
    }

    void SetOutputSize(int width, int height) {
        outputWidth = std::max(width, 1);
        outputHeight = std::max(height, 1);
        viewport = ComputeViewport(outputWidth, outputHeight);
        // The game is told the size of the viewport, not of the whole output, so the bars are no
        // part of its screen.
        Screen::SetSize(viewport.width, viewport.height);
    }

    // Draw calls this every frame, so a resized window is noticed without SetWindowSize. When SDL
    // cannot tell the size, the last known one stays.
    void MeasureOutput() {
        int width = outputWidth, height = outputHeight;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
        if (width != outputWidth || height != outputHeight) SetOutputSize(width, height);
    }

    void EnsureTarget() {
        if (!useTarget) return;
        // The texture is kept until the viewport changes size; a viewport that only moves within
        // the output can go on using it.
        if (target && targetWidth == viewport.width && targetHeight == viewport.height) return;
        target.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, viewport.width,
                                       viewport.height));
        if (!target) {
            Log::Warning(std::string("no render target texture, drawing straight to the output: ") + SDL_GetError());
            useTarget = false;
            return;
        }
        // Compose must overwrite the output: with blending, a clear colour that is not opaque
        // would let the black beneath show through.
        SDL_SetTextureBlendMode(target.get(), SDL_BLENDMODE_NONE);
        targetWidth = viewport.width;
        targetHeight = viewport.height;
        // A new texture holds no picture yet, so the next Draw must paint even if the recorded
        // frame is the same as before.
        shownValid = false;
    }

    void SetDrawColor(Color c) {
        const SDL_Color s = render::ToSdl(c);
        SDL_SetRenderDrawColor(renderer, s.r, s.g, s.b, s.a);
    }

    SDL_Rect ScreenArea() const { return {viewport.x, viewport.y, viewport.width, viewport.height}; }

    // Records the world into the draw list; nothing reaches SDL yet.
    void Record(const World& world) {
        // Cleared before the early return, so a world without a DrawRegistry gives an empty frame
        // that shows just the clear colour.
        recording.Clear();
        const DrawRegistry* registry = world.FindSystem<DrawRegistry>();
        if (!registry) return;  // nothing in this world has ever had anything to draw
        order.Start(*registry);
        render::Recording frame{recording, textures, text, order, *registry, viewport};
        // The UI pass is handed the world pass, so the world has to be recorded first.
        worldPass.Record(world, frame);
        uiPass.Record(world, frame, worldPass);
    }

    // The frame on screen drawn into the game screen: the target texture, or the output's viewport.
    void PaintScreen() {
        // Works from shown and shownBackdrop alone, so the reading methods can repaint the last
        // frame without touching the world.
        const SDL_Rect area = ScreenArea();
        if (useTarget) {
            SDL_SetRenderTarget(renderer, target.get());
            SDL_RenderSetClipRect(renderer, nullptr);
            SetDrawColor(shownBackdrop.clear);
            SDL_RenderClear(renderer);
        } else {
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderSetViewport(renderer, nullptr);
            // SDL_RenderClear ignores the viewport and blackens the whole output, bars included.
            // The background is therefore a filled rect, which stays inside the viewport set in
            // between.
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderSetViewport(renderer, &area);
            SDL_RenderSetClipRect(renderer, nullptr);
            SetDrawColor(shownBackdrop.clear);
            SDL_RenderFillRect(renderer, nullptr);
        }
        shown.Play(renderer);
    }

    // The game screen's texture copied into the output between black bars.
    void Compose() {
        // Without the texture, PaintScreen has already drawn both the picture and the bars into
        // the output.
        if (!useTarget) return;
        const SDL_Rect area = ScreenArea();
        SDL_SetRenderTarget(renderer, nullptr);
        // The area is in output pixels, so the viewport must be the whole output before the copy.
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, target.get(), nullptr, &area);
    }

    // Reads from whichever render target is bound, so callers bind it first. The pixels are
    // tightly packed, width * 4 bytes a row, in the order R, G, B, A that FramePixels::At expects.
    // On failure the result is empty, which Screenshot checks for.
    FramePixels Read(const SDL_Rect* area, int width, int height) {
        FramePixels pixels;
        pixels.width = width;
        pixels.height = height;
        pixels.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        if (SDL_RenderReadPixels(renderer, area, SDL_PIXELFORMAT_RGBA32, pixels.rgba.data(), width * 4) != 0) {
            Log::Error(std::string("reading the frame back failed: ") + SDL_GetError());
            return {};
        }
        return pixels;
    }
};

// Fits the game screen into the output: too wide an output gets bars at the sides, too tall a one
// above and below. If kWidestAspect were 0.75, an output of 1600 x 800 would give a width of 600
// starting at x = 500. An empty output returns early, before the division by its height.
Viewport Renderer2D::ComputeViewport(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, std::max(outputWidth, 0), std::max(outputHeight, 0)};
    const float aspect = static_cast<float>(outputWidth) / static_cast<float>(outputHeight);
    int width = outputWidth;
    int height = outputHeight;
    if (aspect > kWidestAspect) width = static_cast<int>(std::lround(static_cast<float>(outputHeight) * kWidestAspect));
    else if (aspect < kTallestAspect) height = static_cast<int>(std::lround(static_cast<float>(outputWidth) / kTallestAspect));
    // Rounding can reach 0 on a very small output; the clamp keeps at least one pixel and stays
    // within the output.
    width = std::clamp(width, 1, outputWidth);
    height = std::clamp(height, 1, outputHeight);
    // An odd remainder goes to the right or bottom bar: 51 spare pixels split into 25 and 26.
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

Renderer2D::Renderer2D(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Draws with the host's renderer. The owned handles stay empty, so destroying this object leaves
// the host's renderer and window alone. With a null renderer the object still exists, but Draw
// returns false and reads come back empty.
Renderer2D::Renderer2D(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
    impl_->renderer = renderer;
    impl_->window = renderer ? SDL_RenderGetWindow(renderer) : nullptr;
    if (!impl_->Start()) Log::Error("Renderer2D made without an SDL renderer: nothing will be drawn");
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
Renderer2D::~Renderer2D() = default;

// Returns null after logging when a step fails; what was made up to then is released with impl.
std::unique_ptr<Renderer2D> Renderer2D::OpenWindow(const std::string& title, int width, int height, bool hidden) {
    auto impl = std::make_unique<Impl>();
    if (!impl->video.Start()) {
        Log::Error(std::string("no video: ") + SDL_GetError());
        return nullptr;
    }
    // With high DPI allowed, the output can have more pixels than the window size asked for, which
    // is why the size is measured from the renderer.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    impl->ownedWindow.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags));
    if (!impl->ownedWindow) {
        Log::Error(std::string("no window: ") + SDL_GetError());
        return nullptr;
    }
    impl->window = impl->ownedWindow.get();
    impl->ownedRenderer.reset(SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    // Falls back to software drawing where no accelerated renderer with texture targets can be
    // had.
    if (!impl->ownedRenderer) impl->ownedRenderer.reset(SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE));
    if (!impl->ownedRenderer) {
        Log::Error(std::string("no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    impl->renderer = impl->ownedRenderer.get();
    impl->Start();
    return std::unique_ptr<Renderer2D>(new Renderer2D(std::move(impl)));
}

std::unique_ptr<Renderer2D> Renderer2D::Offscreen(int width, int height) {
    auto impl = std::make_unique<Impl>();
    impl->surface = OutputSurface(width, height);
    // A failed surface leaves the renderer empty too, so the one check below covers both failures.
    if (impl->surface) impl->ownedRenderer.reset(SDL_CreateSoftwareRenderer(impl->surface.get()));
    if (!impl->ownedRenderer) {
        Log::Error(std::string("no offscreen renderer: ") + SDL_GetError());
        return nullptr;
    }
    impl->renderer = impl->ownedRenderer.get();
    impl->Start();
    return std::unique_ptr<Renderer2D>(new Renderer2D(std::move(impl)));
}

SDL_Renderer* Renderer2D::sdl() const { return impl_->renderer; }
SDL_Window* Renderer2D::window() const { return impl_->window; }

// Sizes are output pixels. Only an offscreen renderer has a surface to replace; with a window this
// just updates the viewport and Screen.
void Renderer2D::SetWindowSize(int outputWidth, int outputHeight) {
    Impl& m = *impl_;
    if (!m.renderer) return;
    if (m.surface && (m.surface->w != outputWidth || m.surface->h != outputHeight)) {
        // A software renderer draws into one surface for life: a new size needs a new pair.
        sdl::Surface surface = OutputSurface(outputWidth, outputHeight);
        sdl::Renderer renderer{surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr};
        // The new pair is complete before anything old is dropped, so a failed resize leaves the
        // old output working at its old size.
        if (!renderer) {
            Log::Error(std::string("offscreen resize failed: ") + SDL_GetError());
            return;
        }
        m.DropRendererResources();
        // The old renderer goes before the old surface it drew into.
        m.ownedRenderer = std::move(renderer);
        m.surface = std::move(surface);
        m.renderer = m.ownedRenderer.get();
        // Start is not run again, so the texture cache and the blend mode, which SDL sets to none
        // on a new renderer, are set here.
        m.textures.Reset(m.renderer);
        SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    }
    m.SetOutputSize(outputWidth, outputHeight);
}

const Viewport& Renderer2D::viewport() const { return impl_->viewport; }

// Takes output pixels counted from the top and gives game-screen pixels counted from the bottom.
// With the viewport at (50, 100) and 800 high, (200, 300) becomes (150, 600). Points on the bars
// fall outside the screen's range.
Vector2 Renderer2D::WindowToScreen(float x, float y) const {
    const Impl& m = *impl_;
    return {x - static_cast<float>(m.viewport.x), static_cast<float>(m.viewport.y + m.viewport.height) - y};
}

void Renderer2D::Invalidate() { impl_->shownValid = false; }

// Records the whole frame each time but paints and presents only when it differs from the one
// shown; the result says whether it did. The order matters: output size, Screen, target texture,
// canvases, then recording, since each step relies on sizes settled before it.
bool Renderer2D::Draw(World& world) {
    Impl& m = *impl_;
    if (!m.renderer) return false;
    // The screen, cameras and canvases read below are the drawn world's, whichever world is current.
    World::Scope scope(world);
    m.MeasureOutput();
    // MeasureOutput sets Screen only when the output changes, so a size set elsewhere in the
    // meantime is corrected here.
    if (Screen::width() != m.viewport.width || Screen::height() != m.viewport.height)
        Screen::SetSize(m.viewport.width, m.viewport.height);
    m.textures.BeginFrame();
    m.EnsureTarget();
    RefreshCanvases(world);
    m.Record(world);
    const Backdrop backdrop{m.outputWidth, m.outputHeight, m.viewport, clearColor};
    const bool changed = !m.shownValid || backdrop != m.shownBackdrop || m.recording != m.shown;
    if (changed) {
        // PaintScreen reads shown and shownBackdrop, so both are updated first. The old list lands
        // in recording, where the next Record clears it.
        std::swap(m.recording, m.shown);
        m.shownBackdrop = backdrop;
        m.shownValid = true;
        m.PaintScreen();
        m.Compose();
        SDL_RenderPresent(m.renderer);
    }
    m.textures.EndFrame();
    m.text.Trim();
    return changed;
}

// Gives the game screen without bars. The target texture keeps its picture after a present, so it
// can be read directly.
FramePixels Renderer2D::ReadFrame() {
    Impl& m = *impl_;
    if (!m.renderer) return {};
    if (m.useTarget && m.target) {
        SDL_SetRenderTarget(m.renderer, m.target.get());
        FramePixels pixels = m.Read(nullptr, m.targetWidth, m.targetHeight);
        SDL_SetRenderTarget(m.renderer, nullptr);
        return pixels;
    }
    // Without a texture of its own the picture lives in the output, which a present may have spent.
    if (m.shownValid) m.PaintScreen();
    // SDL limits a read to the current viewport, and the area is in output pixels, so the viewport
    // goes back to the whole output.
    SDL_RenderSetViewport(m.renderer, nullptr);
    const SDL_Rect area = m.ScreenArea();
    return m.Read(&area, area.w, area.h);
}

// Gives the whole output with its bars. A present may have spent the output's contents, so they
// are built again first; with a target texture copying it once more is enough.
FramePixels Renderer2D::ReadOutput() {
    Impl& m = *impl_;
    if (!m.renderer) return {};
    if (m.shownValid) {
        if (m.useTarget) m.Compose();
        else m.PaintScreen();
    }
    SDL_SetRenderTarget(m.renderer, nullptr);
    SDL_RenderSetViewport(m.renderer, nullptr);
    return m.Read(nullptr, m.outputWidth, m.outputHeight);
}

bool Renderer2D::Screenshot(const std::string& path) {
    FramePixels pixels = ReadFrame();
    // Covers both a missing renderer and a failed read.
    if (pixels.rgba.empty()) return false;
    // The surface borrows the pixel memory and does not copy it, so pixels must outlive image.
    const sdl::Surface image{SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                                pixels.width * 4, SDL_PIXELFORMAT_RGBA32)};
    if (!image) {
        Log::Error(std::string("screenshot: ") + SDL_GetError());
        return false;
    }
    // Written beside the destination and renamed when complete, so a failed write leaves an
    // earlier screenshot at path untouched.
    const std::string partial = path + ".part";
    if (IMG_SavePNG(image.get(), partial.c_str()) != 0) {
        Log::Error("screenshot: cannot write '" + path + "': " + IMG_GetError());
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        Log::Error("screenshot: cannot move into '" + path + "': " + ec.message());
        return false;
    }
    return true;
}

bool SaveOffscreenScreenshot(World& world, const std::string& file, int width, int height) {
    World::Scope scope(world);
    // The game keeps its own screen size: a frame outside the allowed shapes is letterboxed only here.
    const int screenWidth = Screen::width(), screenHeight = Screen::height();
    auto renderer = Renderer2D::Offscreen(width, height);
    bool saved = false;
    if (renderer) {
        renderer->Draw(world);
        saved = renderer->Screenshot(file);
    }
    // Making the offscreen renderer and drawing with it both set Screen to the picture's size. The
    // restore also runs when no renderer could be made, and the canvases are refreshed again
    // because Draw had laid them out for the other size.
    Screen::SetSize(screenWidth, screenHeight);
    RefreshCanvases(world);
    return saved;
}

}  // namespace engine
