#pragma once
// Layout of a user-interface object in canvas units (the 640 x 1136 reference): the object's
// Transform holds its anchored position; this adds size, pivot and anchors relative to the parent rect.
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: lower-left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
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
    // The rect in the parent's local space (canvas units), and in canvas space.
    Rect LocalRect(const Rect& parentRect) const;
    Rect CanvasRect() const;
    Vector2 Size() const;
};

}  // namespace engine
