// The canvas pass: every canvas over the world, with its images, texts, groups and masks.
#include <algorithm>
#include <cmath>

#include "platform/effects.h"
#include "platform/render_internal.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine::render {

// Canvas units start at the middle of the viewport with y up; output pixels start at the top left
// with y down. In an 800 x 600 viewport at scale 2, (10, 20) lands on (420, 260). The scale is
// that of the canvas Record is working on.
SDL_FPoint UiPass::CanvasPixel(Vector2 p, const Viewport& viewport) const {
    return {static_cast<float>(viewport.width) * 0.5f + p.x * canvasScale_,
            static_cast<float>(viewport.height) * 0.5f - p.y * canvasScale_};
}

// Corners 0 and 3 are the lower edge of the rect and 1 and 2 the upper one; the gradient colours
// in DrawText depend on that order.
void UiPass::PlacedCorners(const CanvasPlacement& placement, const Rect& r, const Viewport& viewport, SDL_FPoint c[4]) const {
    const auto corners = placement.Corners(r);
    for (int i = 0; i < 4; ++i) c[i] = CanvasPixel(corners[static_cast<std::size_t>(i)], viewport);
}

// Items are first gathered per canvas, then sorted and drawn canvas by canvas. The scene order
// must have been started for this frame. The world pass must have set its view for the frame too,
// because meshes, sprites and particles under a canvas are handed back to it.
void UiPass::Record(const World& world, Recording& recording, WorldPass& worldPass) {
    // A new frame number makes the stored states stale at once, without emptying the map.
    ++frame_;
    // Entries of canvases gone long ago would pile up: start afresh now and then.
    if (entries_.size() > 64) entries_.clear();
    // The lists are emptied but their memory is kept. Left as they were, they would draw last
    // frame's components again, some of which may be gone.
    for (auto& [canvas, onCanvas] : entries_) onCanvas.clear();
    // This is done before drawing starts, because StateOf hands out references into the map.
    if (states_.size() > 4096) states_.clear();
    for (const auto& [object, entry] : recording.registry.objects()) {
        if (entry.items.empty() || !object->activeInHierarchy()) continue;
        // The place names the outermost canvas above the object, so whatever sits under a nested
        // canvas is sorted and drawn with the outer one. Objects under no canvas belong to the
        // world pass.
        const SceneOrder::Place& place = recording.order.PlaceOf(*object);
        if (!place.canvas) continue;
        std::vector<Entry>& onCanvas = entries_[place.canvas];
        for (std::size_t i = 0; i < entry.items.size(); ++i) onCanvas.push_back({place.key, i, entry.items[i]});
    }
    const SceneOrder& order = recording.order;
    for (const Canvas* canvas : Canvas::DrawOrder(world)) {
        // Set before the first StateOf call, since mask rects are turned into pixels with this
        // scale.
        canvasScale_ = canvas->ScaleFactor();
        // The flag and the list's clip are reset together. SetClip skips changes it believes are
        // already in place, so the two must agree.
        clipping_ = false;
        recording.list.Clip(nullptr);
        const auto found = entries_.find(canvas);
        if (found == entries_.end()) continue;
        std::vector<Entry>& onCanvas = found->second;
        std::sort(onCanvas.begin(), onCanvas.end(), [&order](const Entry& a, const Entry& b) {
            // An object's key has its own offset within a frame, so equal offsets mean two items
            // of the same object, which keep their order in the registry.
            if (a.key.offset != b.key.offset) return order.Before(a.key, b.key);
            return a.index < b.index;
        });
        for (const Entry& entry : onCanvas) {
            const Component& component = *entry.item.component;
            const State& state = StateOf(component.gameObject(), *canvas, recording);
            if (state.hidden || !component.enabled) continue;
            switch (entry.item.kind) {
                case DrawItem::Kind::Image:
                    // A mask that hides its own graphic silences just the image or text on that
                    // object; its children are still drawn.
                    if (!state.ownGraphic) break;
                    SetClip(state, recording);
                    DrawImage(entry.item.As<Image>(), state.placement, state.alpha, recording);
                    break;
                case DrawItem::Kind::Text:
                    if (!state.ownGraphic) break;
                    SetClip(state, recording);
                    DrawText(entry.item.As<Text>(), state.placement, state.alpha, recording);
                    break;
                case DrawItem::Kind::Mesh:
                case DrawItem::Kind::Sprite:
                case DrawItem::Kind::Particles:
                    SetClip(state, recording);
                    // These are placed by the camera's view and not by the canvas placement, but
                    // they take the clip and the group alpha of their place in the canvas.
                    worldPass.Draw(entry.item, state.alpha, recording);
                    break;
            }
        }
    }
    recording.list.Clip(nullptr);
    clipping_ = false;
}

// Works out placement, alpha and clip from the parent's state, climbing until it meets the
// canvas's own object. Each object is computed once a frame, so siblings share the work done for
// their parents. The object must be the canvas's or lie below it, as otherwise the climb would run
// past the root; Record ensures this by looking items up under their own canvas.
const UiPass::State& UiPass::StateOf(const GameObject& object, const Canvas& canvas, Recording& recording) {
    // The map's elements stay where they are while it grows, so this reference outlives the calls below.
    State& state = states_[&object];
    if (state.frame == frame_) return state;
    // The old values are wiped first, so a flag such as hidden does not carry over from an earlier
    // frame through one of the early returns.
    state = State{};
    state.frame = frame_;
    float alpha = 1;
    if (&object == &canvas.gameObject()) {
        state.placement = canvas.RootPlacement();
    } else {
        const State& above = StateOf(object.transform().parent()->gameObject(), canvas, recording);
        // Checking the object's own active flag is enough, because an inactive ancestor has
        // already made the state above hidden. The remaining fields stay unset; both readers of a
        // state look at hidden first.
        if (above.hidden || above.childrenHidden || !object.activeSelf()) {
            state.hidden = true;
            return state;
        }
        state.placement = ChildPlacement(above.placement, object);
        alpha = above.alpha;
        state.clipped = above.childrenClipped;
        state.clip = above.childClip;
    }
    const DrawnObject* entry = recording.registry.Find(object);
    // Groups multiply: a parent alpha of 0.5 and a group of 0.4 give 0.2. A group that ignores its
    // parents starts over, so the same 0.4 stays 0.4.
    if (entry)
        for (const CanvasGroup* group : entry->groups)
            if (group->enabled) alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
    const Canvas* own = recording.registry.CanvasOn(object);
    const bool canvasOff = own && !own->enabled;
    if (alpha <= kInvisible || canvasOff) {
        state.hidden = true;
        return state;
    }
    state.alpha = alpha;
    const Mask* mask = entry && !entry->masks.empty() ? entry->masks.front() : nullptr;
    const RectMask2D* rectMask = entry && !entry->rectMasks.empty() ? entry->rectMasks.front() : nullptr;
    state.ownGraphic = !mask || !mask->enabled || mask->showMaskGraphic;
    // An object is cut by the clip it inherits, while its own mask narrows just the clip passed to
    // its children. The mask's graphic is therefore not cut by its own mask.
    state.childrenClipped = state.clipped;
    state.childClip = state.clip;
    if (!(rectMask && rectMask->enabled) && !(mask && mask->enabled)) return state;
    SDL_FPoint c[4];
    PlacedCorners(state.placement, state.placement.local, recording.viewport, c);
    // The clip is an upright pixel rect, so a rotated mask cuts along the box around its corners
    // and not along its slanted edges.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const SDL_FPoint& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // The edges are rounded, not the width: 10.4 to 20.6 becomes 10 to 21, 11 pixels wide. Two
    // masks meeting at the same position thus share an edge without a gap.
    SDL_Rect cut{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                 static_cast<int>(std::lround(x1)) - static_cast<int>(std::lround(x0)),
                 static_cast<int>(std::lround(y1)) - static_cast<int>(std::lround(y0))};
    // The new cut is narrowed by the inherited one: a clip spanning 0 to 100 and a mask spanning
    // 80 to 150 leave 80 to 100. When nothing is left, the children are hidden, while the object
    // itself keeps its state and can still be drawn.
    if ((state.clipped && !SDL_IntersectRect(&state.clip, &cut, &cut)) || cut.w <= 0 || cut.h <= 0) {
        state.childrenHidden = true;
        return state;
    }
    state.childrenClipped = true;
    state.childClip = cut;
    return state;
}

void UiPass::SetClip(const State& state, Recording& recording) {
    // Neighbouring items mostly share a clip, so a change goes to the list just when it differs.
    // When neither the old nor the new state clips, the stored rect does not matter.
    if (clipping_ == state.clipped && (!clipping_ || SDL_RectEquals(&clip_, &state.clip))) return;
    clipping_ = state.clipped;
    clip_ = state.clip;
    recording.list.Clip(clipping_ ? &clip_ : nullptr);
}

void UiPass::DrawImage(const Image& image, const CanvasPlacement& placement, float alpha, Recording& recording) {
    const Color color = WithAlpha(image.DrawColor(), alpha);
    if (color.a <= kInvisible) return;
    Rect r = placement.local;
    if (r.width <= 0 || r.height <= 0) return;
    // The length of the placement's x axis in pixels per local unit; measured as a length, it
    // stays the same when the image is rotated.
    const float scaleX = std::hypot(placement.m00, placement.m10) * canvasScale_;
    const float scaleY = std::hypot(placement.m01, placement.m11) * canvasScale_;
    const CachedTexture* texture = recording.textures.SpriteTexture(image.sprite, std::max(r.width * scaleX, r.height * scaleY));
    if (texture && image.preserveAspect && texture->width > 0 && texture->height > 0) {
        const Vector2 pivot = image.gameObject().rectTransform() ? image.gameObject().rectTransform()->pivot : Vector2{0.5f, 0.5f};
        const float spriteRatio = static_cast<float>(texture->width) / static_cast<float>(texture->height);
        // The rect is wider than the sprite, so the width shrinks and the pivot shares out the
        // spare room. A square sprite in a 200 x 100 rect becomes 100 wide, and a pivot of 0.5
        // moves it 50 to the right.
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
    // A filled image at full amount takes the ordinary path as one whole quad.
    const bool filled = image.type == Image::Type::Filled && fill < 1;
    if (filled && fill <= 0) return;
    if (filled && image.fillMethod == Image::FillMethod::Radial360) {
        DrawRadial(texture, placement, r, fill, image.fillOrigin, image.fillClockwise, color, recording);
        return;
    }
    Rect part = r;
    // Used as two corners and not as a corner and a size: w and h hold the far u and v.
    SDL_FRect uv{0, 0, 1, 1};
    if (filled && image.fillMethod == Image::FillMethod::Horizontal) {
        // The picture is cut, not squeezed. A fill of 0.25 from the right of a 200 wide rect
        // covers its last 50 units and shows u from 0.75 to 1.
        part.width = r.width * fill;
        if (image.fillOrigin == 1) part.x = r.xMax() - part.width;
        uv.x = (part.x - r.x) / r.width;
        uv.w = uv.x + fill;
    } else if (filled) {
        part.height = r.height * fill;
        if (image.fillOrigin == 1) part.y = r.yMax() - part.height;
        // Texture v runs down from the top while local y runs up. A quarter filled from the bottom
        // shows v from 0.75 to 1, and from the top 0 to 0.25.
        uv.y = 1 - (part.yMax() - r.y) / r.height;
        uv.h = uv.y + fill;
    }
    SDL_FPoint c[4];
    PlacedCorners(placement, part, recording.viewport, c);
    if (!texture) {
        recording.list.FillQuad(c, color);
        return;
    }
    const Color colors[4] = {color, color, color, color};
    recording.list.TexturedQuad(*texture, c, uv, colors);
}

// A pie of the rect swept from the origin side, as a fan whose rim follows the rect's edges.
void UiPass::DrawRadial(const CachedTexture* texture, const CanvasPlacement& placement, const Rect& r, float fill,
                        int origin, bool clockwise, Color color, Recording& recording) {
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float sweep = fill * 360;
    const float turn = clockwise ? -1.0f : 1.0f;
    // Offsets are degrees travelled from the start in the direction of the sweep, so one sorted
    // list serves both directions.
    std::vector<float> offsets{0, sweep};
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        // The rim has to pass through the corners it sweeps over, or the pie would cut them off.
        // Starting at the bottom and going clockwise, the lower-left corner at 225 degrees gives
        // -315 + 720 = 405, which wraps to 45. Adding just 360 would leave the 315 degree corner
        // negative.
        const float offset = std::fmod((corner - start) * turn + 720.0f, 360.0f);
        if (offset > 0 && offset < sweep) offsets.push_back(offset);
    }
    std::sort(offsets.begin(), offsets.end());
    auto vertex = [&](float u, float w) {
        const Vector2 canvas = placement.ToCanvas({r.x + u * r.width, r.y + w * r.height});
        return SDL_Vertex{CanvasPixel(canvas, recording.viewport), ToSdl(color), {u, 1 - w}};
    };
    std::vector<SDL_Vertex> vertices{vertex(0.5f, 0.5f)};
    std::vector<int> indices;
    for (float offset : offsets) {
        const float angle = (start + turn * offset) * kDegToRad;
        const float dx = std::cos(angle), dy = std::sin(angle);
        // Stretches the direction until it meets the edge of the unit square: 0.5 straight to the
        // right, about 0.707 at 45 degrees, which is exactly the corner.
        const float reach = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
        vertices.push_back(vertex(0.5f + dx * reach, 0.5f + dy * reach));
        const int last = static_cast<int>(vertices.size()) - 1;
        // The first rim point has no partner yet, so triangles start with the second one.
        if (last >= 2) indices.insert(indices.end(), {0, last - 1, last});
    }
    recording.list.Geometry(texture, vertices, indices);
}

void UiPass::DrawText(const Text& text, const CanvasPlacement& placement, float alpha, Recording& recording) {
    if (text.text.empty() || text.fontSize <= 0) return;
    const Color color = WithAlpha(text.DrawColor(), alpha);
    if (color.a <= kInvisible) return;
    // The size the text will really have on the output, which lets Lay pick glyphs rendered for
    // that size.
    const float fontPixels = static_cast<float>(text.fontSize) * placement.UnitScale() * canvasScale_;
    if (fontPixels < 2) return;
    if (!recording.text.Lay(text, placement.local, fontPixels, recording.textures, block_)) return;
    auto shade = [&](float y) {
        if (!text.gradient.enabled || block_.height <= 0) return color;
        // The share runs from 0 at the top of the block to 1 at its bottom, so the gradient spans
        // the text as a whole and does not start again on each line.
        const float t = std::clamp((block_.top - y) / block_.height, 0.0f, 1.0f);
        return Multiply(Color::Lerp(text.gradient.top, text.gradient.bottom, t), color);
    };
    if (text.outline.enabled) {
        // The outline takes the text's final alpha, so both fade together.
        const Color edge = WithAlpha(text.outline.color, color.a);
        const Color colors[4] = {edge, edge, edge, edge};
        const Vector2 d = text.outline.distance;
        // Eight copies around the glyphs, so that the ring is closed on the sides as well as the corners.
        const Vector2 offsets[8] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y},
                                    {d.x, 0},   {-d.x, 0},   {0, d.y},    {0, -d.y}};
        for (const Vector2& offset : offsets)
            for (const TextBlock::Line& line : block_.lines) {
                Rect moved = line.rect;
                moved.x += offset.x;
                moved.y += offset.y;
                SDL_FPoint c[4];
                PlacedCorners(placement, moved, recording.viewport, c);
                recording.list.TexturedQuad(*line.texture, c, {0, 0, 1, 1}, colors);
            }
    }
    // The glyphs come after the whole outline; drawn line by line with it, one line's outline
    // could cover the glyphs of its neighbour.
    for (const TextBlock::Line& line : block_.lines) {
        SDL_FPoint c[4];
        PlacedCorners(placement, line.rect, recording.viewport, c);
        const Color bottom = shade(line.rect.y), upper = shade(line.rect.yMax());
        const Color colors[4] = {bottom, upper, upper, bottom};
        recording.list.TexturedQuad(*line.texture, c, {0, 0, 1, 1}, colors);
    }
}

}  // namespace engine::render
