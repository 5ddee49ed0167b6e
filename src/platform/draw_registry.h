#pragma once
// What a world has to draw. The components the renderer draws (mesh and sprite renderers, particle
// systems, canvas images and texts) and those that change how a part of the scene is drawn (canvases,
// canvas groups, masks) join their world's registry when they wake and leave it when they are
// destroyed, so a frame reads the registry instead of searching the scene for them.
//
// A registered component still draws only while it is enabled and its object is active; the renderer
// asks that every frame, since both can change without the component hearing of it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/world.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Image;
class Mask;
class MeshRenderer;
class ParticleSystem;
class RectMask2D;
class SpriteRenderer;
class Text;

// One component the renderer draws.
struct DrawItem {
    enum class Kind : std::uint8_t { Mesh, Sprite, Particles, Image, Text };
    Kind kind;
    const Component* component;

    // Meshes, sprites and particles are seen through camera 0 wherever they are; images and texts are
    // drawn only on a canvas.
    bool seenThroughCamera() const { return kind == Kind::Mesh || kind == Kind::Sprite || kind == Kind::Particles; }
    template <class T> const T& As() const { return static_cast<const T&>(*component); }
};

// What one object has registered besides its canvas, each list in the object's component order (the
// order they woke in), so that the first entry of a list is the component GetComponent would find.
struct DrawnObject {
    std::vector<DrawItem> items;
    std::vector<const CanvasGroup*> groups;
    std::vector<const Mask*> masks;
    std::vector<const RectMask2D*> rectMasks;

    bool empty() const { return items.empty() && groups.empty() && masks.empty() && rectMasks.empty(); }
};

class DrawRegistry : public FrameSystem {
public:
    explicit DrawRegistry(World& /*world*/) {}
    void Advance() override {}

    // Called by the components from Awake and OnDestroy. A component outside a world (a template's)
    // is never drawn and joins nothing.
    static void Join(const MeshRenderer& component);
    static void Join(const SpriteRenderer& component);
    static void Join(const ParticleSystem& component);
    static void Join(const Image& component);
    static void Join(const Text& component);
    static void Join(const Canvas& component);
    static void Join(const CanvasGroup& component);
    static void Join(const Mask& component);
    static void Join(const RectMask2D& component);
    static void Leave(const Component& component);

    // Every object with something registered besides a canvas, in no particular order.
    const std::unordered_map<const GameObject*, DrawnObject>& objects() const { return objects_; }
    // What the object has registered besides a canvas; null when nothing.
    const DrawnObject* Find(const GameObject& object) const;
    // The canvas on the object (the first, as GetComponent finds it); null when none.
    const Canvas* CanvasOn(const GameObject& object) const;

private:
    template <class List, class T> static void Add(List DrawnObject::*list, const T& component);
    static void AddItem(DrawItem::Kind kind, const Component& component);

    std::unordered_map<const GameObject*, DrawnObject> objects_;
    // Every canvas with its object, in the order they woke: few, and asked about for every drawn object.
    std::vector<std::pair<const GameObject*, const Canvas*>> canvases_;
};

}  // namespace engine
