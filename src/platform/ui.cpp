/*
 * Turns canvas layout into screen and world coordinates, and loads canvases, images, texts and
 * masks from JSON. Enabling a canvas puts it in a list held by the current Context; DrawOrder
 * later filters and sorts that list, while Refresh fits each root canvas to the screen and the
 * world's camera. Placements flow downwards: PlacementOf climbs to the root canvas or the top of
 * the hierarchy, then ChildPlacement composes position, turn and scale at each level on the way
 * back. The remaining functions answer questions about masks and canvas groups by looking at an
 * object and, for groups, its ancestors.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/effects.h"
#include "platform/render_components.h"
#include "platform/context.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/ui_json.h"
#include "platform/world.h"

namespace engine {
namespace {

// The world's enabled canvases.
struct CanvasList {
    // Not owned. The list is kept per Context and not per World, so DrawOrder has to compare
    // worlds itself.
    std::vector<Canvas*> canvases;
};

// Returns the live list, so enabling or disabling a canvas while iterating over it invalidates the
// iteration.
std::vector<Canvas*>& Canvases() { return Context::Current().Get<CanvasList>().canvases; }

// Does nothing when the canvas is not listed, which lets OnDisable and OnDestroy both call it in
// either order.
void Forget(Canvas* canvas) {
    auto& list = Canvases();
    list.erase(std::remove(list.begin(), list.end(), canvas), list.end());
}

// Used when a world has no camera: the camera's own defaults.
constexpr float kDefaultOrthographicSize = 10.6f;

// Starts at the parent, so the object's own Canvas does not count. The enabled flag is not looked
// at: a canvas under a disabled canvas is still nested.
bool HasCanvasAbove(const GameObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return true;
    return false;
}

// Sibling indices from the root down: compares objects in hierarchy (drawing) order.
std::vector<int> HierarchyKey(const GameObject& object) {
    // Collected from the object upwards and then reversed, so that comparing two vectors decides
    // at the highest level where they differ. A parent's key is a prefix of its child's and sorts
    // first: {0, 2} < {0, 2, 1} < {0, 3}.
    std::vector<int> key;
    for (const Transform* t = &object.transform(); t; t = t->parent()) key.push_back(t->GetSiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

// Base case for a top-level object without a canvas. The rect is laid around the pivot: size 100 x
// 40 with pivot (0.5, 0.5) gives {-50, -20, 100, 40}. The object's own turn and scale are not
// applied here.
CanvasPlacement FreePlacement(const GameObject& object) {
    CanvasPlacement placement;
    const Vector3 p = object.transform().localPosition();
    placement.origin = {p.x, p.y};
    if (const RectTransform* rect = object.rectTransform())
        placement.local = {-rect->pivot.x * rect->sizeDelta.x, -rect->pivot.y * rect->sizeDelta.y, rect->sizeDelta.x,
                           rect->sizeDelta.y};
    return placement;
}

}  // namespace

// --- Canvas ---

void Canvas::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "referenceResolution", referenceResolution);
    ReadEnumField(values, "scaleMode", scaleMode,
                  {{"Expand", ScaleMode::Expand}, {"MatchWidthOrHeight", ScaleMode::MatchWidthOrHeight}});
    ReadField(values, "matchWidthOrHeight", matchWidthOrHeight);
    ReadField(values, "sortingOrder", sortingOrder);
    // ScaleFactor divides by both components, so one bad component replaces the whole resolution.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) {
        Log::Error("Canvas: reference resolution must be positive");
        referenceResolution = {640, 1136};
    }
}

void Canvas::Awake() {
    DrawRegistry::Join(*this);
    Refresh();
}

void Canvas::OnEnable() {
    Canvases().push_back(this);
    Refresh();
}

void Canvas::OnDisable() { Forget(this); }
void Canvas::OnDestroy() {
    // Drops the pointer before the object goes, since the list would otherwise keep it dangling.
    Forget(this);
    DrawRegistry::Leave(*this);
}

const std::vector<Canvas*>& Canvas::all() { return Canvases(); }

float Canvas::ScaleFactor() const {
    const float byWidth = static_cast<float>(Screen::width()) / referenceResolution.x;
    const float byHeight = static_cast<float>(Screen::height()) / referenceResolution.y;
    // On a 1280 x 1704 screen with the default reference the ratios are 2 and 1.5; Expand takes
    // 1.5, and the canvas becomes about 853 x 1136 units.
    if (scaleMode == ScaleMode::Expand) return std::min(byWidth, byHeight);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms gives a geometric mean, so doubling and halving cancel out: ratios 2 and
    // 0.5 with match 0.5 give 1, where a plain average would give 1.25.
    return std::exp2(std::log2(byWidth) * (1 - match) + std::log2(byHeight) * match);
}

Vector2 Canvas::Size() const {
    const float scale = ScaleFactor();
    return {static_cast<float>(Screen::width()) / scale, static_cast<float>(Screen::height()) / scale};
}

// Exact inverse of ScreenToCanvas; change both together. With scale 1.5 on a 1280 x 1704 screen,
// canvas (100, 0) is pixel (790, 852).
Vector2 Canvas::CanvasToScreen(Vector2 canvas) const {
    const float scale = ScaleFactor();
    return {static_cast<float>(Screen::width()) * 0.5f + canvas.x * scale,
            static_cast<float>(Screen::height()) * 0.5f + canvas.y * scale};
}

Vector2 Canvas::ScreenToCanvas(Vector2 screen) const {
    const float scale = ScaleFactor();
    return {(screen.x - static_cast<float>(Screen::width()) * 0.5f) / scale,
            (screen.y - static_cast<float>(Screen::height()) * 0.5f) / scale};
}

float Canvas::WorldUnitsPerUnit() const {
    const Camera* camera = WorldCamera(gameObject().world());
    const float size = camera ? camera->ViewHalfHeight() : kDefaultOrthographicSize;
    // World units per pixel (the full view height over the screen height) times pixels per canvas
    // unit. With no camera, height 1136 and scale 1 this is 21.2 / 1136, about 0.0187.
    return 2 * size / static_cast<float>(Screen::height()) * ScaleFactor();
}

void Canvas::Refresh() {
    if (HasCanvasAbove(gameObject())) return;  // a nested canvas is laid out as a plain rect
    const Camera* camera = WorldCamera(gameObject().world());
    const Vector3 eye = camera ? camera->transform().position() : Vector3{};
    const float scale = WorldUnitsPerUnit();
    // The position is set in world space but the scale is local, so the canvas matches the
    // camera's view only while its ancestors are unscaled.
    transform().SetPosition({eye.x, eye.y, 0});
    transform().SetLocalScale({scale, scale, scale});
    if (RectTransform* rect = gameObject().rectTransform()) {
        // With both anchors at one point, sizeDelta is the full size. These fields are rewritten
        // on every refresh, so values set elsewhere on a root canvas do not last.
        rect->sizeDelta = Size();
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
    }
}

CanvasPlacement Canvas::RootPlacement() const {
    CanvasPlacement placement;
    const Vector2 size = Size();
    placement.local = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    return placement;
}

std::vector<Canvas*> Canvas::DrawOrder(const World& world) {
    struct Entry {
        Canvas* canvas;
        std::vector<int> key;
    };
    std::vector<Entry> entries;
    for (Canvas* canvas : Canvases()) {
        const GameObject& object = canvas->gameObject();
        // Nested canvases are left out because they are laid out as part of their root; their own
        // sortingOrder has no effect on this order.
        if (object.world() != &world || !canvas->isActiveAndEnabled() || HasCanvasAbove(object)) continue;
        entries.push_back({canvas, HierarchyKey(object)});
    }
    // Keys were built once beforehand, so comparisons do not walk the hierarchy again.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.key < b.key;
    });
    std::vector<Canvas*> order;
    for (auto& entry : entries) order.push_back(entry.canvas);
    return order;
}

Camera* WorldCamera(const World* world) {
    for (Camera* camera : Camera::all())
        if (camera->gameObject().world() == world && camera->isActiveAndEnabled()) return camera;
    return nullptr;
}

// --- placement ---

Canvas* RootCanvasOf(const GameObject& object) {
    Canvas* found = nullptr;
    // Does not stop at the first hit: each higher canvas overwrites the last, leaving the topmost.
    // Disabled canvases count too.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* canvas = t->gameObject().GetComponent<Canvas>()) found = canvas;
    return found;
}

// Recurses once per ancestor, so code already walking down the tree should call ChildPlacement
// with the parent's result instead. A nested canvas fails the first test and is placed like any
// other child.
CanvasPlacement PlacementOf(const GameObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && !HasCanvasAbove(object))
        return canvas->RootPlacement();
    const Transform* parent = object.transform().parent();
    if (!parent) return FreePlacement(object);
    return ChildPlacement(PlacementOf(parent->gameObject()), object);
}

CanvasPlacement ChildPlacement(const CanvasPlacement& parent, const GameObject& child) {
    Vector2 pivotInParent;
    CanvasPlacement placement;
    if (const RectTransform* rect = child.rectTransform()) {
        pivotInParent = rect->PivotInParent(parent.local);
        placement.local = rect->LocalRect(parent.local);
    } else {
        const Vector3 p = child.transform().localPosition();
        pivotInParent = {p.x, p.y};
        // An object without a rect hands on its parent's rect, so rects below it still have
        // something to anchor to.
        placement.local = parent.local;
    }
    placement.origin = parent.ToCanvas(pivotInParent);
    // The child's own turn and scale as a 2 x 2 map of the x-y plane (a turn about x or y foreshortens).
    const Transform& t = child.transform();
    const Quaternion q = t.localRotation();
    const Vector3 s = t.localScale();
    const Vector3 ex = q.Rotate({1, 0, 0});
    const Vector3 ey = q.Rotate({0, 1, 0});
    // The columns are the child's scaled x and y axes after its turn. A quarter turn about z with
    // scale (2, 3) gives l00 = 0, l01 = -3, l10 = 2, l11 = 0; a 60 degree turn about y halves the
    // width, as ex.x is 0.5.
    const float l00 = ex.x * s.x, l01 = ey.x * s.y, l10 = ex.y * s.x, l11 = ey.y * s.y;
    // Parent map times child map, in that order: the child's turn and scale apply first, then the
    // parent's. Swapping them gives wrong results once a turn meets an uneven scale.
    placement.m00 = parent.m00 * l00 + parent.m01 * l10;
    placement.m01 = parent.m00 * l01 + parent.m01 * l11;
    placement.m10 = parent.m10 * l00 + parent.m11 * l10;
    placement.m11 = parent.m10 * l01 + parent.m11 * l11;
    return placement;
}

// --- graphics ---

Color CanvasGraphic::DrawColor() const {
    return {color.r * tintColor.r, color.g * tintColor.g, color.b * tintColor.b, color.a * tintColor.a};
}

void CanvasGraphic::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadUiColorField(values, "color", color);
    ReadField(values, "raycastTarget", raycastTarget);
}

void Image::Load(const nlohmann::json& values) {
    CanvasGraphic::Load(values);
    // A missing key keeps the current sprite, null clears it, and a value of another type is
    // logged and changes nothing.
    if (auto it = values.find("sprite"); it != values.end()) {
        if (it->is_null()) sprite = nullptr;
        else if (it->is_string()) SetSprite(it->get<std::string>());
        else Log::Error("Image sprite should be a resource path");
    }
    ReadEnumField(values, "imageType", type, {{"Simple", Type::Simple}, {"Filled", Type::Filled}});
    ReadEnumField(values, "fillMethod", fillMethod,
                  {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                   {"Radial360", FillMethod::Radial360}});
    ReadField(values, "fillOrigin", fillOrigin);
    ReadField(values, "fillAmount", fillAmount);
    ReadField(values, "fillClockwise", fillClockwise);
    ReadField(values, "preserveAspect", preserveAspect);
    // Clamped only on loading; code that later writes fillAmount directly must keep it in 0..1.
    fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
}

void Image::SetSprite(const std::string& path) { sprite = path.empty() ? nullptr : Resources::LoadSprite(path); }

void Text::Load(const nlohmann::json& values) {
    CanvasGraphic::Load(values);
    ReadField(values, "text", text);
    ReadField(values, "fontSize", fontSize);
    ReadEnumField(values, "alignment", alignment,
                  {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                   {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                   {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                   {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                   {"LowerRight", TextAnchor::LowerRight}});
    ReadField(values, "bold", bold);
    // Read after "bold", so it wins when both are present: a fontStyle of "Italic" turns bold off.
    if (auto it = values.find("fontStyle"); it != values.end() && it->is_string()) {
        const std::string style = it->get<std::string>();
        bold = style == "Bold" || style == "BoldAndItalic";
    }
    ReadField(values, "lineSpacing", lineSpacing);
    ReadField(values, "wrap", wrap);
    // Likewise overrides "wrap"; any string other than "Overflow" turns wrapping on.
    if (auto it = values.find("horizontalOverflow"); it != values.end() && it->is_string())
        wrap = it->get<std::string>() != "Overflow";
    if (auto it = values.find("outline"); it != values.end() && it->is_object()) {
        outline.enabled = true;
        ReadField(*it, "enabled", outline.enabled);
        ReadUiColorField(*it, "color", outline.color);
        ReadField(*it, "distance", outline.distance);
    }
    if (auto it = values.find("gradient"); it != values.end() && it->is_object()) {
        gradient.enabled = true;
        ReadField(*it, "enabled", gradient.enabled);
        ReadUiColorField(*it, "top", gradient.top);
        ReadUiColorField(*it, "bottom", gradient.bottom);
    }
    if (fontSize < 0) {
        Log::Error("Text: negative font size " + std::to_string(fontSize));
        fontSize = 0;
    }
}

void Mask::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "showMaskGraphic", showMaskGraphic);
}

bool ClipsChildren(const GameObject& object) {
    const auto* rectMask = object.GetComponent<RectMask2D>();
    const auto* mask = object.GetComponent<Mask>();
    return (rectMask && rectMask->enabled) || (mask && mask->enabled);
}

// Only Mask can hide the graphic; a RectMask2D clips but leaves its own object's graphic showing.
bool ShowsOwnGraphic(const GameObject& object) {
    const auto* mask = object.GetComponent<Mask>();
    return !mask || !mask->enabled || mask->showMaskGraphic;
}

// Walks upwards and fails at the first enabled group that is not interactable. Disabled groups are
// skipped entirely, including their ignoreParentGroups.
bool GroupsAllowInteraction(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& component : t->gameObject().components()) {
            const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
            if (!group || !group->enabled) continue;
            if (!group->interactable) return false;
            // Only noted here, so the other groups on the same object are still checked; the walk
            // ends after this object, and ancestors no longer matter.
            stop = stop || group->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

void RegisterUiComponents() {
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<Slider>();
    ComponentRegistry::Register<InputField>();
    ComponentRegistry::Register<ScrollRect>();
    ComponentRegistry::Register<RectMask2D>();
    ComponentRegistry::Register<Mask>();
    RegisterRenderComponents();
}

}  // namespace engine
