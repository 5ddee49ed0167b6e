// A frame as the SDL calls that draw it, and the primitives the passes record with.
#include <algorithm>
#include <cmath>

#include "platform/render_internal.h"

namespace engine::render {
namespace {

// A hundredth of an output pixel absorbs the rounding left by transforms, so a quad that is
// straight but for float noise still takes the rect path.
bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// True when the corners form an upright rectangle, possibly mirrored.
bool Upright(const SDL_FPoint c[4]) {
    // Compares only which corners share an x or a y, never which side is greater, so mirrored
    // quads pass. A quad turned by 90 degrees fails, since its left corners then share y instead
    // of x, and is drawn as triangles.
    return Near(c[0].x, c[1].x) && Near(c[2].x, c[3].x) && Near(c[0].y, c[3].y) && Near(c[1].y, c[2].y);
}

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    // SDL_Vertex is a plain C struct without operator==, so its fields are compared one by one,
    // and exactly: any shift at all counts as a change.
    return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

// Two triangles sharing the diagonal from corner 0 to corner 2.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// Clamping comes before the cast, so values over 1 saturate rather than wrap round; 0.5 gives
// 127.5, which rounds to 128.
Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color WithAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// The three vectors must be emptied together, because Geometry commands hold offsets into the
// other two.
void DrawList::Clear() {
    commands_.clear();
    vertices_.clear();
    indices_.clear();
}

void DrawList::FillRect(const SDL_FRect& rect, SDL_Color color) {
    Command c{Kind::Fill};
    c.x = rect.x, c.y = rect.y, c.w = rect.w, c.h = rect.h;
    c.r = color.r, c.g = color.g, c.b = color.b, c.a = color.a;
    commands_.push_back(c);
}

void DrawList::Triangles(const CachedTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                         int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    Command c{Kind::Geometry};
    if (texture) c.texture = texture->texture.get(), c.serial = texture->serial;
    // Offsets are taken before the data is appended, and are kept instead of pointers because the
    // vectors may reallocate as they grow. The indices are stored unshifted: a second quad gets
    // firstVertex 4 and firstIndex 6 but still indexes 0 to 3, which works because Play passes SDL
    // a pointer to its first vertex.
    c.firstVertex = static_cast<int>(vertices_.size());
    c.vertexCount = vertexCount;
    c.firstIndex = static_cast<int>(indices_.size());
    c.indexCount = indexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
    commands_.push_back(c);
}

void DrawList::Copy(const CachedTexture& texture, SDL_Color tint, const SDL_Rect& source, const SDL_FRect& destination,
                    SDL_RendererFlip flip) {
    Command c{Kind::Copy};
    c.texture = texture.texture.get(), c.serial = texture.serial;
    c.x = destination.x, c.y = destination.y, c.w = destination.w, c.h = destination.h;
    c.sx = source.x, c.sy = source.y, c.sw = source.w, c.sh = source.h;
    c.r = tint.r, c.g = tint.g, c.b = tint.b, c.a = tint.a;
    c.flip = static_cast<int>(flip);
    commands_.push_back(c);
}

void DrawList::Clip(const SDL_Rect* rect) {
    Command c{rect ? Kind::Clip : Kind::Unclip};
    // The clip rect travels in the source fields, which Play reads back as its integer rect; an
    // Unclip leaves them zero, so any two Unclips compare equal.
    if (rect) c.sx = rect->x, c.sy = rect->y, c.sw = rect->w, c.sh = rect->h;
    commands_.push_back(c);
}

void DrawList::Geometry(const CachedTexture* texture, const std::vector<SDL_Vertex>& vertices,
                        const std::vector<int>& indices) {
    Triangles(texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
}

void DrawList::FillQuad(const SDL_FPoint c[4], Color color) {
    if (color.a <= kInvisible) return;
    const SDL_Color s = ToSdl(color);
    if (Upright(c)) {
        // Taking minimums and absolute differences keeps the size positive for mirrored quads.
        // Corners (10,50), (10,20), (40,20), (40,50) give x 10, y 20, width 30, height 30.
        FillRect({std::min(c[0].x, c[3].x), std::min(c[0].y, c[1].y), std::fabs(c[3].x - c[0].x), std::fabs(c[0].y - c[1].y)}, s);
        return;
    }
    const SDL_Vertex vertices[4] = {{c[0], s, {0, 0}}, {c[1], s, {0, 0}}, {c[2], s, {0, 0}}, {c[3], s, {0, 0}}};
    Triangles(nullptr, vertices, 4, kQuadIndices, 6);
}

void DrawList::FillFan(SDL_FPoint centre, const std::vector<SDL_FPoint>& ring, Color color) {
    if (color.a <= kInvisible || ring.size() < 3) return;
    const SDL_Color s = ToSdl(color);
    std::vector<SDL_Vertex> vertices{{centre, s, {0, 0}}};
    std::vector<int> indices;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        vertices.push_back({ring[i], s, {0, 0}});
        // Vertex 0 is the centre, so ring point i sits at i + 1. The modulo closes the outline:
        // with four points the last triangle is 0, 4, 1.
        indices.insert(indices.end(), {0, static_cast<int>(i + 1), static_cast<int>((i + 1) % ring.size() + 1)});
    }
    Geometry(nullptr, vertices, indices);
}

void DrawList::TexturedQuad(const CachedTexture& texture, const SDL_FPoint c[4], SDL_FRect uv, const Color colors[4]) {
    const bool uniform = colors[0] == colors[1] && colors[0] == colors[2] && colors[0] == colors[3];
    // Only a uniform colour is tested; a quad with differing corners is recorded however faint it
    // is.
    if (uniform && colors[0].a <= kInvisible) return;
    const float width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
    if (uniform && Upright(c)) {
        // uv.w and uv.h are the far edges, not sizes, and may be less than uv.x and uv.y to mirror
        // the picture. The source rect needs them in order, so the direction is carried by the
        // flip flags below.
        const float u0 = std::min(uv.x, uv.w), u1 = std::max(uv.x, uv.w);
        const float v0 = std::min(uv.y, uv.h), v1 = std::max(uv.y, uv.h);
        // Source pixels are whole numbers: u from 0.25 to 0.75 of a 64 pixel texture gives x 16
        // and width 32. The minimum of 1 keeps a very thin slice from rounding to an empty source.
        const SDL_Rect source{static_cast<int>(std::lround(u0 * width)), static_cast<int>(std::lround(v0 * height)),
                              std::max(1, static_cast<int>(std::lround((u1 - u0) * width))),
                              std::max(1, static_cast<int>(std::lround((v1 - v0) * height)))};
        const SDL_FRect destination{std::min(c[0].x, c[3].x), std::min(c[0].y, c[1].y), std::fabs(c[3].x - c[0].x),
                                    std::fabs(c[0].y - c[1].y)};
        // A mirrored quad and reversed uv cancel out, hence the inequality of the two tests. With
        // y down, an unmirrored quad has its upper corner at the smaller y, so c[1].y above c[0].y
        // means mirrored.
        const bool flipX = (c[3].x < c[0].x) != (uv.x > uv.w);
        const bool flipY = (c[1].y > c[0].y) != (uv.y > uv.h);
        const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        Copy(texture, ToSdl(colors[0]), source, destination, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Follows the corner order from lower-left; v grows downwards, so the lower corners take uv.h.
    const SDL_FPoint tex[4] = {{uv.x, uv.h}, {uv.x, uv.y}, {uv.w, uv.y}, {uv.w, uv.h}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {c[i], ToSdl(colors[i]), tex[i]};
    Triangles(&texture, vertices, 4, kQuadIndices, 6);
}

bool DrawList::operator==(const DrawList& other) const {
    // The commands carry each texture's serial as well as its address, so a new texture at a
    // reused address still makes the lists differ. The four-iterator std::equal returns false when
    // the vertex counts differ.
    return commands_ == other.commands_ && indices_ == other.indices_ &&
           std::equal(vertices_.begin(), vertices_.end(), other.vertices_.begin(), other.vertices_.end(), SameVertex);
}

void DrawList::Play(SDL_Renderer* renderer) const {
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
                    // The tint is already in the vertex colours, so the modulation that an earlier
                    // Copy may have left on this texture is set back to neutral.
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
    // The clip rect is renderer state that outlasts this call; a list ending inside a Clip would
    // otherwise cut whatever is drawn next.
    SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace engine::render
