#pragma once
// Layout of a user-interface object in canvas units (the 640 x 1136 reference): the object's
// Transform holds its anchored position; this adds size, pivot and anchors relative to the parent rect.
//
// Placement rules (what the renderer draws and touches hit):
//   size            = parentSize * (anchorMax - anchorMin) + sizeDelta
//   anchor point    = the point between the anchor corners, chosen by this object's pivot
//   pivot position  = anchor point + anchoredPosition (= localPosition.xy), in the parent's space
// then the object's local rotation and scale apply around its pivot. With centred anchors under a
// centred parent the anchor point is the parent's pivot, so Transform::position() is exactly where the
// object is drawn; with other anchors use Placement()/CanvasRect(), not Transform::position().
// An object under a canvas without a RectTransform is a plain group: its rect is its parent's rect,
// moved by its local position.
#include <array>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: lower-left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
};

// Where an object's rect lies on its root canvas: canvas units, origin at the canvas centre, y up.
// A point p of the object's own space (origin at its pivot) is at origin + M p on the canvas, where M
// holds every rotation and scale from the canvas down to the object.
struct CanvasPlacement {
    Vector2 origin;                      // the pivot, on the canvas
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    Rect local;                          // the rect in the object's own space (around the pivot)

    Vector2 ToCanvas(Vector2 p) const { return {origin.x + m00 * p.x + m01 * p.y, origin.y + m10 * p.x + m11 * p.y}; }
    // False when the object is scaled to nothing.
    bool FromCanvas(Vector2 canvas, Vector2& local) const;
    // Lower-left, upper-left, upper-right, lower-right of a rect of the object's own space, on the canvas.
    std::array<Vector2, 4> Corners(const Rect& r) const;
    std::array<Vector2, 4> Corners() const { return Corners(local); }
    // The axis-aligned bounds of the corners.
    Rect Bounds() const;
    // Exact for rotated rects.
    bool Contains(Vector2 canvasPoint) const;
    // The length of one unit of the object's space on the canvas (geometric mean of the two axes).
    float UnitScale() const;
};

class RectTransform : public Behaviour<RectTransform> {
public:
    static constexpr const char* kTypeName = "RectTransform";
    void Load(const nlohmann::json& values) override;

    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);

    // This object's rect in its own space (origin at the pivot), for a parent whose rect is parentRect.
    Rect LocalRect(const Rect& parentRect) const;
    // The pivot's position in the parent's space (origin at the parent's pivot), for that parent rect.
    Vector2 PivotInParent(const Rect& parentRect) const;
    // This object's rect in its own space, with the parent it has now.
    Rect rect() const;
    Vector2 Size() const;
    // Sets sizeDelta so that Size() becomes size under the current anchors and parent.
    void SetSize(Vector2 size);

    // Where the rect is on the root canvas (see CanvasPlacement).
    CanvasPlacement Placement() const;
    // Bounds in canvas units of the root canvas, centre origin.
    Rect CanvasRect() const;
    // Bounds in game-screen pixels, origin bottom-left (what Input reports).
    Rect ScreenRect() const;
    bool ContainsScreenPoint(Vector2 screen) const;
    // A game-screen pixel in this object's own space (origin at the pivot). False when scaled to nothing.
    bool ScreenToLocal(Vector2 screen, Vector2& local) const;
};

}  // namespace engine
