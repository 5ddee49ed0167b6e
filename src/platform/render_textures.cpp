// The textures of sprites and text lines, made on first use and dropped when frames stop using them.
#include <SDL_image.h>

#include "platform/log.h"
#include "platform/render_internal.h"
#include "platform/resources.h"

namespace engine::render {
namespace {

// Textures unused for this many frames are dropped.
constexpr std::uint64_t kCacheLifetime = 180;
// How often, in frames, the cache looks for them.
constexpr std::uint64_t kEvictionPeriod = 60;

// Sprites are rasterised at a few sizes only, so a scale tween does not make a texture per frame.
int SpriteBucket(float pixels) {
    static constexpr int kSizes[] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
    for (int size : kSizes)
        if (pixels <= static_cast<float>(size)) return size;
    return 2048;
}

bool NamedSvg(const std::string& file) {
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
}

sdl::Surface LoadSprite(const Sprite& sprite, int bucket) {
    sdl::Surface image;
    // Only files named as SVG go to the SVG loader: it leaks a little on every picture that is not one.
    if (NamedSvg(sprite.file))
        if (sdl::File file{SDL_RWFromFile(sprite.file.c_str(), "rb")}) image.reset(IMG_LoadSizedSVG_RW(file.get(), bucket, bucket));
    if (!image) image.reset(IMG_Load(sprite.file.c_str()));  // not an SVG after all, or a picture
    return image;
}

template <class Cache> void Evict(Cache& cache, std::uint64_t frame) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.used > kCacheLifetime) it = cache.erase(it);
        else ++it;
    }
}

}  // namespace

void TextureCache::Reset(SDL_Renderer* renderer) {
    sprites_.clear();
    texts_.clear();
    painted_.clear();
    renderer_ = renderer;
}

void TextureCache::EndFrame() {
    if (frame_ % kEvictionPeriod != 0) return;
    Evict(sprites_, frame_);
    Evict(texts_, frame_);
    Evict(painted_, frame_);
}

CachedTexture TextureCache::Make(SDL_Surface* surface) {
    CachedTexture made;
    made.serial = nextSerial_++;
    made.used = frame_;
    if (!surface || !renderer_) return made;
    made.width = surface->w;
    made.height = surface->h;
    made.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface));
    if (!made.texture) return made;
    SDL_SetTextureBlendMode(made.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made.texture.get(), SDL_ScaleModeLinear);
    return made;
}

const CachedTexture* TextureCache::SpriteTexture(const Sprite* sprite, float pixels) {
    if (!sprite || badSprites_.count(sprite->file)) return nullptr;
    const int bucket = SpriteBucket(pixels);
    auto key = std::make_pair(sprite->file, bucket);
    if (auto it = sprites_.find(key); it != sprites_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    const sdl::Surface image = LoadSprite(*sprite, bucket);
    CachedTexture made = Make(image.get());
    if (!made.texture) {
        Log::Error("sprite '" + sprite->path + "' cannot be drawn: " + IMG_GetError());
        badSprites_.insert(sprite->file);
        return nullptr;
    }
    return &(sprites_[std::move(key)] = std::move(made));
}

const CachedTexture* TextureCache::TextTexture(TTF_Font* font, int size, bool bold, const std::string& text) {
    TextKey key{size, bold, text};
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    // White glyphs, tinted per draw, so one texture serves every colour and the outline.
    const sdl::Surface glyphs{TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255})};
    if (!glyphs) return nullptr;
    CachedTexture made = Make(glyphs.get());
    if (!made.texture) return nullptr;
    return &(texts_[std::move(key)] = std::move(made));
}

const CachedTexture* TextureCache::PaintedTexture(PaintKey key, int width, int height,
                                                const std::function<void(std::uint32_t* pixels, int pitch)>& paint) {
    if (auto it = painted_.find(key); it != painted_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    if (width <= 0 || height <= 0) return nullptr;
    const sdl::Surface picture{SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)};
    if (!picture) return nullptr;
    paint(static_cast<std::uint32_t*>(picture->pixels), picture->pitch / 4);
    CachedTexture made = Make(picture.get());
    if (!made.texture) return nullptr;
    return &(painted_[key] = std::move(made));
}

}  // namespace engine::render
