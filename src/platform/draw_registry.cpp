/*
 * Files the components a world has to draw under the object that owns them, and answers lookups by
 * object. Joining finds or makes the world's registry and ignores a component already filed;
 * leaving takes it out again and drops an object's entry once that is empty. Canvases go to a flat
 * list of their own, apart from the per-object map. The stored pointers are not owned, so a
 * component has to leave before it is destroyed.
 */
#include "platform/draw_registry.h"

#include <algorithm>
#include <type_traits>

#include "platform/effects.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace engine {
namespace {

// With make false the result is null when the world has no registry yet, so a leaving component
// never brings one into being.
DrawRegistry* RegistryOf(const Component& component, bool make) {
    World* world = component.gameObject().world();
    if (!world) return nullptr;
    return make ? &world->System<DrawRegistry>() : world->FindSystem<DrawRegistry>();
}

// Entries are compared as Component addresses, whether they are items or typed pointers. The
// result tells Leave whether it can stop looking.
template <class T> bool Erase(std::vector<T>& list, const Component& component) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const T& entry) {
        if constexpr (std::is_same_v<T, DrawItem>) return entry.component == &component;
        else return static_cast<const Component*>(entry) == &component;
    });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

template <class List, class T> void DrawRegistry::Add(List DrawnObject::*list, const T& component) {
    DrawRegistry* registry = RegistryOf(component, true);
    if (!registry) return;
    auto& entries = registry->objects_[&component.gameObject()].*list;
    // A component that joins twice is listed once. New ones go last, which keeps the joining
    // order.
    if (std::find(entries.begin(), entries.end(), &component) == entries.end()) entries.push_back(&component);
}

void DrawRegistry::AddItem(DrawItem::Kind kind, const Component& component) {
    DrawRegistry* registry = RegistryOf(component, true);
    if (!registry) return;
    auto& items = registry->objects_[&component.gameObject()].items;
    const bool known = std::any_of(items.begin(), items.end(), [&](const DrawItem& item) { return item.component == &component; });
    if (!known) items.push_back({kind, &component});
}

void DrawRegistry::Join(const MeshRenderer& component) { AddItem(DrawItem::Kind::Mesh, component); }
void DrawRegistry::Join(const SpriteRenderer& component) { AddItem(DrawItem::Kind::Sprite, component); }
void DrawRegistry::Join(const ParticleSystem& component) { AddItem(DrawItem::Kind::Particles, component); }
void DrawRegistry::Join(const Image& component) { AddItem(DrawItem::Kind::Image, component); }
void DrawRegistry::Join(const Text& component) { AddItem(DrawItem::Kind::Text, component); }
void DrawRegistry::Join(const Canvas& component) {
    DrawRegistry* registry = RegistryOf(component, true);
    if (!registry) return;
    const std::pair<const GameObject*, const Canvas*> entry{&component.gameObject(), &component};
    if (std::find(registry->canvases_.begin(), registry->canvases_.end(), entry) == registry->canvases_.end())
        registry->canvases_.push_back(entry);
}
void DrawRegistry::Join(const CanvasGroup& component) { Add(&DrawnObject::groups, component); }
void DrawRegistry::Join(const Mask& component) { Add(&DrawnObject::masks, component); }
void DrawRegistry::Join(const RectMask2D& component) { Add(&DrawnObject::rectMasks, component); }

void DrawRegistry::Leave(const Component& component) {
    DrawRegistry* registry = RegistryOf(component, false);
    if (!registry) return;
    std::erase_if(registry->canvases_, [&](const auto& entry) { return entry.second == &component; });
    const auto it = registry->objects_.find(&component.gameObject());
    if (it == registry->objects_.end()) return;
    DrawnObject& entry = it->second;
    // A component sits in at most one of these lists, so the search ends at the first hit. A
    // canvas is in none of them and matches nothing here.
    if (!Erase(entry.items, component) && !Erase(entry.groups, component) && !Erase(entry.masks, component))
        Erase(entry.rectMasks, component);
    // Dropping the empty entry is what makes Find return null for an object with nothing left.
    if (entry.empty()) registry->objects_.erase(it);
}

const Canvas* DrawRegistry::CanvasOn(const GameObject& object) const {
    for (const auto& [owner, canvas] : canvases_)
        if (owner == &object) return canvas;
    return nullptr;
}

const DrawnObject* DrawRegistry::Find(const GameObject& object) const {
    const auto it = objects_.find(&object);
    return it == objects_.end() ? nullptr : &it->second;
}

}  // namespace engine
