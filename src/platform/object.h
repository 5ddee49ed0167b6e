#pragma once
// Scene objects: a tree of named GameObjects, each with a Transform and typed components.
// A parent owns its children; the World owns the roots of the scene, Resources the roots of templates.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"
#include "platform/sequence.h"

namespace engine {

class GameObject;
class World;
class RectTransform;

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return gameObject_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Invalidate();
    }
    Vector3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 degrees);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Invalidate();
    }

    // World space, through the parent chain. position(), rotation() and lossyScale() are kept from one
    // change of this transform or an ancestor to the next.
    Vector3 position() const { return positionCached_ ? worldPosition_ : WalkPosition(); }
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 lossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale when worldPositionStays, as the engine does.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // null, with a log line, when out of range
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A path of child names separated by '/', relative to this transform.
    Transform* Find(std::string_view path) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Appends a free object (no parent, not in a world) as the last child, keeping its local values;
    // used to build trees (templates, loaders) before they enter a world.
    GameObject* AdoptChild(std::unique_ptr<GameObject> child);

private:
    friend class GameObject;
    friend class World;
    std::unique_ptr<GameObject> Detach();
    // The list this object is kept in: its parent's children, or its world's roots (null for a free object).
    std::vector<std::unique_ptr<GameObject>>* Siblings() const;
    Transform* MissingChild(int index) const;
    Vector3 WalkPosition() const;
    // Under a new parent (or none): the world values and the hierarchy's active state follow it.
    void ParentChanged();
    // Forgets the world values of this transform and of every transform below it.
    void Invalidate();
    // Makes the world rotation and scale current, the parent's first.
    void Refresh() const;

    GameObject& gameObject_;
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    Vector3 localPosition_;
    Vector3 localEuler_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    // The world values, valid while worldCached_ (rotation, scale) and positionCached_ (position). A
    // transform is only cached when its parent is, so an uncached one has no cached descendant and
    // invalidation stops there. The position is the same walk up the chain that an uncached read does,
    // kept: a product of matrices would round differently, and a recorded session must replay to the
    // very same board.
    mutable bool worldCached_ = false;
    mutable bool positionCached_ = false;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_{1, 1, 1};
    mutable Vector3 worldPosition_;
};

class Component {
public:
    Component() = default;
    // A copy carries the values of a template, never its place in a scene or its running sequences.
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    bool isActiveAndEnabled() const;  // defined after GameObject

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Values from scene data; unknown members are ignored.
    virtual void Load(const nlohmann::json& values);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}
    // False when the concrete type keeps the empty Update or Start: the world then never visits it for
    // that message. A component with neither is never visited in a frame at all.
    virtual bool HasUpdate() const { return true; }
    virtual bool HasStart() const { return true; }

    // Timed sequences owned by this component: the first step runs inside the call.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren() const;

    bool enabled = true;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    std::uint64_t order_ = 0;  // creation order, for Update
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

// True when T, or a class between T and Component, declares its own Update or Start.
template <class T>
inline constexpr bool kDeclaresUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
inline constexpr bool kDeclaresStart = !std::is_same_v<decltype(&T::Start), void (Component::*)()>;

// Whether the component is a Derived itself. A type derived further from Derived may declare what
// Derived does not, so callers count it as having every message.
template <class Derived> bool MadeAs(const Component& component) { return typeid(component) == typeid(Derived); }

// Gives a component its type name and template copy from its own copy constructor.
template <class Derived>
class Behaviour : public Component {
public:
    const char* TypeName() const override { return Derived::kTypeName; }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool HasUpdate() const override { return !MadeAs<Derived>(*this) || kDeclaresUpdate<Derived>; }
    bool HasStart() const override { return !MadeAs<Derived>(*this) || kDeclaresStart<Derived>; }
};

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    RectTransform* rectTransform() const { return rect_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // The world the object lives in; null for templates.
    World* world() const { return world_; }

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void RemoveComponent(Component* component);

    // Path of names from the root, e.g. "Canvas/Score".
    std::string Path() const;

private:
    friend class World;
    friend class Transform;
    friend class RectTransform;
    Component* Attach(std::unique_ptr<Component> component);
    void EnterWorld(World* world);
    void PropagateActive(bool wasActive);
    // Recomputes activeInHierarchy here and below, after this object's flag or parent changed.
    void RefreshActiveInHierarchy();

    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool activeInHierarchy_ = true;  // active_ here and on every ancestor
    World* world_ = nullptr;
    RectTransform* rect_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

inline Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return MissingChild(index);
    return &children_[static_cast<std::size_t>(index)]->transform();
}

inline bool Component::isActiveAndEnabled() const {
    return enabled && gameObject_ && gameObject_->activeInHierarchy();
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren() const { return gameObject_->GetComponentInChildren<T>(); }

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && world_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform_.children())
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    if (!includeInactive && !activeSelf()) return found;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) found.push_back(t);
    for (auto& child : transform_.children()) {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

// Child index of object, or null (quietly) when the object or that child is missing: for layouts where a
// child is optional.
inline GameObject* ChildAt(const GameObject* object, int index) {
    if (!object || index < 0 || index >= object->transform().childCount()) return nullptr;
    return object->transform().children()[static_cast<std::size_t>(index)].get();
}

// A deep copy of a template (or of a live object) as a free tree, outside any world: every object keeps
// its name, tag, layer, active flag and local position, rotation and scale, every component is copied
// with its values (a RectTransform among them), and the children come in their order.
std::unique_ptr<GameObject> CopyTree(const GameObject& original);
// A CopyTree put under parent in parent's world (or the current world's roots); the copy's root is named
// name + "(Clone)", the objects below it keep their names.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject& original, Vector3 position, Transform* parent);
// At the end of the frame.
void Destroy(GameObject* object);
void Destroy(GameObject* object, float delaySeconds);
void DestroyImmediate(GameObject* object);

}  // namespace engine
