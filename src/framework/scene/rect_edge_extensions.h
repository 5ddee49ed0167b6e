#pragma once
// Edge insets of a stretched rect, in the parent's units.
#include "platform/rect_transform.h"

namespace nuvel {

// The engine keeps a rect as anchors plus sizeDelta and anchored position; the insets below are the
// lower-left and upper-right corner offsets from the anchors, kept as they are while one edge moves.
class RectEdgeExtensions {
public:
    static void SetLeft(engine::RectTransform& rect, float left);      // lower-left offset x = left
    static void SetRight(engine::RectTransform& rect, float right);    // upper-right offset x = -right
    static void SetTop(engine::RectTransform& rect, float top);        // upper-right offset y = -top
    static void SetBottom(engine::RectTransform& rect, float bottom);  // lower-left offset y = bottom

    // The corner offsets from the anchors (the engine's offsetMin and offsetMax).
    static engine::Vector2 OffsetMin(const engine::RectTransform& rect);
    static engine::Vector2 OffsetMax(const engine::RectTransform& rect);
    static void SetOffsetMin(engine::RectTransform& rect, engine::Vector2 offsetMin);
    static void SetOffsetMax(engine::RectTransform& rect, engine::Vector2 offsetMax);
};

}  // namespace nuvel
