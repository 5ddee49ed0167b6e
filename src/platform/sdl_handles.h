#pragma once
// Owning handles for what SDL, SDL_ttf and SDL_image hand out: each frees its resource with the
// library's own call when it goes, so nothing is freed by hand and an early return leaks nothing.
// Members declared after the renderer that made them (textures after renderers, fonts after the
// text library) go first.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace engine::sdl {

template <auto Free>
struct Deleter {
    template <class T> void operator()(T* resource) const {
        if (resource) Free(resource);
    }
};

using Window = std::unique_ptr<SDL_Window, Deleter<SDL_DestroyWindow>>;
using Renderer = std::unique_ptr<SDL_Renderer, Deleter<SDL_DestroyRenderer>>;
using Texture = std::unique_ptr<SDL_Texture, Deleter<SDL_DestroyTexture>>;
using Surface = std::unique_ptr<SDL_Surface, Deleter<SDL_FreeSurface>>;
using Font = std::unique_ptr<TTF_Font, Deleter<TTF_CloseFont>>;
using File = std::unique_ptr<SDL_RWops, Deleter<SDL_RWclose>>;

// SDL's video subsystem, started here unless it was running already; only a start of its own is
// ended when the guard goes.
class VideoSubsystem {
public:
    VideoSubsystem() = default;
    ~VideoSubsystem() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;

    // False (SDL_GetError says why) when it cannot start.
    bool Start() {
        if (started_ || SDL_WasInit(SDL_INIT_VIDEO)) return true;
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        return started_;
    }

private:
    bool started_ = false;
};

// One use of SDL_ttf, which counts its users: the library stays up while any guard holds it.
class TextLibrary {
public:
    TextLibrary() = default;
    ~TextLibrary() {
        if (started_) TTF_Quit();
    }
    TextLibrary(const TextLibrary&) = delete;
    TextLibrary& operator=(const TextLibrary&) = delete;

    // False (TTF_GetError says why) when it cannot start.
    bool Start() {
        if (!started_) started_ = TTF_Init() == 0;
        return started_;
    }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace engine::sdl
