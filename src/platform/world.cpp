/*
 * Drives a scene through its frames and its end. BeginFrame advances time, then runs pending
 * Starts, Updates, timed sequences and systems; EndFrame resumes end-of-frame sequences, carries
 * out due destroys, closes empty slots and calls the commit hook. Components sit in up to three
 * lists sorted by creation order, and a destroy empties their slots rather than erasing them, so
 * loops in progress keep valid indexes. Frames, application messages and the destructor open a
 * Scope, so static calls made meanwhile reach this world.
 */
#include "platform/world.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"

namespace engine {

std::vector<World*>& World::Alive() {
    static std::vector<World*> alive;
    return alive;
}

void World::MakeCurrent(World* world) {
    current_ = world;
    Context::current_ = world ? &world->context_ : nullptr;
}

World::Scope::Scope(World& world) : saved_(current_) { MakeCurrent(&world); }

World::Scope::~Scope() {
    const auto& alive = Alive();
    // The saved pointer may belong to a world that has died, so it is only compared with the
    // living ones before it is used.
    if (saved_ && std::find(alive.begin(), alive.end(), saved_) != alive.end()) MakeCurrent(saved_);
    else MakeCurrent(alive.empty() ? nullptr : alive.back());
}

World::World() {
    Alive().push_back(this);
    MakeCurrent(this);
}

World::~World() {
    {
        Scope scope(*this);
        // Components see OnDestroy while the whole scene still exists, as when a scene unloads.
        for (auto& root : roots_) NotifyDestroyTree(*root);
        roots_.clear();
        // Owned systems go after the objects, whose components may still unregister from them while dying.
        systems_.clear();
        // The raw pointers in systems_ were dropped first, so none is left pointing at a system
        // freed here.
        ownedSystems_.clear();
        context_.Clear();
        auto& alive = Alive();
        // This has to happen before the Scope closes: if the saved world is this one, it is no
        // longer found, and the newest remaining world becomes current instead of a dying one.
        alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    }
}

void World::Register(GameObject& object) { alive_[object.id()] = &object; }

void World::Unregister(GameObject& object) { alive_.erase(object.id()); }

void World::RegisterComponent(Component& component) {
    // Orders only grow, and slots are appended, so each list stays sorted by order; the binary
    // search in Forget depends on it.
    component.order_ = nextOrder_++;
    const Slot slot{component.order_, &component};
    components_.push_back(slot);
    const bool updates = component.HasUpdate();
    if (updates) updatables_.push_back(slot);
    // Only an Update waits on a Start, so a component with neither has nothing to start.
    if (!component.started_ && (updates || component.HasStart())) pendingStarts_.push_back(slot);
}

// Empties the slot with this order, if the list has one. With orders 3, 5 and 9, a search for 7
// stops at 9, sees a different order and changes nothing, which is the normal case for a component
// that has no Update.
void World::Forget(std::vector<Slot>& slots, std::uint64_t order) {
    auto it = std::lower_bound(slots.begin(), slots.end(), order, [](const Slot& s, std::uint64_t o) { return s.order < o; });
    if (it != slots.end() && it->order == order) it->component = nullptr;
}

void World::ForgetComponent(const Component& component) {
    Forget(components_, component.order_);
    Forget(updatables_, component.order_);
    Forget(pendingStarts_, component.order_);
    emptySlots_ = true;
}

void World::Close(std::vector<Slot>& slots) {
    // remove_if keeps the remaining slots in their order, so Forget can still search the list
    // afterwards.
    slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return s.component == nullptr; }),
                slots.end());
}

void World::CloseEmptySlots() {
    if (!emptySlots_) return;
    Close(components_);
    Close(updatables_);
    Close(pendingStarts_);
    emptySlots_ = false;
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

void World::WakeTree(GameObject& object) {
    if (object.world() != this) object.EnterWorld(this);
    // Awake every component of the tree (active or not), then enable the active ones.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        order.push_back(at);
        auto& children = at->transform().children();
        // Children are pushed in reverse so that the first one is popped first. For A with
        // children B and C, and D under B, the order is A, B, D, C.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    for (GameObject* at : order)
        for (std::size_t i = 0; i < at->components().size(); ++i) {
            // Indexed, with the size read each turn, because an Awake may add components to its
            // own object.
            Component* component = at->components()[i].get();
            if (component->awoken_) continue;
            // Set before the call, so a nested wake of the same object does not run Awake twice.
            component->awoken_ = true;
            component->Awake();
        }
    for (GameObject* at : order) {
        if (!at->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < at->components().size(); ++i) {
            Component* component = at->components()[i].get();
            if (component->enabled && !component->destroyed_) component->OnEnable();
        }
    }
}

GameObject* World::Adopt(std::unique_ptr<GameObject> object, Transform* parent) {
    GameObject* raw = object.get();
    if (parent) {
        raw->transform().parent_ = parent;
        parent->children_.push_back(std::move(object));
        raw->transform().ParentChanged();
    } else {
        roots_.push_back(std::move(object));
    }
    // Woken only once it is in place, so its Awake and OnEnable already see the parent.
    WakeTree(*raw);
    return raw;
}

void World::AdoptAll(std::vector<std::unique_ptr<GameObject>> objects) {
    std::vector<GameObject*> added;
    for (auto& object : objects) {
        added.push_back(object.get());
        object->EnterWorld(this);
        roots_.push_back(std::move(object));
    }
    // Walks its own list rather than roots_, which grows when an Awake creates another root
    // object.
    for (GameObject* object : added) WakeTree(*object);
}

// Splits at the first slash: "Canvas/Trophy/Continue" looks for a root named "Canvas" and asks its
// transform for "Trophy/Continue". If that root lacks the rest, later roots of the same name are
// tried too.
GameObject* World::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (auto& root : roots_) {
        if (root->name() != rootName) continue;
        if (slash == std::string_view::npos) return root.get();
        if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::FindById(std::uint64_t id) const {
    auto it = alive_.find(id);
    return it == alive_.end() ? nullptr : it->second;
}

void World::RemoveSystem(FrameSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

bool World::Busy() const {
    if (sequences_.HasForeground()) return true;
    return std::any_of(systems_.begin(), systems_.end(), [](const FrameSystem* s) { return s->Busy(); });
}

template <class F> void World::ForEachComponent(F&& f) {
    // Components added while we walk are visited too: the vector may grow, so index it.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* component = components_[i].component) f(*component);
}

void World::RunStarts() {
    // As with ForEachComponent, a component made by a Start starts in the same pass when it is active.
    bool startedAny = false;
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* component = pendingStarts_[i].component;
        // A component that is inactive now keeps its slot and is tried again next frame; until
        // then RunUpdates skips it, since it has not started.
        if (!component || component->started_ || component->destroyed_ || !component->isActiveAndEnabled()) continue;
        component->started_ = true;
        startedAny = true;
        component->Start();
    }
    if (!startedAny) return;
    // Forget, not erase: a Start may have destroyed components, whose slots close at the end of the frame.
    for (Slot& slot : pendingStarts_)
        if (slot.component && slot.component->started_) slot.component = nullptr;
    emptySlots_ = true;
}

void World::RunUpdates() {
    const std::size_t count = updatables_.size();  // components made during Update wait for next frame
    // The count stays a valid bound because a destroy during an Update only empties slots and does
    // not shorten the list.
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = updatables_[i].component;
        if (component && component->started_ && !component->destroyed_ && component->isActiveAndEnabled())
            component->Update();
    }
}

void World::BeginFrame(double unscaledDelta) {
    Scope scope(*this);
    Time::Advance(unscaledDelta);
    RunStarts();
    inUpdate_ = true;
    RunUpdates();
    inUpdate_ = false;
    sequences_.ResumeTimed();
    // The size is read each turn, so a system added during another's Advance is advanced in the
    // same frame.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Advance();
}

void World::EndFrame() {
    Scope scope(*this);
    // Comes before the destroys, so an object that such a sequence destroys with no delay goes in
    // this same frame.
    sequences_.ResumeEndOfFrame();
    RunDestroys();
    CloseEmptySlots();
    if (commitHook_) commitHook_();
}

void World::DestroyDeferred(GameObject* object, float delaySeconds) {
    // Keeps the id, not the pointer, since the object may be gone by the time the delay is over.
    pendingDestroys_.push_back({object->id(), Time::timeExact() + delaySeconds});
}

void World::RunDestroys() {
    // The small slack absorbs rounding in the clock: a destroy due at 2.0 runs when the time reads
    // 1.9999995, as now is then 2.0000005.
    const double now = Time::timeExact() + 1e-6;
    std::vector<std::uint64_t> due;
    auto it = std::remove_if(pendingDestroys_.begin(), pendingDestroys_.end(), [&](const PendingDestroy& p) {
        if (p.at > now) return false;
        due.push_back(p.id);
        return true;
    });
    // Due entries leave the list before any destroy runs, because an OnDestroy may queue more;
    // those wait for the next RunDestroys.
    pendingDestroys_.erase(it, pendingDestroys_.end());
    for (auto id : due)
        if (GameObject* object = FindById(id)) DestroyNow(object);
}

// Tells the tree bottom-up, children before their parent, while all of its objects still exist.
// Each component has its sequences stopped first, then gets OnDisable if it was active and
// enabled, then OnDestroy; one already marked destroyed is skipped.
void World::NotifyDestroyTree(GameObject& object) {
    for (auto& child : object.transform().children()) NotifyDestroyTree(*child);
    for (auto& system : systems_) system->ObjectDestroyed(object.id());
    const bool active = object.activeInHierarchy();
    for (auto& component : object.components()) {
        if (component->destroyed_) continue;
        sequences_.StopOwnedBy(component.get());
        if (active && component->enabled) component->OnDisable();
        component->OnDestroy();
        component->destroyed_ = true;
    }
}

void World::DestroyNow(GameObject* object) {
    if (!object || object->world() != this || !IsAlive(object->id())) return;
    NotifyDestroyTree(*object);
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        // Slots are emptied while the components still exist, as ForgetComponent reads their
        // order; after the reset below, the frame lists hold no pointer into the freed tree.
        for (auto& component : at->components()) ForgetComponent(*component);
        for (auto& child : at->transform().children()) stack.push_back(child.get());
    }
    std::unique_ptr<GameObject> owned = object->transform().Detach();
    owned.reset();
}

void World::SendApplicationPause(bool paused) {
    Scope scope(*this);
    ForEachComponent([&](Component& c) {
        if (!c.destroyed_ && c.isActiveAndEnabled()) c.OnApplicationPause(paused);
    });
    // Commits at once instead of waiting for the next EndFrame.
    if (commitHook_) commitHook_();
}

void World::SendApplicationFocus(bool focused) {
    Scope scope(*this);
    ForEachComponent([&](Component& c) {
        if (!c.destroyed_ && c.isActiveAndEnabled()) c.OnApplicationFocus(focused);
    });
}

void World::SendApplicationQuit() {
    Scope scope(*this);
    ForEachComponent([&](Component& c) {
        // Unlike pause and focus, quit also reaches inactive and disabled components.
        if (!c.destroyed_) c.OnApplicationQuit();
    });
    if (commitHook_) commitHook_();
}

}  // namespace engine
