#include "desktop/desktop_host.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/sdl_handles.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "scene/host_base.h"
#include "scene/run_inputs.h"

namespace brevora {

using engine::Log;

namespace {

constexpr int kDefaultWidth = 450;
constexpr int kDefaultHeight = 800;
// Frames per second when the display does not say its rate.
constexpr int kDefaultRefreshRate = 60;

engine::KeyCode KeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
        case SDLK_ESCAPE: return engine::KeyCode::Escape;
        case SDLK_SPACE: return engine::KeyCode::Space;
        case SDLK_RETURN: return engine::KeyCode::Return;
        case SDLK_BACKSPACE: return engine::KeyCode::Backspace;
        case SDLK_TAB: return engine::KeyCode::Tab;
        case SDLK_LEFT: return engine::KeyCode::Left;
        case SDLK_RIGHT: return engine::KeyCode::Right;
        case SDLK_UP: return engine::KeyCode::Up;
        case SDLK_DOWN: return engine::KeyCode::Down;
        default: return engine::KeyCode::None;
    }
}

class DesktopHost : public HostBase {
public:
    DesktopHost(Session& session, SDL_Window* window, SDL_Renderer* sdlRenderer)
        : HostBase(session), window_(window), renderer_(sdlRenderer) {
        lastTicks_ = SDL_GetPerformanceCounter();
        SDL_RendererInfo info;
        vsync_ = SDL_GetRendererInfo(sdlRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        MeasureFramePeriod();
        engine::UiInput::SetTextInputHandler([](bool on) {
            if (on) SDL_StartTextInput();
            else SDL_StopTextInput();
        });
        SDL_StopTextInput();
        UpdateScreen();
    }

    // The picture on screen may be an older frame that looked the same; the file gets this one, drawn now.
    bool Screenshot(const std::string& file) override {
        renderer_.Invalidate();
        renderer_.Draw(session().world());
        return renderer_.Screenshot(file);
    }

    bool closed() const { return closed_; }
    // Scripted runs step with the fixed step so that they behave as headless ones do.
    void SetFixedStep(bool fixed) { fixedStep_ = fixed; }

    // A frame of play at the display's rate. A present with vsync waits for the display itself; a frame
    // with nothing new to show, or a renderer without vsync, sleeps here until the frame's time is up,
    // so a window where nothing moves leaves the processor alone.
    void RunPacedFrame() {
        RunFrame();
        Uint64 now = SDL_GetPerformanceCounter();
        if (presented_ && vsync_) {
            nextFrame_ = now + framePeriod_;
            return;
        }
        if (now < nextFrame_) {
            const Uint64 milliseconds = (nextFrame_ - now) * 1000 / SDL_GetPerformanceFrequency();
            if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
            now = SDL_GetPerformanceCounter();
        }
        // Frames keep to a grid of the period; a frame later than a whole period starts the grid again
        // rather than rushing to catch up.
        nextFrame_ = now > nextFrame_ + framePeriod_ ? now + framePeriod_ : nextFrame_ + framePeriod_;
    }

protected:
    void PumpEvents() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) Handle(event);
    }

    double FrameDelta() override {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double seconds = static_cast<double>(now - lastTicks_) / static_cast<double>(SDL_GetPerformanceFrequency());
        lastTicks_ = now;
        if (fixedStep_) return Session::kFixedStep;
        // A long stall (dragging the window, a breakpoint) must not jump the game ahead.
        return seconds > 0.1 ? 0.1 : seconds;
    }

    void Render() override { presented_ = renderer_.Draw(session().world()); }

private:
    void MeasureFramePeriod() {
        SDL_DisplayMode mode;
        const int rate = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                                : kDefaultRefreshRate;
        framePeriod_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(rate);
    }

    void UpdateScreen() {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer_.sdl(), &w, &h);
        renderer_.SetWindowSize(w, h);
    }

    engine::Vector2 ToScreen(int x, int y) {
        // Mouse coordinates are in window points; the renderer works in output pixels.
        int windowW = 0;
        int windowH = 0;
        int outputW = 0;
        int outputH = 0;
        SDL_GetWindowSize(window_, &windowW, &windowH);
        SDL_GetRendererOutputSize(renderer_.sdl(), &outputW, &outputH);
        const float sx = windowW > 0 ? static_cast<float>(outputW) / static_cast<float>(windowW) : 1.0f;
        const float sy = windowH > 0 ? static_cast<float>(outputH) / static_cast<float>(windowH) : 1.0f;
        return renderer_.WindowToScreen(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
    }

    engine::Vector2 FingerToScreen(float nx, float ny) {
        int outputW = 0;
        int outputH = 0;
        SDL_GetRendererOutputSize(renderer_.sdl(), &outputW, &outputH);
        return renderer_.WindowToScreen(nx * static_cast<float>(outputW), ny * static_cast<float>(outputH));
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: Apply({InputEvent::Kind::Quit}); closed_ = true; break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateScreen();
                        renderer_.Invalidate();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Apply({InputEvent::Kind::FocusOn}); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: Apply({InputEvent::Kind::FocusOff}); break;
                    case SDL_WINDOWEVENT_MINIMIZED: Apply({InputEvent::Kind::Pause}); break;
                    case SDL_WINDOWEVENT_RESTORED:
                        Apply({InputEvent::Kind::Resume});
                        renderer_.Invalidate();
                        break;
                    // The window system may have thrown the picture away.
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED: renderer_.Invalidate(); break;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: MeasureFramePeriod(); break;
                    default: break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: renderer_.Invalidate(); break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    Apply({InputEvent::Kind::Down, ToScreen(event.button.x, event.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    Apply({InputEvent::Kind::Move, ToScreen(event.motion.x, event.motion.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    Apply({InputEvent::Kind::Up, ToScreen(event.button.x, event.button.y)});
                break;
            // The first finger is the primary pointer; multi-touch is off.
            case SDL_FINGERDOWN:
                if (finger_ < 0) {
                    finger_ = static_cast<long long>(event.tfinger.fingerId);
                    Apply({InputEvent::Kind::Down, FingerToScreen(event.tfinger.x, event.tfinger.y)});
                }
                break;
            case SDL_FINGERMOTION:
                if (finger_ == static_cast<long long>(event.tfinger.fingerId))
                    Apply({InputEvent::Kind::Move, FingerToScreen(event.tfinger.x, event.tfinger.y)});
                break;
            case SDL_FINGERUP:
                if (finger_ == static_cast<long long>(event.tfinger.fingerId)) {
                    Apply({InputEvent::Kind::Up, FingerToScreen(event.tfinger.x, event.tfinger.y)});
                    finger_ = -1;
                }
                break;
            case SDL_KEYDOWN: {
                if (event.key.repeat) break;
                const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
                if (ctrl && event.key.keysym.sym == SDLK_q) {
                    Apply({InputEvent::Kind::Quit});
                    closed_ = true;
                    break;
                }
                InputEvent key{InputEvent::Kind::Key};
                key.key = KeyFromSdl(event.key.keysym.sym);
                if (key.key != engine::KeyCode::None) Apply(key);
                break;
            }
            case SDL_TEXTINPUT: {
                InputEvent text{InputEvent::Kind::Text};
                text.text = event.text.text;
                Apply(text);
                break;
            }
            default: break;
        }
    }

    SDL_Window* window_;
    engine::Renderer2D renderer_;
    Uint64 lastTicks_ = 0;
    bool vsync_ = false;
    bool presented_ = false;  // the last frame presented a new picture
    Uint64 framePeriod_ = 1;  // performance-counter ticks per frame
    Uint64 nextFrame_ = 0;    // when the next frame is due
    bool closed_ = false;
    bool fixedStep_ = false;
    long long finger_ = -1;
};

// The README quotes this line word for word.
constexpr const char* kNoDisplay =
    "brevora: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); open the window on a virtual display "
    "with `xvfb-run make run`, or play without one with `brevora --headless`";

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

int RunDesktop(CommandLine line, const std::string& programPath) {
    RunInputs inputs;
    if (!LoadRunInputs(line, inputs, std::cerr)) return 2;
    // Without a display SDL falls back to its offscreen driver and the game would play unseen until
    // killed. A driver chosen on purpose (SDL_VIDEODRIVER, as the picture script does) is respected.
    const bool driverChosen = Set("SDL_VIDEODRIVER");
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !driverChosen) {
        std::cerr << kNoDisplay << "\n";
        return 2;
    }
    const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // A display that is named but cannot be opened ends in the same fallback.
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool unseen =
        driver && !driverChosen && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!started || unseen) {
        std::cerr << "brevora: the display cannot be opened ("
                  << (started ? "only SDL's " + std::string(driver) + " driver starts" : std::string(SDL_GetError()))
                  << "); open the window on a virtual display with `xvfb-run make run`, or play without one with "
                     "`brevora --headless`\n";
        if (started) SDL_Quit();
        return 2;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A replay opens at the screen it was recorded on (LoadRunInputs put it in the options): its pointer
    // positions are pixels of that screen.
    const bool sized = line.windowGiven || inputs.replay;
    const int width = sized ? line.session.screenWidth : kDefaultWidth;
    const int height = sized ? line.session.screenHeight : kDefaultHeight;
    // SDL ends after the window and its renderer, which go in the reverse order of their making.
    struct SdlEnd {
        ~SdlEnd() { SDL_Quit(); }
    } sdlEnd;
    const engine::sdl::Window window(SDL_CreateWindow("Brevora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                                      height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window) {
        std::cerr << "brevora: cannot open a window (" << SDL_GetError()
                  << "); try `xvfb-run make run`, or --headless\n";
        return 1;
    }
    engine::sdl::Renderer sdlRenderer(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!sdlRenderer) sdlRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!sdlRenderer) {
        std::cerr << "brevora: cannot create a renderer (" << SDL_GetError() << ")\n";
        return 1;
    }

    line.session.assetsDir = FindAssetsFolder(line.session.assetsDir, programPath);
    line.session.realAudio = true;
    // The game starts with the screen it will be drawn on, so its start-up layout fits the window.
    {
        int outputW = 0;
        int outputH = 0;
        SDL_GetRendererOutputSize(sdlRenderer.get(), &outputW, &outputH);
        const auto viewport = engine::Renderer2D::ComputeViewport(outputW, outputH);
        line.session.screenWidth = viewport.width;
        line.session.screenHeight = viewport.height;
    }
    int status = 0;
    {
        Session session(line.session);
        if (!session.Start()) {
            status = 1;
        } else {
            DesktopHost host(session, window.get(), sdlRenderer.get());
            if (!line.record.empty() && !host.StartRecording(line.record)) status = 1;
            if (!line.traceSaves.empty() && !host.StartSaveTrace(line.traceSaves)) status = 1;
            if (status == 0) {
                // Replays and scripts step with the fixed step, as headless runs do.
                host.SetFixedStep(true);
                status = PlayRunInputs(host, inputs, line, std::cout, std::cerr);
                host.SetFixedStep(false);
            }
            while (status == 0 && !session.quitRequested() && !host.closed()) host.RunPacedFrame();
            if (!host.Finish(line.dumpState) && status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace brevora
