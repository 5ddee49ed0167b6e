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
// Rounded blocks: corner radius as a share of the shorter side.
constexpr float kRoundedCorner = 0.15f;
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

void WorldPass::DrawMesh(const MeshRenderer& mesh, float alpha, Recording& recording) {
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
        for (int corner = 0; corner < 4; ++corner)
            for (int step = 0; step <= kCornerSteps; ++step) {
                const float angle =
                    (90.0f * static_cast<float>(corner) + 90.0f * static_cast<float>(step) / kCornerSteps) * kDegToRad;
                ring.push_back(view_(t.TransformPoint(
                    {centres[corner].x + std::cos(angle) * radius, centres[corner].y + std::sin(angle) * radius, 0})));
            }
        recording.list.FillFan(view_(t.TransformPoint({0, 0, 0})), ring, color);
    } else {
        recording.list.FillQuad(c, color);
    }
    if (material->icon.empty() || missingIcons_.count(material->icon)) return;
    const Sprite* icon = Resources::LoadSprite(material->icon);
    if (!icon) {
        missingIcons_.insert(material->icon);
        return;
    }
    const float pixels = std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[1].x - c[0].x, c[1].y - c[0].y));
    const CachedTexture* texture = recording.textures.SpriteTexture(icon, pixels * kIconScale);
    if (!texture) return;
    const SDL_FPoint centre = view_(t.TransformPoint({0, 0, 0}));
    SDL_FPoint inset[4];
    for (int i = 0; i < 4; ++i)
        inset[i] = {centre.x + (c[i].x - centre.x) * kIconScale, centre.y + (c[i].y - centre.y) * kIconScale};
    const Color white{1, 1, 1, color.a};
    const Color colors[4] = {white, white, white, white};
    recording.list.TexturedQuad(*texture, inset, {0, 0, 1, 1}, colors);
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
        const float half = (system.worldSpace ? particle.size : particle.size * scale) * 0.5f;
        const SDL_FPoint c[4] = {view_({centre.x - half, centre.y - half, 0}), view_({centre.x - half, centre.y + half, 0}),
                                 view_({centre.x + half, centre.y + half, 0}), view_({centre.x + half, centre.y - half, 0})};
        recording.list.FillQuad(c, WithAlpha(particle.color, alpha));
    }
}

}  // namespace engine::render
