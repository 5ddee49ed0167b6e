#pragma once
// A pool of scene objects that each carry a U component. Main thread only. The pool does not hide, move
// or re-parent the objects it keeps; the caller does that. An idle object destroyed by someone else
// (for example with its parent) is noticed and skipped.
#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/scene/poolable.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"

namespace nuvel {

template <class U>
    requires std::derived_from<U, engine::Component> && std::derived_from<U, IPoolableEx>
class SceneObjectPool {
public:
    // Makes a new scene object (in the world) that carries a U.
    using Factory = std::function<engine::GameObject*()>;
    static constexpr int kDefaultCapacity = 16;

    explicit SceneObjectPool(Factory factory, int capacity = kDefaultCapacity)
        : factory_(std::move(factory)), capacity_(capacity) {}
    SceneObjectPool(const SceneObjectPool&) = delete;
    SceneObjectPool& operator=(const SceneObjectPool&) = delete;

    // An idle object's U (told OnPoolableAllocated(true)) or a new object's (told false); null, with a
    // log line, when the factory's object carries no U.
    U* Allocate() {
        engine::GameObject* object = Pop();
        const bool isReuse = object != nullptr;
        if (!object) object = factory_();
        U* component = object ? object->GetComponent<U>() : nullptr;
        if (!component) {
            engine::Log::Error("SceneObjectPool: the pooled object carries no component of the pooled type");
            return nullptr;
        }
        component->SetAllocateState(AllocateState::InUse);
        component->OnPoolableAllocated(isReuse);
        return component;
    }

    // Told OnPoolableReleased, then its object is kept while the pool has room (and it is still InUse),
    // else destroyed at once. A kept component is marked Recycled until it is allocated again.
    void Release(U* target) {
        if (!target) return;
        target->OnPoolableReleased();
        engine::GameObject& object = target->gameObject();
        if (target->allocateState() == AllocateState::InUse && Count() < Capacity()) {
            target->SetAllocateState(AllocateState::Recycled);
            items_.push_back({&object, object.id()});
            return;
        }
        engine::DestroyImmediate(&object);
    }

    // Forgets the idle objects without destroying them.
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity) { capacity_ = capacity; }

private:
    struct Idle {
        engine::GameObject* object;
        std::uint64_t id;
    };

    engine::GameObject* Pop() {
        while (!items_.empty()) {
            const Idle idle = items_.back();
            items_.pop_back();
            const engine::World* world = engine::World::Current();
            if (world && world->IsAlive(idle.id)) return idle.object;
        }
        return nullptr;
    }

    Factory factory_;
    int capacity_;
    std::vector<Idle> items_;
};

}  // namespace nuvel
