// The world pass: blocks, sprites and particles seen through camera 0.
#include <algorithm>
#include <cmath>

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

bool SeenThroughCamera(const DrawnObject& entry) {
    return std::any_of(entry.items.begin(), entry.items.end(), [](const DrawItem& item) { return item.seenThroughCamera(); });
}

}  // namespace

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
    view_.pixelsPerUnit = static_cast<float>(viewport.height) / (2 * camera->ViewHalfHeight());
}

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
        if (place.canvas) continue;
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
    std::sort(entries_.begin(), entries_.end(), [&order](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.z != b.z) return a.z > b.z;
        if (a.key.offset != b.key.offset) return order.Before(a.key, b.key);
        return a.index < b.index;
    });
    for (const Entry& entry : entries_) Draw(entry.item, 1, recording);
}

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

void WorldPass::SquareCorners(const Transform& t, Vector2 size, SDL_FPoint c[4]) const {
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    c[0] = view_(t.TransformPoint({-hx, -hy, 0}));
    c[1] = view_(t.TransformPoint({-hx, hy, 0}));
    c[2] = view_(t.TransformPoint({hx, hy, 0}));
    c[3] = view_(t.TransformPoint({hx, -hy, 0}));
}

WorldPass::LitFrame WorldPass::FrameOf(const Transform& t, Vector2 size) const {
    const SDL_FPoint o = view_(t.TransformPoint({0, 0, 0}));
    const SDL_FPoint px = view_(t.TransformPoint({1, 0, 0}));
    const SDL_FPoint py = view_(t.TransformPoint({0, 1, 0}));
    // Screen up is -y in output pixels; the local axis (either sign) that points most nearly up lights the top.
    const float upOfX = o.y - px.y, upOfY = o.y - py.y;
    LitFrame frame;
    const bool xIsUp = std::fabs(upOfX) > std::fabs(upOfY);
    frame.up = xIsUp ? Vector2{upOfX > 0 ? 1.0f : -1.0f, 0} : Vector2{0, upOfY >= 0 ? 1.0f : -1.0f};
    // Right of up, in a frame whose y is up; a mirrored object keeps its light on the screen's left.
    frame.right = {frame.up.y, -frame.up.x};
    const SDL_FPoint pr = view_(t.TransformPoint({frame.right.x, frame.right.y, 0}));
    if (pr.x < o.x) frame.right = {-frame.right.x, -frame.right.y};
    const float sizeRight = xIsUp ? size.y : size.x, sizeUp = xIsUp ? size.x : size.y;
    frame.halfWidth = std::fabs(sizeRight) * 0.5f;
    frame.halfHeight = std::fabs(sizeUp) * 0.5f;
    frame.pixelsRight = std::hypot((xIsUp ? py : px).x - o.x, (xIsUp ? py : px).y - o.y);
    frame.pixelsUp = std::hypot((xIsUp ? px : py).x - o.x, (xIsUp ? px : py).y - o.y);
    return frame;
}

void WorldPass::FillRounded(const Transform& t, const LitFrame& frame, LitBox box, float radius, Color top,
                            Color bottom, Recording& recording) {
    if (top.a <= kInvisible && bottom.a <= kInvisible) return;
    if (box.u1 <= box.u0 || box.v1 <= box.v0 || frame.pixelsRight <= 0 || frame.pixelsUp <= 0) return;
    const float ru = std::min(radius / frame.pixelsRight, (box.u1 - box.u0) * 0.5f);
    const float rv = std::min(radius / frame.pixelsUp, (box.v1 - box.v0) * 0.5f);
    auto vertex = [&](float u, float v) {
        const Vector2 local{frame.right.x * u + frame.up.x * v, frame.right.y * u + frame.up.y * v};
        const float share = (v - box.v0) / (box.v1 - box.v0);
        return SDL_Vertex{view_(t.TransformPoint({local.x, local.y, 0})), ToSdl(Color::Lerp(bottom, top, share)), {0, 0}};
    };
    fanVertices_.clear();
    fanIndices_.clear();
    fanVertices_.push_back(vertex((box.u0 + box.u1) * 0.5f, (box.v0 + box.v1) * 0.5f));
    const float cu[4] = {box.u1 - ru, box.u0 + ru, box.u0 + ru, box.u1 - ru};
    const float cv[4] = {box.v1 - rv, box.v1 - rv, box.v0 + rv, box.v0 + rv};
    const int steps = ru > 0 && rv > 0 ? kCornerSteps : 0;
    for (int corner = 0; corner < 4; ++corner)
        for (int step = 0; step <= steps; ++step) {
            const float angle = (90.0f * static_cast<float>(corner) +
                                 (steps ? 90.0f * static_cast<float>(step) / static_cast<float>(steps) : 45.0f)) *
                                kDegToRad;
            fanVertices_.push_back(vertex(cu[corner] + std::cos(angle) * ru, cv[corner] + std::sin(angle) * rv));
        }
    const int ring = static_cast<int>(fanVertices_.size()) - 1;
    for (int i = 0; i < ring; ++i) fanIndices_.insert(fanIndices_.end(), {0, i + 1, (i + 1) % ring + 1});
    recording.list.Geometry(nullptr, fanVertices_, fanIndices_);
}

namespace {

// A darker tone of the same hue.
Color Tone(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// A lighter tone, towards white.
Color Lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Color Glow(float a) { return {1, 1, 1, a}; }

}  // namespace

void WorldPass::DrawShaded(const MeshRenderer& mesh, const Material& material, Color c, Recording& recording) {
    const Transform& t = mesh.transform();
    const LitFrame f = FrameOf(t, mesh.size);
    const float w = f.halfWidth * 2, h = f.halfHeight * 2;
    const LitBox whole{-f.halfWidth, -f.halfHeight, f.halfWidth, f.halfHeight};
    const bool rounded = material.style != MaterialStyle::Flat || mesh.shape == MeshRenderer::Shape::Rounded;
    const float radius = rounded ? material.corner * std::min(w * f.pixelsRight, h * f.pixelsUp) : 0;
    const Color bottom = material.gradient ? WithAlpha(material.bottom, c.a) : c;
    switch (material.style) {
        case MaterialStyle::Flat:
        case MaterialStyle::Rounded: FillRounded(t, f, whole, radius, c, bottom, recording); break;
        case MaterialStyle::Tile:
            // The body: its lower edge a darker tone, the rest the colour, faintly lighter at the top.
            FillRounded(t, f, whole, radius, Tone(c, 0.8f), Tone(c, 0.62f), recording);
            FillRounded(t, f, {whole.u0, whole.v0 + h * 0.09f, whole.u1, whole.v1}, radius, Lighten(c, 0.08f), c, recording);
            break;
        case MaterialStyle::Face: {
            FillRounded(t, f, whole, radius, Lighten(c, 0.2f), Tone(c, 0.95f), recording);
            // A soft highlight along the top and down the left side.
            const float a = c.a;
            FillRounded(t, f, {whole.u0 + w * 0.1f, whole.v1 - h * 0.17f, whole.u1 - w * 0.28f, whole.v1 - h * 0.07f},
                        h * 0.05f * f.pixelsUp, Glow(0.55f * a), Glow(0.25f * a), recording);
            FillRounded(t, f, {whole.u0 + w * 0.07f, whole.v0 + h * 0.38f, whole.u0 + w * 0.16f, whole.v1 - h * 0.14f},
                        w * 0.045f * f.pixelsRight, Glow(0.3f * a), Glow(0), recording);
            break;
        }
        case MaterialStyle::Sunken:
            // A shadow under the upper lip, the floor a touch lighter towards the bottom.
            FillRounded(t, f, whole, radius, Tone(c, 0.55f), Tone(c, 0.8f), recording);
            FillRounded(t, f, {whole.u0 + w * 0.03f, whole.v0 + h * 0.02f, whole.u1 - w * 0.03f, whole.v1 - h * 0.1f},
                        radius * 0.85f, c, Lighten(bottom, 0.05f), recording);
            break;
        case MaterialStyle::Panel: {
            // A thin rim light, brightest at the top, around a floor shaded darker under its upper edge.
            const float rim = std::max(1.5f, 0.004f * std::min(w * f.pixelsRight, h * f.pixelsUp));
            FillRounded(t, f, whole, radius, Lighten(c, 0.32f), Lighten(c, 0.1f), recording);
            const float du = rim / f.pixelsRight, dv = rim / f.pixelsUp;
            FillRounded(t, f, {whole.u0 + du, whole.v0 + dv, whole.u1 - du, whole.v1 - dv}, std::max(0.0f, radius - rim),
                        Tone(c, 0.78f), bottom, recording);
            break;
        }
    }
}

void WorldPass::DrawIcon(const Transform& t, const Material& material, const SDL_FPoint c[4], float alpha,
                         Recording& recording) {
    if (material.icon.empty() || missingIcons_.count(material.icon)) return;
    const Sprite* icon = Resources::LoadSprite(material.icon);
    if (!icon) {
        missingIcons_.insert(material.icon);
        return;
    }
    const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
    const CachedTexture* texture = recording.textures.SpriteTexture(icon, pixels * kIconScale);
    if (!texture) return;
    const SDL_FPoint centre = view_(t.TransformPoint({0, 0, 0}));
    SDL_FPoint inset[4];
    for (int i = 0; i < 4; ++i)
        inset[i] = {centre.x + (c[i].x - centre.x) * kIconScale, centre.y + (c[i].y - centre.y) * kIconScale};
    // The sticker's own shadow, a little below it on the screen.
    SDL_FPoint dropped[4];
    const float drop = pixels * 0.05f;
    for (int i = 0; i < 4; ++i) dropped[i] = {inset[i].x, inset[i].y + drop};
    const Color shadow{0, 0, 0, 0.3f * alpha};
    const Color shadows[4] = {shadow, shadow, shadow, shadow};
    recording.list.TexturedQuad(*texture, dropped, {0, 0, 1, 1}, shadows);
    const Color white{1, 1, 1, alpha};
    const Color colors[4] = {white, white, white, white};
    recording.list.TexturedQuad(*texture, inset, {0, 0, 1, 1}, colors);
}

void WorldPass::DrawMesh(const MeshRenderer& mesh, float alpha, Recording& recording) {
    const Material* material = mesh.material;
    if (!material) return;
    const Transform& t = mesh.transform();
    const Color color = WithAlpha(material->color, alpha);
    SDL_FPoint c[4];
    SquareCorners(t, mesh.size, c);
    if (material->style == MaterialStyle::Flat && mesh.shape == MeshRenderer::Shape::Quad && !material->gradient)
        recording.list.FillQuad(c, color);
    else
        DrawShaded(mesh, *material, color, recording);
    DrawIcon(t, *material, c, color.a, recording);
}

void WorldPass::DrawSprite(const SpriteRenderer& sprite, float alpha, Recording& recording) {
    SDL_FPoint c[4];
    SquareCorners(sprite.transform(), sprite.size, c);
    const Color color = WithAlpha(sprite.color, alpha);
    const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
    const CachedTexture* texture = recording.textures.SpriteTexture(sprite.sprite, pixels);
    if (!texture) {
        recording.list.FillQuad(c, color);
        return;
    }
    const SDL_FRect uv{sprite.flipX ? 1.0f : 0.0f, sprite.flipY ? 1.0f : 0.0f, sprite.flipX ? 0.0f : 1.0f,
                       sprite.flipY ? 0.0f : 1.0f};
    const Color colors[4] = {color, color, color, color};
    recording.list.TexturedQuad(*texture, c, uv, colors);
}

void WorldPass::DrawParticles(const ParticleSystem& system, float alpha, Recording& recording) {
    const Transform& t = system.transform();
    const float scale = std::fabs(t.lossyScale().x);
    for (const Particle& particle : system.particles()) {
        const Vector3 centre = system.worldSpace ? particle.position : t.TransformPoint(particle.position);
        const float size = system.SizeOf(particle);
        const float half = (system.worldSpace ? size : size * scale) * 0.5f;
        const SDL_FPoint c[4] = {view_({centre.x - half, centre.y - half, 0}), view_({centre.x - half, centre.y + half, 0}),
                                 view_({centre.x + half, centre.y + half, 0}), view_({centre.x + half, centre.y - half, 0})};
        recording.list.FillQuad(c, WithAlpha(system.ColorOf(particle), alpha));
    }
}

}  // namespace engine::render
