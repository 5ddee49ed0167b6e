/*
 * Converts between a rect's stored form (size, pivot, anchored position) and its two corner
 * offsets. The single-edge setters read the current corner, replace one coordinate and hand the
 * result to SetOffsetMin or SetOffsetMax, which move that corner and leave the opposite one in
 * place.
 */
#include "framework/scene/rect_edge_extensions.h"

namespace nuvel {

engine::Vector2 RectEdgeExtensions::OffsetMin(const engine::RectTransform& rect) {
    const engine::Vector2 position = rect.anchoredPosition();
    // With size 100, pivot 0.25 and position 10, the lower offset is 10 - 25 = -15 and the upper
    // one 10 + 75 = 85.
    return {position.x - rect.sizeDelta.x * rect.pivot.x, position.y - rect.sizeDelta.y * rect.pivot.y};
}

engine::Vector2 RectEdgeExtensions::OffsetMax(const engine::RectTransform& rect) {
    const engine::Vector2 position = rect.anchoredPosition();
    return {position.x + rect.sizeDelta.x * (1 - rect.pivot.x), position.y + rect.sizeDelta.y * (1 - rect.pivot.y)};
}

void RectEdgeExtensions::SetOffsetMin(engine::RectTransform& rect, engine::Vector2 offsetMin) {
    // Measured before sizeDelta changes, since OffsetMin reads it. Moving -15 to 5 is a change of
    // 20: size 80, position 10 + 20 * 0.75 = 25, and the upper offset stays 25 + 60 = 85.
    const engine::Vector2 change = offsetMin - OffsetMin(rect);
    rect.sizeDelta = rect.sizeDelta - change;
    const engine::Vector2 position = rect.anchoredPosition();
    rect.SetAnchoredPosition({position.x + change.x * (1 - rect.pivot.x), position.y + change.y * (1 - rect.pivot.y)});
}

void RectEdgeExtensions::SetOffsetMax(engine::RectTransform& rect, engine::Vector2 offsetMax) {
    const engine::Vector2 change = offsetMax - OffsetMax(rect);
    rect.sizeDelta = rect.sizeDelta + change;
    const engine::Vector2 position = rect.anchoredPosition();
    rect.SetAnchoredPosition({position.x + change.x * rect.pivot.x, position.y + change.y * rect.pivot.y});
}

void RectEdgeExtensions::SetLeft(engine::RectTransform& rect, float left) {
    SetOffsetMin(rect, {left, OffsetMin(rect).y});
}

void RectEdgeExtensions::SetRight(engine::RectTransform& rect, float right) {
    SetOffsetMax(rect, {-right, OffsetMax(rect).y});
}

void RectEdgeExtensions::SetTop(engine::RectTransform& rect, float top) {
    SetOffsetMax(rect, {OffsetMax(rect).x, -top});
}

void RectEdgeExtensions::SetBottom(engine::RectTransform& rect, float bottom) {
    SetOffsetMin(rect, {OffsetMin(rect).x, bottom});
}

}  // namespace nuvel
