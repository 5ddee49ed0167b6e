/*
 * Computes where a user-interface rect lies and converts points between the object's own space,
 * its root canvas and the game screen. LocalRect and PivotInParent apply the anchor rules to a
 * given parent rect, while the size, bounds and hit tests start from the finished placement that
 * PlacementOf returns. Screen conversions also need the root canvas: without one ScreenToLocal
 * fails and ScreenRect stays in canvas units.
 */
#include "platform/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/json_values.h"
#include "platform/ui.h"

namespace engine {

// Solves canvas = origin + M p with the inverse of the 2x2 matrix. A determinant near zero, as
// when one axis is scaled to 0, has no usable inverse: the result is false and p stays as it was.
bool CanvasPlacement::FromCanvas(Vector2 canvas, Vector2& p) const {
    const float det = m00 * m11 - m01 * m10;
    if (std::fabs(det) < 1e-9f) return false;
    const float dx = canvas.x - origin.x;
    const float dy = canvas.y - origin.y;
    p = {(m11 * dx - m01 * dy) / det, (-m10 * dx + m00 * dy) / det};
    return true;
}

std::array<Vector2, 4> CanvasPlacement::Corners(const Rect& r) const {
    return {ToCanvas({r.x, r.y}), ToCanvas({r.x, r.yMax()}), ToCanvas({r.xMax(), r.yMax()}), ToCanvas({r.xMax(), r.y})};
}

Rect CanvasPlacement::Bounds() const {
    const auto corners = Corners();
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool CanvasPlacement::Contains(Vector2 canvasPoint) const {
    Vector2 p;
    return FromCanvas(canvasPoint, p) && local.Contains(p);
}

// The determinant is the factor by which area grows: scales of 2 and 8 give 16, so one unit counts
// as 4. A mirrored object has a negative determinant, hence fabs before the root.
float CanvasPlacement::UnitScale() const { return std::sqrt(std::fabs(m00 * m11 - m01 * m10)); }

void RectTransform::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "size", sizeDelta);
    ReadField(values, "sizeDelta", sizeDelta);
    ReadField(values, "pivot", pivot);
    ReadField(values, "anchorMin", anchorMin);
    ReadField(values, "anchorMax", anchorMax);
    // Shorthand that puts both anchor corners at one point; it is read after anchorMin and
    // anchorMax, so it wins over them.
    if (auto it = values.find("anchor"); it != values.end()) {
        anchorMin = ReadVector2(*it, anchorMin);
        anchorMax = anchorMin;
    }
    if (auto it = values.find("anchoredPosition"); it != values.end()) SetAnchoredPosition(ReadVector2(*it));
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    const Vector3 old = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, old.z});
}

Rect RectTransform::LocalRect(const Rect& parentRect) const {
    const float width = parentRect.width * (anchorMax.x - anchorMin.x) + sizeDelta.x;
    const float height = parentRect.height * (anchorMax.y - anchorMin.y) + sizeDelta.y;
    return {-pivot.x * width, -pivot.y * height, width, height};
}

// With a parent rect from x = -320, 640 wide, anchors 0 to 1 and pivot 0.25, the anchor point is
// -320 + 160 = -160, and the anchored position is added to that.
Vector2 RectTransform::PivotInParent(const Rect& parentRect) const {
    const float anchorX = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float anchorY = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    const Vector2 position = anchoredPosition();
    return {parentRect.x + parentRect.width * anchorX + position.x, parentRect.y + parentRect.height * anchorY + position.y};
}

Rect RectTransform::rect() const { return PlacementOf(gameObject()).local; }

Vector2 RectTransform::Size() const { return rect().size(); }

// LocalRect solved for sizeDelta: under a 640 wide parent with anchors 0 to 1, a width of 600
// stores -40. Without a parent the size is stored as it is.
void RectTransform::SetSize(Vector2 size) {
    const Transform* parent = transform().parent();
    const Vector2 parentSize = parent ? PlacementOf(parent->gameObject()).local.size() : Vector2{};
    sizeDelta = {size.x - parentSize.x * (anchorMax.x - anchorMin.x), size.y - parentSize.y * (anchorMax.y - anchorMin.y)};
}

CanvasPlacement RectTransform::Placement() const { return PlacementOf(gameObject()); }

Rect RectTransform::CanvasRect() const { return Placement().Bounds(); }

Rect RectTransform::ScreenRect() const {
    const Rect bounds = CanvasRect();
    const Canvas* canvas = RootCanvasOf(gameObject());
    if (!canvas) return bounds;
    const Vector2 lo = canvas->CanvasToScreen({bounds.x, bounds.y});
    const Vector2 hi = canvas->CanvasToScreen({bounds.xMax(), bounds.yMax()});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Tests in the object's own space, so a rotated rect is hit exactly and not by its bounds.
bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Vector2 local;
    return ScreenToLocal(screen, local) && rect().Contains(local);
}

bool RectTransform::ScreenToLocal(Vector2 screen, Vector2& local) const {
    const Canvas* canvas = RootCanvasOf(gameObject());
    if (!canvas) return false;
    return Placement().FromCanvas(canvas->ScreenToCanvas(screen), local);
}

}  // namespace engine
