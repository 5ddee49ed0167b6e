#include "platform/rect_transform.h"

#include "platform/json_values.h"

namespace engine {

void RectTransform::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "size", sizeDelta);
    ReadField(values, "pivot", pivot);
    ReadField(values, "anchorMin", anchorMin);
    ReadField(values, "anchorMax", anchorMax);
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    const Vector3 old = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, old.z});
}

}  // namespace engine
