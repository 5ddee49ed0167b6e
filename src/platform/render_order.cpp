// Where registered objects stand in the scene's drawing order, worked out each frame from their
// ancestors only: an object's key is the list of sibling indices from its root down to it, so keys
// compare like a walk of the tree (a parent before its children, earlier siblings first).
#include <algorithm>

#include "platform/render_internal.h"
#include "platform/world.h"

namespace engine::render {

void SceneOrder::Start(const DrawRegistry& registry) {
    registry_ = &registry;
    ++frame_;
    // Nodes of objects gone long ago would pile up: start afresh once they outnumber the living.
    if (nodes_.size() > 2 * placed_ + 256) nodes_.clear();
    placed_ = 0;
    keys_.clear();
}

bool SceneOrder::Before(Key a, Key b) const {
    const int* first = keys_.data() + a.offset;
    const int* second = keys_.data() + b.offset;
    return std::lexicographical_compare(first, first + a.length, second, second + b.length);
}

int SceneOrder::SiblingIndex(const GameObject& object, Node& node) {
    if (node.indexFrame == frame_) return node.siblingIndex;
    const Transform* parent = object.transform().parent();
    const World* world = object.world();
    if (!parent && !world) return -1;
    const auto& siblings = parent ? parent->children() : world->roots();
    // A short list is searched; a long one (a board's cells) is indexed once for all its members.
    if (siblings.size() <= kSearchedSiblings) {
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == &object) return static_cast<int>(i);
        return -1;
    }
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        Node& sibling = nodes_[siblings[i].get()];
        sibling.siblingIndex = static_cast<int>(i);
        sibling.indexFrame = frame_;
    }
    return node.siblingIndex;
}

SceneOrder::Node& SceneOrder::At(const GameObject& object) {
    // The map's elements stay where they are while it grows, so this reference outlives the calls below.
    Node& node = nodes_[&object];
    if (node.frame == frame_) return node;
    Place above;
    if (const Transform* parent = object.transform().parent()) above = At(parent->gameObject()).place;
    const int index = SiblingIndex(object, node);
    Key& key = node.place.key;
    key.offset = static_cast<std::uint32_t>(keys_.size());
    key.length = above.key.length + 1;
    keys_.resize(keys_.size() + key.length);
    std::copy_n(keys_.begin() + above.key.offset, above.key.length, keys_.begin() + key.offset);
    keys_[key.offset + above.key.length] = index;
    node.place.canvas = above.canvas ? above.canvas : registry_->CanvasOn(object);
    node.frame = frame_;
    ++placed_;
    return node;
}

}  // namespace engine::render
