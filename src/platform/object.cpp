/*
 * Keeps the tree of game objects: who owns whom, where each object is in the world, and whether it
 * is active. An object is owned by its parent's child list or, at the top, by the world's root
 * list, and moving it means moving that one owning pointer. World values are cached on demand and
 * dropped down the whole subtree on a change. Active flags are settled for the subtree first, and
 * only then do components hear of it. Copies are built outside any world and handed to one when
 * complete; destruction is passed on to the world.
 */
#include "platform/object.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/rect_transform.h"
#include "platform/world.h"

namespace engine {
namespace {

// Starts at 1, so the first ids handed out leave 0 free; atomic, so objects made on different
// threads do not share a number.
std::atomic<std::uint64_t> nextObjectId{1};

}  // namespace

// --- Transform ---

void Transform::SetLocalEulerAngles(Vector3 degrees) {
    // The angles are kept as given: -90 stays -90 here, while SetLocalRotation would store 270 for
    // the same turn.
    localEuler_ = degrees;
    localRotation_ = Quaternion::Euler(degrees);
    Invalidate();
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    localEuler_ = q.EulerAngles();
    Invalidate();
}

// A transform without cached values has no cached descendants, because Refresh fills the parents
// first. That is why the walk may stop at the first uncached one; caching a child without its
// parent would leave stale values below.
void Transform::Invalidate() {
    if (!worldCached_) return;
    worldCached_ = false;
    positionCached_ = false;
    for (auto& child : children_) child->transform_.Invalidate();
}

// Works up to the root, then fills the caches on the way back down. Scales are multiplied axis by
// axis, ignoring rotation, so worldScale_ cannot express the skew of a rotated child under an
// unevenly scaled parent.
void Transform::Refresh() const {
    if (worldCached_) return;
    if (parent_) {
        parent_->Refresh();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldCached_ = true;
}

Vector3 Transform::WalkPosition() const {
    // Needed even though the position does not use its results: Invalidate returns early while
    // worldCached_ is false, so a position cached without it would never be dropped.
    Refresh();
    worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    positionCached_ = true;
    return worldPosition_;
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
    Refresh();
    return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
    Refresh();
    return worldScale_;
}

// Scale, then rotate, then move, once per level up to the root. With position (10, 0, 0), a 90
// degree turn about z and scale 2, the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then
// (10, 2, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 here = localPosition_ + localRotation_.Rotate(Vector3::Scale(localScale_, local));
    return parent_ ? parent_->TransformPoint(here) : here;
}

// Undoes TransformPoint in reverse, starting from the root. An axis with scale 0 has lost its
// coordinate, so it yields 0 instead of infinity or NaN.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vector3 unrotated = localRotation_.Inverse().Rotate(inParent - localPosition_);
    auto safe = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
    return {safe(unrotated.x, localScale_.x), safe(unrotated.y, localScale_.y), safe(unrotated.z, localScale_.z)};
}

Transform* Transform::MissingChild(int index) const {
    Log::Error("GetChild(" + std::to_string(index) + ") out of range on '" + gameObject_.Path() + "'");
    return nullptr;
}

// The list that holds this object's owning pointer. Null for a parentless object outside a world,
// such as the top of a tree CopyTree is building.
std::vector<std::unique_ptr<GameObject>>* Transform::Siblings() const {
    if (parent_) return &parent_->children_;
    if (World* world = gameObject_.world()) return &world->roots_;
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (auto* siblings = Siblings())
        for (std::size_t i = 0; i < siblings->size(); ++i)
            if ((*siblings)[i].get() == &gameObject_) return static_cast<int>(i);
    // Also the answer when there is no list, so 0 does not prove that the object is first among
    // siblings.
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = Siblings();
    if (!list) return;
    auto& siblings = *list;
    const int from = GetSiblingIndex();
    auto self = std::move(siblings[static_cast<std::size_t>(from)]);
    // Taken out before the target is worked out, so the index counts the other siblings: in A, B,
    // C, moving A to 1 gives B, A, C. A negative or too large index means last.
    siblings.erase(siblings.begin() + from);
    const int count = static_cast<int>(siblings.size());
    const int to = (index < 0 || index > count) ? count : index;
    siblings.insert(siblings.begin() + to, std::move(self));
}

// Takes the first child with a matching name at each level and never backtracks to a later one of
// the same name. An empty path returns this transform, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : at->children_)
            if (child->name() == name) {
                next = &child->transform();
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// The caller receives ownership and must store it, or the object dies with the pointer. The list
// is looked up before parent_ is cleared, because Siblings depends on it.
std::unique_ptr<GameObject> Transform::Detach() {
    std::unique_ptr<GameObject> self;
    if (auto* siblings = Siblings()) {
        auto it = std::find_if(siblings->begin(), siblings->end(), [&](auto& o) { return o.get() == &gameObject_; });
        if (it != siblings->end()) {
            self = std::move(*it);
            siblings->erase(it);
        }
    }
    parent_ = nullptr;
    ParentChanged();
    return self;
}

// Cached world values and the active flag both depend on the parent. Components are not told here;
// the caller does that through PropagateActive once the move is complete.
void Transform::ParentChanged() {
    Invalidate();
    gameObject_.RefreshActiveInHierarchy();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Starts at newParent itself, so making an object its own parent is refused too. A cycle would
    // make every walk to the root endless.
    for (const Transform* t = newParent; t; t = t->parent_)
        if (t == this) {
            Log::Error("SetParent: '" + gameObject_.Path() + "' cannot become a child of its own descendant");
            return;
        }
    // Read before Detach, which clears the parent and with it the old world values and active
    // state.
    const bool wasActive = gameObject_.activeInHierarchy();
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();
    std::unique_ptr<GameObject> self = Detach();
    if (!self) {
        Log::Error("SetParent: '" + gameObject_.name() + "' is owned by nothing");
        return;
    }
    World* world = gameObject_.world();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
        ParentChanged();
    } else if (world) {
        // No ParentChanged here: Detach has already run it with no parent, which is the final
        // state of a root.
        world->roots_.push_back(std::move(self));
    } else {
        Log::Error("SetParent(null) on a template object is not supported");
        return;
    }
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one();
        // A parent axis with scale 0 cannot be divided out, so the world value is used as it is.
        // Otherwise a world scale of 2 under a parent scale of 4 gives a local 0.5.
        auto safe = [](float v, float s) { return s == 0 ? v : v / s; };
        SetLocalScale({safe(worldScale.x, parentScale.x), safe(worldScale.y, parentScale.y),
                       safe(worldScale.z, parentScale.z)});
    }
    // Compares the state before the move with the final one, so a move between two active parents
    // sends no callbacks, whatever the flag was in between.
    gameObject_.PropagateActive(wasActive);
}

// --- Component ---

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

// A missing or non-boolean value leaves enabled as it was.
void Component::Load(const nlohmann::json& values) {
    if (auto it = values.find("enabled"); it != values.end() && it->is_boolean()) enabled = it->get<bool>();
}

// A refused start returns a default handle. The object must be in a world and active; the
// component's own enabled flag is not looked at.
SequenceHandle Component::StartSequence(Sequence sequence) {
    World* world = gameObject_ ? gameObject_->world() : nullptr;
    if (!world) {
        Log::Error(std::string("StartSequence on a ") + TypeName() + " outside the scene");
        return {};
    }
    if (!gameObject_->activeInHierarchy()) {
        // As in the engine vocabulary: an inactive object cannot start sequences.
        Log::Warning(std::string("StartSequence on inactive '") + gameObject_->Path() + "' ignored");
        return {};
    }
    // Passing this as the owner is what lets StopAllSequences, deactivation and removal find the
    // sequence again.
    return world->sequences().Start(std::move(sequence), this);
}

void Component::StopSequence(SequenceHandle handle) {
    if (gameObject_ && gameObject_->world()) gameObject_->world()->sequences().Stop(handle);
}

void Component::StopAllSequences() {
    if (gameObject_ && gameObject_->world()) gameObject_->world()->sequences().StopOwnedBy(this);
}

// --- GameObject ---

GameObject::GameObject(std::string name) : id_(nextObjectId++), name_(std::move(name)) {}

// Clearing by hand makes children and components die while this object's other members still
// exist, and before it leaves the world's register.
GameObject::~GameObject() {
    // Children first, then our components; the world has already been told (NotifyDestroyTree).
    transform_.children_.clear();
    components_.clear();
    if (world_) world_->Unregister(*this);
}

// Flags change in the whole subtree before the first callback, so OnEnable and OnDisable see the
// final state. Under an inactive parent only active_ changes and nothing is called.
void GameObject::SetActive(bool active) {
    if (active == active_) return;
    const bool wasActive = activeInHierarchy();
    active_ = active;
    RefreshActiveInHierarchy();
    PropagateActive(wasActive);
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    // Reads the parent's stored result, so the parent must be up to date first; the recursion
    // therefore runs from the top down.
    const bool now = active_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below can change either
    activeInHierarchy_ = now;
    for (auto& child : transform_.children_) child->RefreshActiveInHierarchy();
}

void GameObject::PropagateActive(bool wasActive) {
    const bool nowActive = activeInHierarchy();
    if (!world_ || wasActive == nowActive) return;
    // Enable or disable every component below that follows this object's state.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        // A child switched off by itself was inactive before and still is, so its whole branch is
        // skipped.
        if (object != this && !object->active_) continue;
        for (auto& component : object->components_) {
            if (component->destroyed_ || !component->enabled) continue;
            if (nowActive) {
                component->OnEnable();
            } else {
                world_->sequences().StopOwnedBy(component.get());
                component->OnDisable();
            }
        }
        for (auto& child : object->transform_.children_) stack.push_back(child.get());
    }
}

// Outside a world the component is only stored. Inside one it is registered, then Awake runs, then
// OnEnable; activity is tested after Awake, so a component that disables itself there is judged by
// its new state.
Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    if (auto* rect = dynamic_cast<RectTransform*>(raw)) rect_ = rect;
    components_.push_back(std::move(component));
    if (world_) {
        world_->RegisterComponent(*raw);
        raw->awoken_ = true;
        raw->Awake();
        if (raw->isActiveAndEnabled()) raw->OnEnable();
    }
    return raw;
}

// Callbacks run while the component is still attached, OnDisable before OnDestroy. The destroyed_
// flag prevents a second round for one that has already had them. A component not found here is
// left alone.
void GameObject::RemoveComponent(Component* component) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() != component) continue;
        if (world_ && !component->destroyed_) {
            world_->sequences().StopOwnedBy(component);
            if (component->isActiveAndEnabled()) component->OnDisable();
            component->OnDestroy();
            component->destroyed_ = true;
        }
        if (world_) world_->ForgetComponent(*component);
        // Cleared before the erase frees the component, or rect_ would dangle.
        if (rect_ == component) rect_ = nullptr;
        components_.erase(it);
        return;
    }
}

// Registers the tree, parents before children, without calling Awake or OnEnable.
void GameObject::EnterWorld(World* world) {
    world_ = world;
    world->Register(*this);
    for (auto& component : components_) world->RegisterComponent(*component);
    for (auto& child : transform_.children_) child->EnterWorld(world);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
    return path;
}

// --- instantiation and destruction ---

GameObject* Transform::AdoptChild(std::unique_ptr<GameObject> child) {
    GameObject* raw = child.get();
    child->transform_.parent_ = this;
    children_.push_back(std::move(child));
    raw->transform_.ParentChanged();
    // Wakes only a tree that comes from outside the world; one adopted under a template stays
    // asleep.
    if (World* world = gameObject_.world(); world && !raw->world()) world->WakeTree(*raw);
    return raw;
}

// The copy has no world while it is built, so none of its components wake halfway. Rotation is
// copied as a quaternion, so angles of 370 in the original read as 10 in the copy.
std::unique_ptr<GameObject> CopyTree(const GameObject& original) {
    auto copy = std::make_unique<GameObject>(original.name());
    copy->SetTag(original.tag());
    copy->SetLayer(original.layer());
    copy->SetActive(original.activeSelf());
    const Transform& from = original.transform();
    Transform& to = copy->transform();
    to.SetLocalPosition(from.localPosition());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());
    for (auto& component : original.components()) copy->AddComponent(component->Clone());
    for (auto& child : from.children()) to.AdoptChild(CopyTree(*child));
    return copy;
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    // A parent outside any world counts as no world; the current one is not used in its place.
    World* world = parent ? parent->gameObject().world() : World::Current();
    if (!world) {
        Log::Error("Instantiate('" + original.name() + "') with no world");
        return nullptr;
    }
    auto copy = CopyTree(original);
    copy->SetName(original.name() + "(Clone)");
    if (worldPositionStays) {
        // The template's values are world values: keep them under the new parent.
        GameObject* raw = world->Adopt(std::move(copy), nullptr);
        // As a root its local values are world values, which SetParent then preserves. With a null
        // parent this does nothing.
        raw->transform().SetParent(parent, true);
        return raw;
    }
    return world->Adopt(std::move(copy), parent);
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Transform* parent) {
    GameObject* copy = Instantiate(original, parent, false);
    // Set after parenting, so the world position is converted through the parent.
    if (copy) copy->transform().SetPosition(position);
    return copy;
}

void Destroy(GameObject* object) { Destroy(object, 0); }

// Null, or an object outside a world such as a template, is ignored.
void Destroy(GameObject* object, float delaySeconds) {
    if (object && object->world()) object->world()->DestroyDeferred(object, delaySeconds);
}

void DestroyImmediate(GameObject* object) {
    if (object && object->world()) object->world()->DestroyNow(object);
}

}  // namespace engine
