// The world pass: blocks, sprites and particles seen through camera 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/render_components.h"
#include "platform/render_internal.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine::render {
namespace {

// A material's icon (star, flower, lock) sits inside the block with a margin, like a sticker.
constexpr float kIconScale = 0.8f;
// Points on each rounded corner's arc.
constexpr int kCornerSteps = 4;

// Passes over objects that carry nothing but canvas graphics before their place in the scene order
// is worked out.
bool SeenThroughCamera(const DrawnObject& entry) {
    return std::any_of(entry.items.begin(), entry.items.end(), [](const DrawItem& item) { return item.seenThroughCamera(); });
}

}  // namespace

// The view is cleared first, so without a usable camera it stays invalid and both Record and Draw
// do nothing.
void WorldPass::SetView(const World& world, const Viewport& viewport) {
    view_ = {};
    const Camera* camera = WorldCamera(&world);
    if (!camera || camera->orthographicSize <= 0) return;
    const Vector3 eye = camera->transform().position();
    view_.valid = true;
    view_.centerX = eye.x;
    view_.centerY = eye.y;
    view_.halfWidth = static_cast<float>(viewport.width) * 0.5f;
    view_.halfHeight = static_cast<float>(viewport.height) * 0.5f;
    // One scale serves both axes: 1080 pixels of height over a half height of 5 units give 108
    // pixels per unit, and a wider viewport simply shows more of the world.
    view_.pixelsPerUnit = static_cast<float>(viewport.height) / (2 * camera->ViewHalfHeight());
}

// Draws the objects outside the canvases, back to front. The view is set before anything else and
// stays in place afterwards, since the canvas pass calls Draw for the world items it finds under a
// canvas.
void WorldPass::Record(const World& world, Recording& recording) {
    SetView(world, recording.viewport);
    if (!view_.valid) return;
    std::vector<const Camera*> cameras;
    for (const Camera* camera : Camera::all())
        if (camera->gameObject().world() == &world && camera->isActiveAndEnabled()) cameras.push_back(camera);
    entries_.clear();
    for (const auto& [object, entry] : recording.registry.objects()) {
        if (!SeenThroughCamera(entry) || !object->activeInHierarchy()) continue;
        const SceneOrder::Place& place = recording.order.PlaceOf(*object);
        // Objects under a canvas are left to the canvas pass, which draws them between its own
        // graphics.
        if (place.canvas) continue;
        // An object is entered once, however many cameras show it, with the lowest depth among the
        // cameras that draw its layer. If no camera draws that layer, the object is skipped.
        bool drawn = false;
        float depth = 0;
        for (const Camera* camera : cameras)
            if (camera->Draws(object->layer()) && (!drawn || camera->depth < depth)) {
                depth = camera->depth;
                drawn = true;
            }
        if (!drawn) continue;
        const float z = object->transform().position().z;
        for (std::size_t i = 0; i < entry.items.size(); ++i) {
            const DrawItem& item = entry.items[i];
            if (item.seenThroughCamera() && item.component->enabled) entries_.push_back({depth, z, place.key, i, item});
        }
    }
    const SceneOrder& order = recording.order;
    // Lower camera depth comes first, then larger z, so that of two objects at z 5 and z 1 the
    // second is painted over the first. Ties follow the scene tree and then the item's index. The
    // last two steps matter because std::sort does not keep the order of equal elements, and
    // overlapping objects could otherwise flicker.
    std::sort(entries_.begin(), entries_.end(), [&order](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.z != b.z) return a.z > b.z;
        if (a.key.offset != b.key.offset) return order.Before(a.key, b.key);
        return a.index < b.index;
    });
    for (const Entry& entry : entries_) Draw(entry.item, 1, recording);
}

// Shared by both passes: the world pass gives an alpha of 1, the canvas pass the alpha of the
// surrounding groups.
void WorldPass::Draw(const DrawItem& item, float alpha, Recording& recording) {
    if (!view_.valid) return;
    switch (item.kind) {
        case DrawItem::Kind::Mesh: DrawMesh(item.As<MeshRenderer>(), alpha, recording); break;
        case DrawItem::Kind::Sprite: DrawSprite(item.As<SpriteRenderer>(), alpha, recording); break;
        case DrawItem::Kind::Particles: DrawParticles(item.As<ParticleSystem>(), alpha, recording); break;
        case DrawItem::Kind::Image:
        case DrawItem::Kind::Text: break;  // canvas graphics, drawn by the canvas pass
    }
}

// The corners run lower-left, upper-left, upper-right, lower-right in the object's own space.
// Under a rotation or a mirroring they land elsewhere on the screen, and the picture turns with
// them.
void WorldPass::SquareCorners(const Transform& t, Vector2 size, SDL_FPoint c[4]) const {
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    c[0] = view_(t.TransformPoint({-hx, -hy, 0}));
    c[1] = view_(t.TransformPoint({-hx, hy, 0}));
    c[2] = view_(t.TransformPoint({hx, hy, 0}));
    c[3] = view_(t.TransformPoint({hx, -hy, 0}));
}

// Describes the object by the directions that point right and up on the screen rather than by its
// own axes, so that highlights and shadows stay put while the object turns. The local origin and
// the two unit points are projected, and the remaining values follow from those three.
WorldPass::LitFrame WorldPass::FrameOf(const Transform& t, Vector2 size) const {
    const SDL_FPoint o = view_(t.TransformPoint({0, 0, 0}));
    const SDL_FPoint px = view_(t.TransformPoint({1, 0, 0}));
    const SDL_FPoint py = view_(t.TransformPoint({0, 1, 0}));
    // Screen up is -y in output pixels; the local axis (either sign) that points most nearly up lights the top.
    const float upOfX = o.y - px.y, upOfY = o.y - py.y;
    LitFrame frame;
    const bool xIsUp = std::fabs(upOfX) > std::fabs(upOfY);
    // After a quarter turn counterclockwise the local x axis points up, so up is (1, 0) and right
    // becomes (0, -1), the local -y. On a tie the y axis wins.
    frame.up = xIsUp ? Vector2{upOfX > 0 ? 1.0f : -1.0f, 0} : Vector2{0, upOfY >= 0 ? 1.0f : -1.0f};
    // Right of up, in a frame whose y is up; a mirrored object keeps its light on the screen's left.
    frame.right = {frame.up.y, -frame.up.x};
    frame.origin = o;
    frame.unitX = {px.x - o.x, px.y - o.y};
    frame.unitY = {py.x - o.x, py.y - o.y};
    // Map is used here on the unfinished frame, so the origin, the unit vectors and the directions
    // have to be set before this line.
    if (frame.Map(1, 0).x < o.x) frame.right = {-frame.right.x, -frame.right.y};
    // Width and height change places when x points up: a 2 x 1 mesh on its side is 1 wide and 2
    // high in this frame.
    const float sizeRight = xIsUp ? size.y : size.x, sizeUp = xIsUp ? size.x : size.y;
    frame.halfWidth = std::fabs(sizeRight) * 0.5f;
    frame.halfHeight = std::fabs(sizeUp) * 0.5f;
    // Pixels covered by one local unit along each direction. The object's scale is contained in
    // them, while the half sizes above are in unscaled local units.
    frame.pixelsRight = std::hypot((xIsUp ? py : px).x - o.x, (xIsUp ? py : px).y - o.y);
    frame.pixelsUp = std::hypot((xIsUp ? px : py).x - o.x, (xIsUp ? px : py).y - o.y);
    return frame;
}

// Fills a box given in the frame's local units with a fan of triangles around its middle. The
// radius is in pixels, and the gradient runs from the bottom to the top of the box.
void WorldPass::FillRounded(const LitFrame& frame, LitBox box, float radius, Color top, Color bottom,
                            Recording& recording) {
    if (top.a <= kInvisible && bottom.a <= kInvisible) return;
    if (box.u1 <= box.u0 || box.v1 <= box.v0 || frame.pixelsRight <= 0 || frame.pixelsUp <= 0) return;
    // The radius is converted separately for each direction, so corners stay round on an object
    // scaled unevenly. At 60 pixels per unit, 12 pixels are 0.2 units; in a box 0.3 wide this is
    // cut to 0.15, so opposite arcs meet but do not cross.
    const float ru = std::min(radius / frame.pixelsRight, (box.u1 - box.u0) * 0.5f);
    const float rv = std::min(radius / frame.pixelsUp, (box.v1 - box.v0) * 0.5f);
    auto vertex = [&](float u, float v) {
        const float share = (v - box.v0) / (box.v1 - box.v0);
        return SDL_Vertex{frame.Map(u, v), ToSdl(Color::Lerp(bottom, top, share)), {0, 0}};
    };
    // The buffers are members so that their memory is reused from one shape to the next.
    fanVertices_.clear();
    fanIndices_.clear();
    fanVertices_.push_back(vertex((box.u0 + box.u1) * 0.5f, (box.v0 + box.v1) * 0.5f));
    // Arc centres, counterclockwise from the upper right; the angles below start a further 90
    // degrees on for each of them.
    const float cu[4] = {box.u1 - ru, box.u0 + ru, box.u0 + ru, box.u1 - ru};
    const float cv[4] = {box.v1 - rv, box.v1 - rv, box.v0 + rv, box.v0 + rv};
    // Without a radius a corner needs a single point, and the zero radius puts it right on the
    // corner whatever the angle.
    const int steps = ru > 0 && rv > 0 ? kCornerSteps : 0;
    for (int corner = 0; corner < 4; ++corner)
        for (int step = 0; step <= steps; ++step) {
            const float angle = (90.0f * static_cast<float>(corner) +
                                 (steps ? 90.0f * static_cast<float>(step) / static_cast<float>(steps) : 45.0f)) *
                                kDegToRad;
            fanVertices_.push_back(vertex(cu[corner] + std::cos(angle) * ru, cv[corner] + std::sin(angle) * rv));
        }
    const int ring = static_cast<int>(fanVertices_.size()) - 1;
    // The remainder closes the ring. Rounded corners give 4 x 5 = 20 rim points, and the last
    // triangle, at i = 19, joins point 20 back to point 1.
    for (int i = 0; i < ring; ++i) fanIndices_.insert(fanIndices_.end(), {0, i + 1, (i + 1) % ring + 1});
    recording.list.Geometry(nullptr, fanVertices_, fanIndices_);
}

namespace {

// A darker tone of the same hue.
Color Tone(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// A lighter tone, towards white.
Color Lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Color Glow(float a) { return {1, 1, 1, a}; }

// One rounded box of a shaded look, in pixels of its picture (u right, v up from the lower-left corner),
// filled with a vertical gradient.
struct Layer {
    // The radius may be larger than the box allows; Coverage cuts it down to half the shorter
    // side.
    float u0, v0, u1, v1, radius;
    Color top, bottom;
};

// The layers of a style on a picture of w x h pixels, from the back.
std::vector<Layer> LayersOf(const Material& m, float w, float h) {
    // Opacity comes from the material alone. The fade of the moment is left out and applied as a
    // tint in DrawShaded, so a fading object keeps using one picture.
    const Color c = m.color;
    const Color bottom = m.gradient ? m.bottom : c;
    // The corner is a share of the shorter side: 0.25 on a picture of 80 x 40 pixels gives a
    // radius of 10.
    const float radius = m.corner * std::min(w, h);
    switch (m.style) {
        case MaterialStyle::Flat:
        case MaterialStyle::Rounded: return {{0, 0, w, h, radius, c, bottom}};
        case MaterialStyle::Tile:
            // The body: its lower edge a darker tone, the rest the colour, faintly lighter at the top.
            return {{0, 0, w, h, radius, Tone(c, 0.8f), Tone(c, 0.62f)},
                    {0, h * 0.09f, w, h, radius, Lighten(c, 0.08f), c}};
        case MaterialStyle::Face:
            // A light face with a soft highlight along its top and down its left side.
            return {{0, 0, w, h, radius, Lighten(c, 0.2f), Tone(c, 0.95f)},
                    {w * 0.1f, h * 0.83f, w * 0.72f, h * 0.93f, h * 0.05f, Glow(0.55f * c.a), Glow(0.25f * c.a)},
                    {w * 0.07f, h * 0.38f, w * 0.16f, h * 0.86f, w * 0.045f, Glow(0.3f * c.a), Glow(0)}};
        case MaterialStyle::Sunken:
            // A shadow under the upper lip, the floor a touch lighter towards the bottom.
            return {{0, 0, w, h, radius, Tone(c, 0.55f), Tone(c, 0.8f)},
                    {w * 0.03f, h * 0.02f, w * 0.97f, h * 0.9f, radius * 0.85f, c, Lighten(bottom, 0.05f)}};
        case MaterialStyle::Panel: {
            // A thin rim light, brightest at the top, around a floor shaded darker under its upper edge.
            const float rim = std::max(1.5f, 0.004f * std::min(w, h));
            return {{0, 0, w, h, radius, Lighten(c, 0.32f), Lighten(c, 0.1f)},
                    {rim, rim, w - rim, h - rim, std::max(0.0f, radius - rim), Tone(c, 0.78f), bottom}};
        }
    }
    return {};
}

// How much of the pixel centred at (u, v) the layer covers: one pixel of soft edge.
float Coverage(const Layer& l, float u, float v) {
    const float hu = (l.u1 - l.u0) * 0.5f, hv = (l.v1 - l.v0) * 0.5f;
    // An empty layer covers nothing. This also protects Paint, which divides by the layer's height
    // after asking for the coverage.
    if (hu <= 0 || hv <= 0) return 0;
    const float r = std::min({l.radius, hu, hv});
    // How far the pixel lies beyond the inner box on which the rounded corners are centred;
    // negative means within it.
    const float qx = std::fabs(u - (l.u0 + l.u1) * 0.5f) - (hu - r);
    const float qy = std::fabs(v - (l.v0 + l.v1) * 0.5f) - (hv - r);
    // The signed distance to the rounded outline, negative inside. The first part measures around
    // the corners and past the sides, the second takes over when the pixel is within the inner
    // box.
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    // A pixel centred on the outline is half covered; half a pixel further in it is fully covered,
    // and half a pixel further out not at all.
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

// Blends the layers for each pixel in turn. The pitch counts pixels and not bytes, and may be
// larger than the width, so rows are found through it.
void Paint(const std::vector<Layer>& layers, int width, int height, std::uint32_t* pixels, int pitch) {
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the top while v counts up from the bottom: in a picture 10 high,
        // row 0 has its centre at v = 9.5.
        const float v = static_cast<float>(height - y) - 0.5f;
        auto* row = reinterpret_cast<Uint8*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) + 0.5f;
            float r = 0, g = 0, b = 0, a = 0;  // straight alpha, composited back to front
            for (const Layer& layer : layers) {
                const float cover = Coverage(layer, u, v);
                if (cover <= 0) continue;
                const float share = std::clamp((v - layer.v0) / (layer.v1 - layer.v0), 0.0f, 1.0f);
                const Color c = Color::Lerp(layer.bottom, layer.top, share);
                const float sa = c.a * cover;
                // The layer over what is already there: 0.5 on top of 0.5 gives 0.75. Colours are
                // weighted by their opacity and divided by the result, so soft edges do not darken
                // towards the empty background.
                const float out = sa + a * (1 - sa);
                // A fully transparent layer over nothing would otherwise divide by zero.
                if (out <= 0) continue;
                r = (c.r * sa + r * a * (1 - sa)) / out;
                g = (c.g * sa + g * a * (1 - sa)) / out;
                b = (c.b * sa + b * a * (1 - sa)) / out;
                a = out;
            }
            // Written byte by byte as red, green, blue, alpha, the memory order that
            // SDL_PIXELFORMAT_RGBA32 stands for on either byte order.
            Uint8* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            p[0] = Channel(r);
            p[1] = Channel(g);
            p[2] = Channel(b);
            p[3] = Channel(a);
        }
    }
}

// Packs a colour into 32 bits for use in a picture's key; colours that round to the same channel
// bytes share a picture.
std::uint32_t Pack(Color c) {
    return static_cast<std::uint32_t>(Channel(c.r)) << 24 | static_cast<std::uint32_t>(Channel(c.g)) << 16 |
           static_cast<std::uint32_t>(Channel(c.b)) << 8 | Channel(c.a);
}

// True when the left and right sides are vertical and the other two horizontal, to a hundredth of
// a pixel. A quarter turn fails the test, because the first two corners then share y instead of x.
bool Upright(const SDL_FPoint c[4]) {
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    return near(c[0].x, c[1].x) && near(c[2].x, c[3].x) && near(c[0].y, c[3].y) && near(c[1].y, c[2].y);
}

// An upright gradient as bands of plain colour, a few pixels each and only where the screen is: filling
// is what a software renderer does fastest, and steps this small do not show.
void FillBands(const SDL_FPoint c[4], Color top, Color bottom, Recording& recording) {
    constexpr float kBandPixels = 6;
    const float x0 = std::min(c[0].x, c[3].x), x1 = std::max(c[0].x, c[3].x);
    const float y0 = std::min(c[0].y, c[1].y), y1 = std::max(c[0].y, c[1].y);
    if (c[1].y > c[0].y) std::swap(top, bottom);  // mirrored: the colour's edge is at the screen's bottom
    // Bands start and stop at the screen's edges, so a tall background costs no more than what is
    // visible. A rect without height does not enter the loop, which keeps the division below away
    // from zero.
    const float from = std::max(y0, 0.0f), to = std::min(y1, static_cast<float>(recording.viewport.height));
    for (float y = from; y < to; y += kBandPixels) {
        const float end = std::min(y + kBandPixels, to);
        // The share is measured over the whole rect, not the visible part, so the gradient holds
        // still while the rect slides off the screen. From -60 to 60, the band at 0 to 6 has its
        // middle at 3 and gets 63/120 = 0.525.
        const float share = ((y + end) * 0.5f - y0) / (y1 - y0);
        const SDL_FPoint band[4] = {{x0, end}, {x0, y}, {x1, y}, {x1, end}};
        recording.list.FillQuad(band, Color::Lerp(top, bottom, share));
    }
}

// Pictures past this many pixels on a side are drawn as plain shapes instead.
constexpr int kLargestPicture = 2048;
// Particles smaller than this many pixels are plain squares.
constexpr int kSmallestRoundedPiece = 5;

}  // namespace

// Draws a styled material from a picture painted once for its look and pixel size, then kept in
// the texture cache.
void WorldPass::DrawShaded(const LitFrame& f, const Material& material, float alpha, Recording& recording) {
    const float widthPixels = f.halfWidth * 2 * f.pixelsRight, heightPixels = f.halfHeight * 2 * f.pixelsUp;
    const int width = static_cast<int>(std::lround(widthPixels)), height = static_cast<int>(std::lround(heightPixels));
    const LitBox whole{-f.halfWidth, -f.halfHeight, f.halfWidth, f.halfHeight};
    const Color color = WithAlpha(material.color, alpha);
    if (width < 1 || height < 1) return;
    // Too large for a picture: the shape keeps its rounded corners and gradient, but not the
    // layers of its style. The limit also keeps width and height within the 16 bits each has in
    // the key below.
    if (width > kLargestPicture || height > kLargestPicture) {
        FillRounded(f, whole, material.corner * std::min(widthPixels, heightPixels), color,
                    WithAlpha(material.gradient ? material.bottom : material.color, alpha), recording);
        return;
    }
    // Whatever changes the painted pixels has to be in this key, or two looks would share one
    // picture. The first half holds the two colours; the second holds the style, the gradient
    // flag, the corner in thousandths (0.25 is 250), the width and the height. A new material
    // setting that LayersOf reads needs a place here too.
    const TextureCache::PaintKey key{
        (static_cast<std::uint64_t>(Pack(material.color)) << 32) | (material.gradient ? Pack(material.bottom) : 0u),
        (static_cast<std::uint64_t>(material.style) << 56) | (static_cast<std::uint64_t>(material.gradient) << 55) |
            (static_cast<std::uint64_t>(std::lround(material.corner * 1000)) << 32) |
            (static_cast<std::uint64_t>(width) << 16) | static_cast<std::uint64_t>(height)};
    // The painter runs before PaintedTexture returns, and just when the picture is not in the
    // cache, so capturing the material by reference is fine.
    const CachedTexture* picture = recording.textures.PaintedTexture(
        key, width, height, [&material, width, height](std::uint32_t* pixels, int pitch) {
            Paint(LayersOf(material, static_cast<float>(width), static_cast<float>(height)), width, height, pixels, pitch);
        });
    if (!picture) return;
    // The picture's corners on the lit frame: lower-left, upper-left, upper-right, lower-right.
    const float us[4] = {whole.u0, whole.u0, whole.u1, whole.u1}, vs[4] = {whole.v0, whole.v1, whole.v1, whole.v0};
    SDL_FPoint c[4];
    for (int i = 0; i < 4; ++i) c[i] = f.Map(us[i], vs[i]);
    // Upright, the picture lands on whole pixels at its own size: crisp, and copied without scaling.
    if (std::fabs(c[0].x - c[1].x) < 0.01f && std::fabs(c[0].y - c[3].y) < 0.01f) {
        // Rounds the near edge while keeping the middle: corners at 10.3 and 50.3 with a width of
        // 40 give 10 and 50.
        const float x0 = std::round((c[0].x + c[2].x - static_cast<float>(width)) * 0.5f);
        const float y0 = std::round((c[0].y + c[2].y - static_cast<float>(height)) * 0.5f);
        const float x1 = x0 + static_cast<float>(width), y1 = y0 + static_cast<float>(height);
        // The corners are put back in the order they had, so snapping to pixels does not undo a
        // mirroring.
        const bool mirroredX = c[0].x > c[3].x, mirroredY = c[1].y > c[0].y;
        const float left = mirroredX ? x1 : x0, right = mirroredX ? x0 : x1;
        const float top = mirroredY ? y1 : y0, bottom = mirroredY ? y0 : y1;
        c[0] = {left, bottom};
        c[1] = {left, top};
        c[2] = {right, top};
        c[3] = {right, bottom};
    }
    // White leaves the painted colours alone and lets just the fade through.
    const Color tint{1, 1, 1, alpha};
    const Color tints[4] = {tint, tint, tint, tint};
    recording.list.TexturedQuad(*picture, c, {0, 0, 1, 1}, tints);
}

void WorldPass::DrawIcon(const Transform& t, const Material& material, const SDL_FPoint c[4], float alpha,
                         Recording& recording) {
    // Names that failed to load are remembered, so a missing icon costs one lookup and not one per
    // frame.
    if (material.icon.empty() || missingIcons_.count(material.icon)) return;
    const Sprite* icon = Resources::LoadSprite(material.icon);
    if (!icon) {
        missingIcons_.insert(material.icon);
        return;
    }
    // The longer side in pixels, measured along the edges so that rotation does not change the
    // size asked for.
    const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
    const CachedTexture* texture = recording.textures.SpriteTexture(icon, pixels * kIconScale);
    if (!texture) return;
    const SDL_FPoint centre = view_(t.TransformPoint({0, 0, 0}));
    SDL_FPoint inset[4];
    // Corners move towards the object's middle: one 100 pixels away ends up 80 away. As they
    // follow the object's own axes, the icon turns with it, unlike the light on the block.
    for (int i = 0; i < 4; ++i)
        inset[i] = {centre.x + (c[i].x - centre.x) * kIconScale, centre.y + (c[i].y - centre.y) * kIconScale};
    // The sticker's own shadow, a little below it on the screen.
    SDL_FPoint dropped[4];
    const float drop = pixels * 0.05f;
    for (int i = 0; i < 4; ++i) dropped[i] = {inset[i].x, inset[i].y + drop};
    // A black tint blanks out the icon's colours and keeps its outline, so the same texture serves
    // as its shadow.
    const Color shadow{0, 0, 0, 0.3f * alpha};
    const Color shadows[4] = {shadow, shadow, shadow, shadow};
    recording.list.TexturedQuad(*texture, dropped, {0, 0, 1, 1}, shadows);
    const Color white{1, 1, 1, alpha};
    const Color colors[4] = {white, white, white, white};
    recording.list.TexturedQuad(*texture, inset, {0, 0, 1, 1}, colors);
}

// Picks the cheapest way that can show the material: a cached picture for the shaded styles, one
// quad for a plain colour, bands for an upright gradient, and a triangle fan for the rest. The
// icon comes last, on top.
void WorldPass::DrawMesh(const MeshRenderer& mesh, float alpha, Recording& recording) {
    const Material* material = mesh.material;
    if (!material) return;
    const Transform& t = mesh.transform();
    const Color color = WithAlpha(material->color, alpha);
    const LitFrame f = FrameOf(t, mesh.size);
    const float hx = mesh.size.x * 0.5f, hy = mesh.size.y * 0.5f;
    // Rebuilds the corners from the projected origin and unit vectors, which saves four more
    // transforms.
    auto corner = [&f](float x, float y) {
        return SDL_FPoint{f.origin.x + f.unitX.x * x + f.unitY.x * y, f.origin.y + f.unitX.y * x + f.unitY.y * y};
    };
    const SDL_FPoint c[4] = {corner(-hx, -hy), corner(-hx, hy), corner(hx, hy), corner(hx, -hy)};
    if (material->style != MaterialStyle::Flat) {
        DrawShaded(f, *material, alpha, recording);
    } else if (mesh.shape == MeshRenderer::Shape::Quad && !material->gradient) {
        recording.list.FillQuad(c, color);
    } else if (mesh.shape == MeshRenderer::Shape::Quad && Upright(c)) {
        FillBands(c, color, WithAlpha(material->bottom, alpha), recording);
    } else {
        // Twice the smaller half side is the shorter side in pixels: a corner of 0.25 on a 100 x
        // 60 mesh gives 15. A quad gets 0, so a rotated gradient quad keeps its sharp corners.
        const float radius = mesh.shape == MeshRenderer::Shape::Rounded
                                 ? material->corner * 2 * std::min(f.halfWidth * f.pixelsRight, f.halfHeight * f.pixelsUp)
                                 : 0;
        FillRounded(f, {-f.halfWidth, -f.halfHeight, f.halfWidth, f.halfHeight}, radius, color,
                    material->gradient ? WithAlpha(material->bottom, alpha) : color, recording);
    }
    DrawIcon(t, *material, c, color.a, recording);
}

void WorldPass::DrawSprite(const SpriteRenderer& sprite, float alpha, Recording& recording) {
    SDL_FPoint c[4];
    SquareCorners(sprite.transform(), sprite.size, c);
    const Color color = WithAlpha(sprite.color, alpha);
    const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
    const CachedTexture* texture = recording.textures.SpriteTexture(sprite.sprite, pixels);
    if (!texture) {
        // Without a usable texture the sprite still shows as a rect in its colour.
        recording.list.FillQuad(c, color);
        return;
    }
    // These are two corners of the texture and not a position and a size; swapping them along one
    // axis flips the picture.
    const SDL_FRect uv{sprite.flipX ? 1.0f : 0.0f, sprite.flipY ? 1.0f : 0.0f, sprite.flipX ? 0.0f : 1.0f,
                       sprite.flipY ? 0.0f : 1.0f};
    const Color colors[4] = {color, color, color, color};
    recording.list.TexturedQuad(*texture, c, uv, colors);
}

const CachedTexture* WorldPass::RoundedPiece(int pixels, Recording& recording) {
    Material white;
    white.style = MaterialStyle::Rounded;
    white.corner = 0.25f;
    // Bit 54 keeps these pictures apart from those of DrawShaded, whose key leaves it clear at
    // ordinary corner values. The piece is square, so one number gives its size.
    const TextureCache::PaintKey key{0xffffffffull << 32, (static_cast<std::uint64_t>(MaterialStyle::Rounded) << 56) |
                                                              (1ull << 54) | static_cast<std::uint64_t>(pixels)};
    // One white picture per pixel size serves particles of different colours; a piece 20 pixels
    // wide gets corners of 5.
    return recording.textures.PaintedTexture(key, pixels, pixels, [&white, pixels](std::uint32_t* out, int pitch) {
        const float size = static_cast<float>(pixels);
        Paint(LayersOf(white, size, size), pixels, pixels, out, pitch);
    });
}

void WorldPass::DrawParticles(const ParticleSystem& system, float alpha, Recording& recording) {
    const Transform& t = system.transform();
    // Just the x scale is used, since a particle is drawn as a square.
    const float scale = std::fabs(t.lossyScale().x);
    for (const Particle& particle : system.particles()) {
        // World-space particles stay where they are when their system moves. The others go through
        // its transform and take its scale too: a size of 0.5 at scale 2 is drawn 1 unit wide.
        const Vector3 centre = system.worldSpace ? particle.position : t.TransformPoint(particle.position);
        const float size = system.SizeOf(particle);
        const float half = (system.worldSpace ? size : size * scale) * 0.5f;
        // The square is built around the transformed centre along the world's axes, so turning the
        // system moves its particles without tilting them.
        const SDL_FPoint c[4] = {view_({centre.x - half, centre.y - half, 0}), view_({centre.x - half, centre.y + half, 0}),
                                 view_({centre.x + half, centre.y + half, 0}), view_({centre.x + half, centre.y - half, 0})};
        const Color color = WithAlpha(system.ColorOf(particle), alpha);
        // A piece big enough to show its shape is a small rounded tile, a white picture tinted its colour.
        const int pixels = static_cast<int>(std::lround(c[3].x - c[0].x));
        const CachedTexture* piece =
            pixels >= kSmallestRoundedPiece && pixels <= kLargestPicture ? RoundedPiece(pixels, recording) : nullptr;
        // Reached by pieces too small or too large for a picture, and also when the picture could
        // not be made.
        if (!piece) {
            recording.list.FillQuad(c, color);
            continue;
        }
        const Color tints[4] = {color, color, color, color};
        recording.list.TexturedQuad(*piece, c, {0, 0, 1, 1}, tints);
    }
}

}  // namespace engine::render
