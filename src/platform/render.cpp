#include "platform/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/offscreen.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {
namespace {

constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// A material's icon (star, flower, lock) sits inside the block with a margin, like a sticker.
constexpr float kIconScale = 0.8f;
// Rounded blocks: corner radius as a share of the shorter side.
constexpr float kRoundedCorner = 0.15f;
// Textures unused for this many frames are dropped (a changing score makes a new text every frame).
constexpr std::uint64_t kCacheLifetime = 180;
// Alpha below which nothing is worth drawing.
constexpr float kInvisible = 0.002f;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color WithAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// Sprites are rasterised at a few sizes only, so a scale tween does not make a texture per frame.
int SpriteBucket(float pixels) {
    static constexpr int kSizes[] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
    for (int size : kSizes)
        if (pixels <= static_cast<float>(size)) return size;
    return 2048;
}

// Small text is rendered at its exact size (hinting matters there), large text in steps of 4 pixels.
int FontBucket(float pixels) {
    int size = static_cast<int>(std::lround(pixels));
    if (size > 48) size = (size + 2) / 4 * 4;
    return std::clamp(size, 4, 256);
}

bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// Corners are lower-left, upper-left, upper-right, lower-right of the object's own space, in output
// pixels (y down). True when they form an upright rectangle, possibly mirrored.
bool Upright(const SDL_FPoint c[4]) {
    return Near(c[0].x, c[1].x) && Near(c[2].x, c[3].x) && Near(c[0].y, c[3].y) && Near(c[1].y, c[2].y);
}

std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

struct TextKey {
    int size;
    bool bold;
    std::string text;
    bool operator<(const TextKey& o) const { return std::tie(size, bold, text) < std::tie(o.size, o.bold, o.text); }
};

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t used = 0;
    // Tells textures apart in a recorded frame: a dropped texture's address can come back for another.
    std::uint64_t serial = 0;
};

// Projection of world points through camera 0 into output pixels.
struct WorldView {
    bool valid = false;
    float centerX = 0, centerY = 0, pixelsPerUnit = 1, halfWidth = 0, halfHeight = 0;
    SDL_FPoint operator()(Vector3 p) const {
        return {halfWidth + (p.x - centerX) * pixelsPerUnit, halfHeight - (p.y - centerY) * pixelsPerUnit};
    }
};

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

// A frame as the SDL calls that draw it. The scene is walked into a list every frame, and the list goes to
// SDL only when it differs from the one on screen: equal lists make equal pictures, so an idle screen
// costs a walk over the scene and no drawing, while anything that changes a single drawn pixel (a
// position, a colour, a text, a fill, a particle) changes the list.
class DrawList {
public:
    void Clear() {
        commands_.clear();
        vertices_.clear();
        indices_.clear();
    }

    void FillRect(const SDL_FRect& rect, SDL_Color color) {
        Command c{Kind::Fill};
        c.x = rect.x, c.y = rect.y, c.w = rect.w, c.h = rect.h;
        c.r = color.r, c.g = color.g, c.b = color.b, c.a = color.a;
        commands_.push_back(c);
    }

    // Indices count from the first of these vertices.
    void Geometry(const CachedTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount) {
        if (vertexCount <= 0 || indexCount <= 0) return;
        Command c{Kind::Geometry};
        if (texture) c.texture = texture->texture, c.serial = texture->serial;
        c.firstVertex = static_cast<int>(vertices_.size());
        c.vertexCount = vertexCount;
        c.firstIndex = static_cast<int>(indices_.size());
        c.indexCount = indexCount;
        vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
        indices_.insert(indices_.end(), indices, indices + indexCount);
        commands_.push_back(c);
    }

    void Copy(const CachedTexture& texture, SDL_Color tint, const SDL_Rect& source, const SDL_FRect& destination,
              SDL_RendererFlip flip) {
        Command c{Kind::Copy};
        c.texture = texture.texture, c.serial = texture.serial;
        c.x = destination.x, c.y = destination.y, c.w = destination.w, c.h = destination.h;
        c.sx = source.x, c.sy = source.y, c.sw = source.w, c.sh = source.h;
        c.r = tint.r, c.g = tint.g, c.b = tint.b, c.a = tint.a;
        c.flip = static_cast<int>(flip);
        commands_.push_back(c);
    }

    // Null: no clipping.
    void Clip(const SDL_Rect* rect) {
        Command c{rect ? Kind::Clip : Kind::Unclip};
        if (rect) c.sx = rect->x, c.sy = rect->y, c.sw = rect->w, c.sh = rect->h;
        commands_.push_back(c);
    }

    bool operator==(const DrawList& other) const {
        return commands_ == other.commands_ && indices_ == other.indices_ &&
               std::equal(vertices_.begin(), vertices_.end(), other.vertices_.begin(), other.vertices_.end(), SameVertex);
    }

    void Play(SDL_Renderer* renderer) const {
        for (const Command& c : commands_) {
            const SDL_FRect rect{c.x, c.y, c.w, c.h};
            const SDL_Rect source{c.sx, c.sy, c.sw, c.sh};
            switch (c.kind) {
                case Kind::Fill:
                    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                    SDL_RenderFillRectF(renderer, &rect);
                    break;
                case Kind::Geometry:
                    if (c.texture) {
                        SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                        SDL_SetTextureAlphaMod(c.texture, 255);
                    }
                    SDL_RenderGeometry(renderer, c.texture, vertices_.data() + c.firstVertex, c.vertexCount,
                                       indices_.data() + c.firstIndex, c.indexCount);
                    break;
                case Kind::Copy:
                    SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
                    SDL_SetTextureAlphaMod(c.texture, c.a);
                    SDL_RenderCopyExF(renderer, c.texture, &source, &rect, 0, nullptr, static_cast<SDL_RendererFlip>(c.flip));
                    break;
                case Kind::Clip: SDL_RenderSetClipRect(renderer, &source); break;
                case Kind::Unclip: SDL_RenderSetClipRect(renderer, nullptr); break;
            }
        }
        SDL_RenderSetClipRect(renderer, nullptr);
    }

private:
    enum class Kind { Fill, Geometry, Copy, Clip, Unclip };
    struct Command {
        Kind kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        float x = 0, y = 0, w = 0, h = 0;    // the filled or destination rect
        int sx = 0, sy = 0, sw = 0, sh = 0;  // the source or clip rect
        Uint8 r = 0, g = 0, b = 0, a = 0;    // fill colour or tint
        int flip = 0;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> commands_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// What a frame draws around the scene: the output with its bars and the game screen's background.
struct Backdrop {
    int outputWidth = 0, outputHeight = 0;
    Viewport viewport;
    Color clear;
    bool operator==(const Backdrop&) const = default;
};

}  // namespace

Color FramePixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

struct Renderer2D::Impl {
    SDL_Window* window = nullptr;
    bool ownsRenderer = true;
    bool ownsWindow = false;
    bool ownsVideo = false;
    bool ttfStarted = false;
    SDL_Surface* surface = nullptr;  // offscreen output
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    int targetWidth = 0, targetHeight = 0;
    bool useTarget = true;
    int outputWidth = 0, outputHeight = 0;
    Viewport viewport;
    std::uint64_t frame = 0;

    std::map<std::pair<std::string, int>, CachedTexture> sprites;
    std::set<std::string> badSprites;
    std::set<std::string> missingIcons;
    std::map<TextKey, CachedTexture> texts;
    std::map<TextKey, int> widths;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    bool fontMissing = false;

    std::uint64_t nextSerial = 1;

    WorldView view;
    float canvasScale = 1;  // output pixels per canvas unit of the canvas being drawn
    SDL_Rect clip{};
    bool clipping = false;

    DrawList recording;  // the frame being walked
    DrawList shown;      // the frame on screen, with its backdrop
    Backdrop shownBackdrop;
    bool shownValid = false;  // false: the next Draw presents whatever it finds

    ~Impl() {
        DropCaches();
        for (auto& [key, font] : fonts) TTF_CloseFont(font);
        fonts.clear();
        if (target) SDL_DestroyTexture(target);
        if (renderer && ownsRenderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (ownsWindow && window) SDL_DestroyWindow(window);
        if (ttfStarted) TTF_Quit();
        if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void DropCaches() {
        for (auto& [key, entry] : sprites) SDL_DestroyTexture(entry.texture);
        for (auto& [key, entry] : texts) SDL_DestroyTexture(entry.texture);
        sprites.clear();
        texts.clear();
        if (target) SDL_DestroyTexture(target);
        target = nullptr;
        targetWidth = targetHeight = 0;
        recording.Clear();
        shown.Clear();
        shownValid = false;
    }

    bool Start() {
        if (!renderer) return false;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info;
        useTarget = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
        if (TTF_Init() == 0) ttfStarted = true;
        else Log::Error(std::string("text rendering unavailable: ") + TTF_GetError());
        MeasureOutput();
        return true;
    }

    void SetOutputSize(int width, int height) {
        outputWidth = std::max(width, 1);
        outputHeight = std::max(height, 1);
        viewport = ComputeViewport(outputWidth, outputHeight);
        Screen::SetSize(viewport.width, viewport.height);
    }

    void MeasureOutput() {
        int width = outputWidth, height = outputHeight;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
        if (width != outputWidth || height != outputHeight) SetOutputSize(width, height);
    }

    void EnsureTarget() {
        if (!useTarget) return;
        if (target && targetWidth == viewport.width && targetHeight == viewport.height) return;
        if (target) SDL_DestroyTexture(target);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, viewport.width,
                                   viewport.height);
        if (!target) {
            Log::Warning(std::string("no render target texture, drawing straight to the output: ") + SDL_GetError());
            useTarget = false;
            return;
        }
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
        targetWidth = viewport.width;
        targetHeight = viewport.height;
        shownValid = false;
    }

    void EvictCaches() {
        if (frame % 60 != 0) return;
        auto evict = [this](auto& cache) {
            for (auto it = cache.begin(); it != cache.end();) {
                if (frame - it->second.used > kCacheLifetime) {
                    SDL_DestroyTexture(it->second.texture);
                    it = cache.erase(it);
                } else {
                    ++it;
                }
            }
        };
        evict(sprites);
        evict(texts);
        if (widths.size() > 4096) widths.clear();
    }

    // --- primitives ---

    // The primitives record into the frame's draw list; Present sends it to SDL.

    void SetDrawColor(Color c) {
        const SDL_Color s = ToSdl(c);
        SDL_SetRenderDrawColor(renderer, s.r, s.g, s.b, s.a);
    }

    void Geometry(const CachedTexture* texture, const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices) {
        recording.Geometry(texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    void FillQuad(const SDL_FPoint c[4], Color color) {
        if (color.a <= kInvisible) return;
        const SDL_Color s = ToSdl(color);
        if (Upright(c)) {
            recording.FillRect({std::min(c[0].x, c[3].x), std::min(c[0].y, c[1].y), std::fabs(c[3].x - c[0].x),
                                std::fabs(c[0].y - c[1].y)},
                               s);
            return;
        }
        const SDL_Vertex vertices[4] = {{c[0], s, {0, 0}}, {c[1], s, {0, 0}}, {c[2], s, {0, 0}}, {c[3], s, {0, 0}}};
        static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
        recording.Geometry(nullptr, vertices, 4, kIndices, 6);
    }

    // A convex outline filled from its centre.
    void FillFan(SDL_FPoint centre, const std::vector<SDL_FPoint>& ring, Color color) {
        if (color.a <= kInvisible || ring.size() < 3) return;
        const SDL_Color s = ToSdl(color);
        std::vector<SDL_Vertex> vertices{{centre, s, {0, 0}}};
        std::vector<int> indices;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            vertices.push_back({ring[i], s, {0, 0}});
            indices.insert(indices.end(), {0, static_cast<int>(i + 1), static_cast<int>((i + 1) % ring.size() + 1)});
        }
        Geometry(nullptr, vertices, indices);
    }

    // uv: {u0, v0, u1, v1} of the texture (v down) for the left / top / right / bottom edges of the quad.
    void TexturedQuad(const CachedTexture& texture, const SDL_FPoint c[4], SDL_FRect uv, const Color colors[4]) {
        const bool uniform = colors[0] == colors[1] && colors[0] == colors[2] && colors[0] == colors[3];
        if (uniform && colors[0].a <= kInvisible) return;
        const float width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
        if (uniform && Upright(c)) {
            const float u0 = std::min(uv.x, uv.w), u1 = std::max(uv.x, uv.w);
            const float v0 = std::min(uv.y, uv.h), v1 = std::max(uv.y, uv.h);
            const SDL_Rect source{static_cast<int>(std::lround(u0 * width)), static_cast<int>(std::lround(v0 * height)),
                                  std::max(1, static_cast<int>(std::lround((u1 - u0) * width))),
                                  std::max(1, static_cast<int>(std::lround((v1 - v0) * height)))};
            const SDL_FRect destination{std::min(c[0].x, c[3].x), std::min(c[0].y, c[1].y), std::fabs(c[3].x - c[0].x),
                                        std::fabs(c[0].y - c[1].y)};
            const bool flipX = (c[3].x < c[0].x) != (uv.x > uv.w);
            const bool flipY = (c[1].y > c[0].y) != (uv.y > uv.h);
            const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
            recording.Copy(texture, ToSdl(colors[0]), source, destination, static_cast<SDL_RendererFlip>(flip));
            return;
        }
        const SDL_FPoint tex[4] = {{uv.x, uv.h}, {uv.x, uv.y}, {uv.w, uv.y}, {uv.w, uv.h}};
        SDL_Vertex vertices[4];
        for (int i = 0; i < 4; ++i) vertices[i] = {c[i], ToSdl(colors[i]), tex[i]};
        static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
        recording.Geometry(&texture, vertices, 4, kIndices, 6);
    }

    // --- resources ---

    // A sprite's texture rasterised for about this many pixels on its longer side; null when it cannot load.
    CachedTexture* SpriteTexture(const Sprite* sprite, float pixels) {
        if (!sprite || badSprites.count(sprite->file)) return nullptr;
        const int bucket = SpriteBucket(pixels);
        auto key = std::make_pair(sprite->file, bucket);
        if (auto it = sprites.find(key); it != sprites.end()) {
            it->second.used = frame;
            return &it->second;
        }
        SDL_Surface* image = nullptr;
        if (SDL_RWops* file = SDL_RWFromFile(sprite->file.c_str(), "rb")) {
            image = IMG_LoadSizedSVG_RW(file, bucket, bucket);
            SDL_RWclose(file);
        }
        if (!image) image = IMG_Load(sprite->file.c_str());  // not an SVG after all
        SDL_Texture* texture = image ? SDL_CreateTextureFromSurface(renderer, image) : nullptr;
        CachedTexture entry{texture, image ? image->w : 0, image ? image->h : 0, frame, nextSerial++};
        if (image) SDL_FreeSurface(image);
        if (!texture) {
            Log::Error("sprite '" + sprite->path + "' cannot be drawn: " + IMG_GetError());
            badSprites.insert(sprite->file);
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return &(sprites[key] = entry);
    }

    TTF_Font* Font(int size, bool bold) {
        if (!ttfStarted) return nullptr;
        auto key = std::make_pair(size, bold);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(bold ? kFontBold : kFontRegular, size);
        if (!font && bold) font = TTF_OpenFont(kFontRegular, size);
        if (!font) {
            if (!fontMissing) Log::Error(std::string("font missing (fonts-dejavu-core): ") + TTF_GetError());
            fontMissing = true;
            return nullptr;
        }
        fonts[key] = font;
        return font;
    }

    int TextWidth(TTF_Font* font, int size, bool bold, const std::string& text) {
        TextKey key{size, bold, text};
        if (auto it = widths.find(key); it != widths.end()) return it->second;
        int width = 0, height = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) width = 0;
        widths[key] = width;
        return width;
    }

    CachedTexture* TextTexture(TTF_Font* font, int size, bool bold, const std::string& text) {
        TextKey key{size, bold, text};
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.used = frame;
            return &it->second;
        }
        // White glyphs, tinted per draw, so one texture serves every colour and the outline.
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255});
        if (!glyphs) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, glyphs);
        CachedTexture entry{texture, glyphs->w, glyphs->h, frame, nextSerial++};
        SDL_FreeSurface(glyphs);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return &(texts[key] = entry);
    }

    // Lines of a paragraph-broken, word-wrapped text; widths in pixels of the font's size.
    std::vector<std::string> Layout(TTF_Font* font, int size, bool bold, const std::string& text, float maxWidth) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string paragraph = text.substr(start, end - start);
            start = end + 1;
            if (maxWidth <= 0 || static_cast<float>(TextWidth(font, size, bold, paragraph)) <= maxWidth) {
                lines.push_back(paragraph);
                continue;
            }
            std::string line;
            std::size_t at = 0;
            while (at < paragraph.size()) {
                std::size_t wordEnd = paragraph.find(' ', at);
                if (wordEnd == std::string::npos) wordEnd = paragraph.size();
                const std::string word = paragraph.substr(at, wordEnd - at);
                at = wordEnd + 1;
                const std::string candidate = line.empty() ? word : line + " " + word;
                if (static_cast<float>(TextWidth(font, size, bold, candidate)) <= maxWidth) {
                    line = candidate;
                    continue;
                }
                if (!line.empty()) lines.push_back(line);
                line.clear();
                // A word longer than the whole width breaks between characters.
                for (std::size_t i = 0; i < word.size();) {
                    const std::size_t length = SequenceLength(static_cast<unsigned char>(word[i]));
                    const std::string piece = word.substr(i, length);
                    i += length;
                    if (!line.empty() && static_cast<float>(TextWidth(font, size, bold, line + piece)) > maxWidth) {
                        lines.push_back(line);
                        line.clear();
                    }
                    line += piece;
                }
            }
            lines.push_back(line);
        }
        return lines;
    }

    // --- the world pass ---

    struct WorldItem {
        float depth;
        float z;
        const Component* component;
    };

    static bool IsWorldRenderer(const Component& c) {
        return dynamic_cast<const MeshRenderer*>(&c) || dynamic_cast<const SpriteRenderer*>(&c) ||
               dynamic_cast<const ParticleSystem*>(&c);
    }

    void SetWorldView(const World& world) {
        view = {};
        const Camera* camera = WorldCamera(&world);
        if (!camera || camera->orthographicSize <= 0) return;
        const Vector3 eye = camera->transform().position();
        view.valid = true;
        view.centerX = eye.x;
        view.centerY = eye.y;
        view.halfWidth = static_cast<float>(viewport.width) * 0.5f;
        view.halfHeight = static_cast<float>(viewport.height) * 0.5f;
        view.pixelsPerUnit = static_cast<float>(viewport.height) / (2 * camera->ViewHalfHeight());
    }

    void CollectWorld(const GameObject& object, const std::vector<const Camera*>& cameras, std::vector<WorldItem>& items) {
        if (!object.activeSelf() || object.GetComponent<Canvas>()) return;
        for (auto& component : object.components()) {
            if (!component->enabled || !IsWorldRenderer(*component)) continue;
            bool drawn = false;
            float depth = 0;
            for (const Camera* camera : cameras)
                if (camera->Draws(object.layer()) && (!drawn || camera->depth < depth)) {
                    depth = camera->depth;
                    drawn = true;
                }
            if (drawn) items.push_back({depth, object.transform().position().z, component.get()});
        }
        for (auto& child : object.transform().children()) CollectWorld(*child, cameras, items);
    }

    void DrawWorld(const World& world) {
        if (!view.valid) return;
        std::vector<const Camera*> cameras;
        for (const Camera* camera : Camera::all())
            if (camera->gameObject().world() == &world && camera->isActiveAndEnabled()) cameras.push_back(camera);
        std::vector<WorldItem> items;
        for (auto& root : world.roots()) CollectWorld(*root, cameras, items);
        std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.depth != b.depth) return a.depth < b.depth;
            return a.z > b.z;
        });
        for (const WorldItem& item : items) DrawWorldRenderer(*item.component, 1);
    }

    void DrawWorldRenderer(const Component& component, float alpha) {
        if (!view.valid) return;
        if (auto* mesh = dynamic_cast<const MeshRenderer*>(&component)) DrawMesh(*mesh, alpha);
        else if (auto* sprite = dynamic_cast<const SpriteRenderer*>(&component)) DrawSpriteRenderer(*sprite, alpha);
        else if (auto* particles = dynamic_cast<const ParticleSystem*>(&component)) DrawParticles(*particles, alpha);
    }

    void SquareCorners(const Transform& t, Vector2 size, SDL_FPoint c[4]) const {
        const float hx = size.x * 0.5f, hy = size.y * 0.5f;
        c[0] = view(t.TransformPoint({-hx, -hy, 0}));
        c[1] = view(t.TransformPoint({-hx, hy, 0}));
        c[2] = view(t.TransformPoint({hx, hy, 0}));
        c[3] = view(t.TransformPoint({hx, -hy, 0}));
    }

    void DrawMesh(const MeshRenderer& mesh, float alpha) {
        const Material* material = mesh.material;
        if (!material) return;
        const Transform& t = mesh.transform();
        const Color color = WithAlpha(material->color, alpha);
        SDL_FPoint c[4];
        SquareCorners(t, mesh.size, c);
        if (mesh.shape == MeshRenderer::Shape::Rounded) {
            const float hx = mesh.size.x * 0.5f, hy = mesh.size.y * 0.5f;
            const float radius = kRoundedCorner * std::min(std::fabs(mesh.size.x), std::fabs(mesh.size.y));
            const Vector2 centres[4] = {{hx - radius, hy - radius}, {-hx + radius, hy - radius},
                                        {-hx + radius, -hy + radius}, {hx - radius, -hy + radius}};
            std::vector<SDL_FPoint> ring;
            constexpr int kSteps = 4;
            for (int corner = 0; corner < 4; ++corner)
                for (int step = 0; step <= kSteps; ++step) {
                    const float angle = (90.0f * static_cast<float>(corner) + 90.0f * static_cast<float>(step) / kSteps) * kDegToRad;
                    ring.push_back(view(t.TransformPoint({centres[corner].x + std::cos(angle) * radius,
                                                          centres[corner].y + std::sin(angle) * radius, 0})));
                }
            FillFan(view(t.TransformPoint({0, 0, 0})), ring, color);
        } else {
            FillQuad(c, color);
        }
        if (material->icon.empty() || missingIcons.count(material->icon)) return;
        const Sprite* icon = Resources::LoadSprite(material->icon);
        if (!icon) {
            missingIcons.insert(material->icon);
            return;
        }
        const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
        CachedTexture* texture = SpriteTexture(icon, pixels * kIconScale);
        if (!texture) return;
        const SDL_FPoint centre = view(t.TransformPoint({0, 0, 0}));
        SDL_FPoint inset[4];
        for (int i = 0; i < 4; ++i)
            inset[i] = {centre.x + (c[i].x - centre.x) * kIconScale, centre.y + (c[i].y - centre.y) * kIconScale};
        const Color white{1, 1, 1, color.a};
        const Color colors[4] = {white, white, white, white};
        TexturedQuad(*texture, inset, {0, 0, 1, 1}, colors);
    }

    void DrawSpriteRenderer(const SpriteRenderer& renderer2d, float alpha) {
        SDL_FPoint c[4];
        SquareCorners(renderer2d.transform(), renderer2d.size, c);
        const Color color = WithAlpha(renderer2d.color, alpha);
        const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
        CachedTexture* texture = SpriteTexture(renderer2d.sprite, pixels);
        if (!texture) {
            FillQuad(c, color);
            return;
        }
        const SDL_FRect uv{renderer2d.flipX ? 1.0f : 0.0f, renderer2d.flipY ? 1.0f : 0.0f, renderer2d.flipX ? 0.0f : 1.0f,
                           renderer2d.flipY ? 0.0f : 1.0f};
        const Color colors[4] = {color, color, color, color};
        TexturedQuad(*texture, c, uv, colors);
    }

    void DrawParticles(const ParticleSystem& system, float alpha) {
        const Transform& t = system.transform();
        const float scale = std::fabs(t.lossyScale().x);
        for (const Particle& particle : system.particles()) {
            const Vector3 centre = system.worldSpace ? particle.position : t.TransformPoint(particle.position);
            const float half = (system.worldSpace ? particle.size : particle.size * scale) * 0.5f;
            const SDL_FPoint c[4] = {view({centre.x - half, centre.y - half, 0}), view({centre.x - half, centre.y + half, 0}),
                                     view({centre.x + half, centre.y + half, 0}), view({centre.x + half, centre.y - half, 0})};
            FillQuad(c, WithAlpha(particle.color, alpha));
        }
    }

    // --- the canvas pass ---

    SDL_FPoint CanvasPixel(Vector2 p) const {
        return {static_cast<float>(viewport.width) * 0.5f + p.x * canvasScale,
                static_cast<float>(viewport.height) * 0.5f - p.y * canvasScale};
    }

    void PlacedCorners(const CanvasPlacement& placement, const Rect& r, SDL_FPoint c[4]) const {
        const auto corners = placement.Corners(r);
        for (int i = 0; i < 4; ++i) c[i] = CanvasPixel(corners[static_cast<std::size_t>(i)]);
    }

    void DrawCanvases(const World& world) {
        for (const Canvas* canvas : Canvas::DrawOrder(world)) {
            canvasScale = canvas->ScaleFactor();
            clipping = false;
            recording.Clip(nullptr);
            DrawUiObject(canvas->gameObject(), canvas->RootPlacement(), 1);
        }
        recording.Clip(nullptr);
        clipping = false;
    }

    void DrawUiObject(const GameObject& object, const CanvasPlacement& placement, float alpha) {
        for (auto& component : object.components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(component.get()); group && group->enabled)
                alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
        if (alpha <= kInvisible) return;
        if (const Canvas* nested = object.GetComponent<Canvas>(); nested && !nested->enabled) return;
        const bool ownGraphic = ShowsOwnGraphic(object);
        for (auto& component : object.components()) {
            if (!component->enabled) continue;
            if (auto* image = dynamic_cast<const Image*>(component.get())) {
                if (ownGraphic) DrawImage(*image, placement, alpha);
            } else if (auto* text = dynamic_cast<const Text*>(component.get())) {
                if (ownGraphic) DrawText(*text, placement, alpha);
            } else if (IsWorldRenderer(*component)) {
                DrawWorldRenderer(*component, alpha);
            }
        }
        const SDL_Rect outerClip = clip;
        const bool outerClipping = clipping;
        if (ClipsChildren(object)) {
            SDL_FPoint c[4];
            PlacedCorners(placement, placement.local, c);
            float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
            for (const SDL_FPoint& p : c) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            SDL_Rect mask{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                          static_cast<int>(std::lround(x1)) - static_cast<int>(std::lround(x0)),
                          static_cast<int>(std::lround(y1)) - static_cast<int>(std::lround(y0))};
            if (clipping && !SDL_IntersectRect(&outerClip, &mask, &mask)) return;
            if (mask.w <= 0 || mask.h <= 0) return;
            clip = mask;
            clipping = true;
            recording.Clip(&clip);
        }
        for (auto& child : object.transform().children())
            if (child->activeSelf()) DrawUiObject(*child, ChildPlacement(placement, *child), alpha);
        if (clipping != outerClipping || clip.x != outerClip.x || clip.y != outerClip.y || clip.w != outerClip.w ||
            clip.h != outerClip.h) {
            clip = outerClip;
            clipping = outerClipping;
            recording.Clip(clipping ? &clip : nullptr);
        }
    }

    void DrawImage(const Image& image, const CanvasPlacement& placement, float alpha) {
        const Color color = WithAlpha(image.DrawColor(), alpha);
        if (color.a <= kInvisible) return;
        Rect r = placement.local;
        if (r.width <= 0 || r.height <= 0) return;
        const float scaleX = std::hypot(placement.m00, placement.m10) * canvasScale;
        const float scaleY = std::hypot(placement.m01, placement.m11) * canvasScale;
        CachedTexture* texture = SpriteTexture(image.sprite, std::max(r.width * scaleX, r.height * scaleY));
        if (texture && image.preserveAspect && texture->width > 0 && texture->height > 0) {
            const Vector2 pivot = image.gameObject().rectTransform() ? image.gameObject().rectTransform()->pivot : Vector2{0.5f, 0.5f};
            const float spriteRatio = static_cast<float>(texture->width) / static_cast<float>(texture->height);
            if (r.width / r.height > spriteRatio) {
                const float width = r.height * spriteRatio;
                r.x += (r.width - width) * pivot.x;
                r.width = width;
            } else {
                const float height = r.width / spriteRatio;
                r.y += (r.height - height) * pivot.y;
                r.height = height;
            }
        }
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        const bool filled = image.type == Image::Type::Filled && fill < 1;
        if (filled && fill <= 0) return;
        if (filled && image.fillMethod == Image::FillMethod::Radial360) {
            DrawRadial(texture, placement, r, fill, image.fillOrigin, image.fillClockwise, color);
            return;
        }
        Rect part = r;
        SDL_FRect uv{0, 0, 1, 1};
        if (filled && image.fillMethod == Image::FillMethod::Horizontal) {
            part.width = r.width * fill;
            if (image.fillOrigin == 1) part.x = r.xMax() - part.width;
            uv.x = (part.x - r.x) / r.width;
            uv.w = uv.x + fill;
        } else if (filled) {
            part.height = r.height * fill;
            if (image.fillOrigin == 1) part.y = r.yMax() - part.height;
            uv.y = 1 - (part.yMax() - r.y) / r.height;
            uv.h = uv.y + fill;
        }
        SDL_FPoint c[4];
        PlacedCorners(placement, part, c);
        if (!texture) {
            FillQuad(c, color);
            return;
        }
        const Color colors[4] = {color, color, color, color};
        TexturedQuad(*texture, c, uv, colors);
    }

    // A pie of the rect swept from the origin side, as a fan whose rim follows the rect's edges.
    void DrawRadial(CachedTexture* texture, const CanvasPlacement& placement, const Rect& r, float fill, int origin,
                    bool clockwise, Color color) {
        static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
        const float start = kStart[std::clamp(origin, 0, 3)];
        const float sweep = fill * 360;
        const float turn = clockwise ? -1.0f : 1.0f;
        std::vector<float> offsets{0, sweep};
        for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
            const float offset = std::fmod((corner - start) * turn + 720.0f, 360.0f);
            if (offset > 0 && offset < sweep) offsets.push_back(offset);
        }
        std::sort(offsets.begin(), offsets.end());
        auto vertex = [&](float u, float w) {
            const Vector2 canvas = placement.ToCanvas({r.x + u * r.width, r.y + w * r.height});
            return SDL_Vertex{CanvasPixel(canvas), ToSdl(color), {u, 1 - w}};
        };
        std::vector<SDL_Vertex> vertices{vertex(0.5f, 0.5f)};
        std::vector<int> indices;
        for (float offset : offsets) {
            const float angle = (start + turn * offset) * kDegToRad;
            const float dx = std::cos(angle), dy = std::sin(angle);
            const float reach = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
            vertices.push_back(vertex(0.5f + dx * reach, 0.5f + dy * reach));
            const int last = static_cast<int>(vertices.size()) - 1;
            if (last >= 2) indices.insert(indices.end(), {0, last - 1, last});
        }
        Geometry(texture, vertices, indices);
    }

    void DrawText(const Text& text, const CanvasPlacement& placement, float alpha) {
        if (text.text.empty() || text.fontSize <= 0) return;
        const Color color = WithAlpha(text.DrawColor(), alpha);
        if (color.a <= kInvisible) return;
        const float fontPixels = static_cast<float>(text.fontSize) * placement.UnitScale() * canvasScale;
        if (fontPixels < 2) return;
        const int size = FontBucket(fontPixels);
        TTF_Font* font = Font(size, text.bold);
        if (!font) return;
        // Local units of the text's own space per pixel of the font size it is rendered at.
        const float unit = static_cast<float>(text.fontSize) / static_cast<float>(size);
        const Rect r = placement.local;
        const float maxWidth = text.wrap && r.width > 0 ? r.width / unit : 0;
        const std::vector<std::string> lines = Layout(font, size, text.bold, text.text, maxWidth);
        const float lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * unit * text.lineSpacing;
        const float fontHeight = static_cast<float>(TTF_FontHeight(font)) * unit;
        const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + fontHeight;
        const int anchor = static_cast<int>(text.alignment);
        const int row = anchor / 3, column = anchor % 3;
        const float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + blockHeight * 0.5f : r.y + blockHeight;

        struct Placed {
            CachedTexture* texture;
            Rect rect;
        };
        std::vector<Placed> placed;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            CachedTexture* texture = TextTexture(font, size, text.bold, lines[i]);
            if (!texture) continue;
            const float width = static_cast<float>(TextWidth(font, size, text.bold, lines[i])) * unit;
            const float x = column == 0 ? r.x : column == 1 ? r.center().x - width * 0.5f : r.xMax() - width;
            const float lineTop = top - lineHeight * static_cast<float>(i);
            const float height = static_cast<float>(texture->height) * unit;
            placed.push_back({texture, {x, lineTop - height, static_cast<float>(texture->width) * unit, height}});
        }
        auto shade = [&](float y) {
            if (!text.gradient.enabled || blockHeight <= 0) return color;
            const float t = std::clamp((top - y) / blockHeight, 0.0f, 1.0f);
            return Multiply(Color::Lerp(text.gradient.top, text.gradient.bottom, t), color);
        };
        if (text.outline.enabled) {
            const Color edge = WithAlpha(text.outline.color, color.a);
            const Color colors[4] = {edge, edge, edge, edge};
            const Vector2 d = text.outline.distance;
            const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
            for (const Vector2& offset : offsets)
                for (const Placed& line : placed) {
                    Rect moved = line.rect;
                    moved.x += offset.x;
                    moved.y += offset.y;
                    SDL_FPoint c[4];
                    PlacedCorners(placement, moved, c);
                    TexturedQuad(*line.texture, c, {0, 0, 1, 1}, colors);
                }
        }
        for (const Placed& line : placed) {
            SDL_FPoint c[4];
            PlacedCorners(placement, line.rect, c);
            const Color bottom = shade(line.rect.y), upper = shade(line.rect.yMax());
            const Color colors[4] = {bottom, upper, upper, bottom};
            TexturedQuad(*line.texture, c, {0, 0, 1, 1}, colors);
        }
    }

    // --- the frame on screen ---

    SDL_Rect ScreenArea() const { return {viewport.x, viewport.y, viewport.width, viewport.height}; }

    // Walks the world into the draw list; nothing reaches SDL yet.
    void Record(const World& world) {
        recording.Clear();
        SetWorldView(world);
        DrawWorld(world);
        DrawCanvases(world);
    }

    // The frame on screen drawn into the game screen: the target texture, or the output's viewport.
    void PaintScreen() {
        const SDL_Rect area = ScreenArea();
        if (useTarget) {
            SDL_SetRenderTarget(renderer, target);
            SDL_RenderSetClipRect(renderer, nullptr);
            SetDrawColor(shownBackdrop.clear);
            SDL_RenderClear(renderer);
        } else {
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderSetViewport(renderer, nullptr);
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
        if (!useTarget) return;
        const SDL_Rect area = ScreenArea();
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, target, nullptr, &area);
    }

    // --- read back ---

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

Viewport Renderer2D::ComputeViewport(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, std::max(outputWidth, 0), std::max(outputHeight, 0)};
    const float aspect = static_cast<float>(outputWidth) / static_cast<float>(outputHeight);
    int width = outputWidth;
    int height = outputHeight;
    if (aspect > kWidestAspect) width = static_cast<int>(std::lround(static_cast<float>(outputHeight) * kWidestAspect));
    else if (aspect < kTallestAspect) height = static_cast<int>(std::lround(static_cast<float>(outputWidth) / kTallestAspect));
    width = std::clamp(width, 1, outputWidth);
    height = std::clamp(height, 1, outputHeight);
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

Renderer2D::Renderer2D(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Renderer2D::Renderer2D(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
    impl_->renderer = renderer;
    impl_->ownsRenderer = false;
    impl_->window = renderer ? SDL_RenderGetWindow(renderer) : nullptr;
    if (!impl_->Start()) Log::Error("Renderer2D made without an SDL renderer: nothing will be drawn");
}

Renderer2D::~Renderer2D() = default;

std::unique_ptr<Renderer2D> Renderer2D::OpenWindow(const std::string& title, int width, int height, bool hidden) {
    auto impl = std::make_unique<Impl>();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("no video: ") + SDL_GetError());
            return nullptr;
        }
        impl->ownsVideo = true;
    }
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl->window) {
        Log::Error(std::string("no window: ") + SDL_GetError());
        return nullptr;
    }
    impl->ownsWindow = true;
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        Log::Error(std::string("no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    impl->Start();
    return std::unique_ptr<Renderer2D>(new Renderer2D(std::move(impl)));
}

std::unique_ptr<Renderer2D> Renderer2D::Offscreen(int width, int height) {
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl->surface) impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        Log::Error(std::string("no offscreen renderer: ") + SDL_GetError());
        return nullptr;
    }
    impl->Start();
    return std::unique_ptr<Renderer2D>(new Renderer2D(std::move(impl)));
}

SDL_Renderer* Renderer2D::sdl() const { return impl_->renderer; }
SDL_Window* Renderer2D::window() const { return impl_->window; }

void Renderer2D::SetWindowSize(int outputWidth, int outputHeight) {
    Impl& m = *impl_;
    if (!m.renderer) return;
    if (m.surface && (m.surface->w != outputWidth || m.surface->h != outputHeight)) {
        // A software renderer draws into one surface for life: a new size needs a new pair.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(outputWidth, 1), std::max(outputHeight, 1), 32,
                                                              SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) {
            Log::Error(std::string("offscreen resize failed: ") + SDL_GetError());
            if (surface) SDL_FreeSurface(surface);
            return;
        }
        m.DropCaches();
        SDL_DestroyRenderer(m.renderer);
        SDL_FreeSurface(m.surface);
        m.surface = surface;
        m.renderer = renderer;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    m.SetOutputSize(outputWidth, outputHeight);
}

const Viewport& Renderer2D::viewport() const { return impl_->viewport; }

Vector2 Renderer2D::WindowToScreen(float x, float y) const {
    const Impl& m = *impl_;
    return {x - static_cast<float>(m.viewport.x), static_cast<float>(m.viewport.y + m.viewport.height) - y};
}

void Renderer2D::Invalidate() { impl_->shownValid = false; }

bool Renderer2D::Draw(World& world) {
    Impl& m = *impl_;
    if (!m.renderer) return false;
    m.MeasureOutput();
    if (Screen::width() != m.viewport.width || Screen::height() != m.viewport.height)
        Screen::SetSize(m.viewport.width, m.viewport.height);
    ++m.frame;
    m.EnsureTarget();
    for (Canvas* canvas : Canvas::all())
        if (canvas->gameObject().world() == &world) canvas->Refresh();
    m.Record(world);
    const Backdrop backdrop{m.outputWidth, m.outputHeight, m.viewport, clearColor};
    const bool changed = !m.shownValid || backdrop != m.shownBackdrop || m.recording != m.shown;
    if (changed) {
        std::swap(m.recording, m.shown);
        m.shownBackdrop = backdrop;
        m.shownValid = true;
        m.PaintScreen();
        m.Compose();
        SDL_RenderPresent(m.renderer);
    }
    m.EvictCaches();
    return changed;
}

FramePixels Renderer2D::ReadFrame() {
    Impl& m = *impl_;
    if (!m.renderer) return {};
    if (m.useTarget && m.target) {
        SDL_SetRenderTarget(m.renderer, m.target);
        FramePixels pixels = m.Read(nullptr, m.targetWidth, m.targetHeight);
        SDL_SetRenderTarget(m.renderer, nullptr);
        return pixels;
    }
    // Without a texture of its own the picture lives in the output, which a present may have spent.
    if (m.shownValid) m.PaintScreen();
    SDL_RenderSetViewport(m.renderer, nullptr);
    const SDL_Rect area = m.ScreenArea();
    return m.Read(&area, area.w, area.h);
}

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
    if (pixels.rgba.empty()) return false;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), pixels.width, pixels.height, 32,
                                                            pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!image) {
        Log::Error(std::string("screenshot: ") + SDL_GetError());
        return false;
    }
    const std::string partial = path + ".part";
    const bool saved = IMG_SavePNG(image, partial.c_str()) == 0;
    SDL_FreeSurface(image);
    if (!saved) {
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
    // The game keeps its own screen size: a frame outside the allowed shapes is letterboxed only here.
    const int screenWidth = Screen::width(), screenHeight = Screen::height();
    auto renderer = Renderer2D::Offscreen(width, height);
    bool saved = false;
    if (renderer) {
        renderer->Draw(world);
        saved = renderer->Screenshot(file);
    }
    Screen::SetSize(screenWidth, screenHeight);
    for (Canvas* canvas : Canvas::all())
        if (canvas->gameObject().world() == &world) canvas->Refresh();
    return saved;
}

}  // namespace engine
