#pragma once
// What the world pass draws: blocks (an upright square in a material's colour, with the material's icon
// over it) and sprites. Both are seen through camera 0's orthographic projection.
//
// Scene data:
//   "MeshRenderer":   {"material": "Material/UnderBlock", "size": [1, 1], "shape": "Quad" | "Rounded"}
//   "SpriteRenderer": {"sprite": "UI/Game/Star", "color": "#ffffff", "size": [1, 1], "flipX": false, "flipY": false}
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

struct Material;
struct Sprite;

// A square of size (1 x 1 world unit unless overridden) in the object's local x-y plane, centred on the
// object and carried by its whole transform (position, rotation, lossy scale).
class MeshRenderer : public Behaviour<MeshRenderer> {
public:
    static constexpr const char* kTypeName = "MeshRenderer";
    enum class Shape { Quad, Rounded };

    MeshRenderer() = default;
    // sharedMaterial must alias this copy's own material, not the original's.
    MeshRenderer(const MeshRenderer& other)
        : Behaviour(other), material(other.material), size(other.size), shape(other.shape) {}
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    // Materials are shared resources: material and sharedMaterial are the same pointer under two names,
    // and changing the material's colour changes every renderer that uses it.
    Material* material = nullptr;
    Material*& sharedMaterial = material;
    Vector2 size{1, 1};
    Shape shape = Shape::Quad;
};

class SpriteRenderer : public Behaviour<SpriteRenderer> {
public:
    static constexpr const char* kTypeName = "SpriteRenderer";
    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    const Sprite* sprite = nullptr;
    Color color;
    Vector2 size{1, 1};  // world units before the transform's scale
    bool flipX = false;
    bool flipY = false;
};

// Registers MeshRenderer and SpriteRenderer.
void RegisterRenderComponents();

}  // namespace engine
