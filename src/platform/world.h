#pragma once
// The running scene: its root objects, the frame order, sequences, deferred destroys and the
// systems (tweens, bodies) that advance every frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/context.h"
#include "platform/object.h"
#include "platform/sequence_scheduler.h"

namespace engine {

// Advanced at step 6 of every frame.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void Advance() = 0;
    // True while the system has work that a "settle" should wait for.
    virtual bool Busy() const { return false; }
    // Called before an object leaves the world, so the system can drop what targets it.
    virtual void ObjectDestroyed(std::uint64_t /*id*/) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that Instantiate, Destroy, the systems and the engine's static calls use: the newest
    // one made, or the one a Scope names. Its context holds its engine state.
    static World* Current() { return current_; }
    Context& context() { return context_; }

    // Makes a world current for a block, then gives the previous one back (or, if that one has died
    // meanwhile, the newest still alive). A world's own frame, messages and end take one.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* saved_;
    };

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Takes a tree built outside (loader, Instantiate), places it under parent or at the root, and wakes it.
    GameObject* Adopt(std::unique_ptr<GameObject> object, Transform* parent);
    // Adds several roots at once; every component wakes after all of them are in place.
    void AdoptAll(std::vector<std::unique_ptr<GameObject>> objects);
    GameObject* Find(std::string_view path) const;
    GameObject* FindById(std::uint64_t id) const;
    bool IsAlive(std::uint64_t id) const { return alive_.count(id) != 0; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // One frame: BeginFrame is steps 2 to 6 (the host has read input and drained its queue), the host
    // renders, EndFrame is steps 8 and 9.
    void BeginFrame(double unscaledDelta);
    void EndFrame();
    void Step(double unscaledDelta) {
        BeginFrame(unscaledDelta);
        EndFrame();
    }

    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();
    // Runs at step 9 of every frame, after the destroys (the preference store commits here).
    void SetCommitHook(std::function<void()> hook) { commitHook_ = std::move(hook); }

    SequenceScheduler& sequences() { return sequences_; }
    void AddSystem(FrameSystem* system) { systems_.push_back(system); }
    void RemoveSystem(FrameSystem* system);
    // A system this world owns (tweens, effects, bodies): made on first use with T(World&), advanced
    // with the others, and dropped after the scene's objects when the world dies.
    template <class T> T& System();
    // The owned system of type T if one was made, else null; never makes one.
    template <class T> T* FindSystem() const;
    // True while a foreground sequence or a system's work runs.
    bool Busy() const;

    void DestroyDeferred(GameObject* object, float delaySeconds);
    void DestroyNow(GameObject* object);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void Register(GameObject& object);
    void Unregister(GameObject& object);
    void RegisterComponent(Component& component);
    // Drops a component from every frame list; the slots empty now and close at the end of the frame.
    void ForgetComponent(const Component& component);
    void WakeTree(GameObject& object);
    void NotifyDestroyTree(GameObject& object);
    void RunStarts();
    void RunUpdates();
    void RunDestroys();
    void CloseEmptySlots();
    template <class F> void ForEachComponent(F&& f);

    // A component in a frame list, kept in creation order so that it is found by its order.
    struct Slot {
        std::uint64_t order;
        Component* component;  // null once destroyed
    };
    static void Forget(std::vector<Slot>& slots, std::uint64_t order);
    static void Close(std::vector<Slot>& slots);

    static void MakeCurrent(World* world);
    // Every world alive, oldest first.
    static std::vector<World*>& Alive();

    static inline World* current_ = nullptr;
    // First, so that it outlives everything below; emptied at the end of the destructor while this
    // world is still current.
    Context context_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::unordered_map<std::uint64_t, GameObject*> alive_;
    std::vector<Slot> components_;     // every component, for the application messages
    std::vector<Slot> updatables_;     // those whose type has an Update
    std::vector<Slot> pendingStarts_;  // those with a Start or an Update whose Start has not run yet
    bool emptySlots_ = false;
    std::uint64_t nextOrder_ = 1;
    SequenceScheduler sequences_;
    std::vector<FrameSystem*> systems_;
    std::vector<std::unique_ptr<FrameSystem>> ownedSystems_;
    struct PendingDestroy {
        std::uint64_t id;
        double at;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    std::function<void()> commitHook_;
    bool inUpdate_ = false;
};

template <class T> T& World::System() {
    if (T* found = FindSystem<T>()) return *found;
    auto owned = std::make_unique<T>(*this);
    T* raw = owned.get();
    ownedSystems_.push_back(std::move(owned));
    AddSystem(raw);
    return *raw;
}

template <class T> T* World::FindSystem() const {
    for (auto& owned : ownedSystems_)
        if (auto* system = dynamic_cast<T*>(owned.get())) return system;
    return nullptr;
}

}  // namespace engine
