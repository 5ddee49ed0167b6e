#pragma once
// The base of framework-aware scene components. Each instance owns a private mediator, an NMediator
// named "1", "2", ... in order of creation across the process, so a component hears notifications by
// overriding ListNotificationInterests and HandleNotification. The list is read when the mediator is
// made, in the creation handler (Awake), so it must not depend on anything set up later.
//
// ComponentEx is one plain class, not a template, so the mediator counter is one for every component,
// an NMediator can call back into any of them and SceneObjectPool can hold any of them. A concrete
// component takes its type name and template copy from BehaviourEx<Derived>, the way engine components
// take them from engine::Behaviour<Derived>:
//
//   class Builder : public nuvel::BehaviourEx<Builder> {
//   public:
//       static constexpr const char* kTypeName = "Builder";
//       void Awake() override { ComponentEx::Awake(); ... }       // the base handler first
//       void OnDestroy() override { ...; ComponentEx::OnDestroy(); }
//       std::vector<std::string> ListNotificationInterests() override { return {"Award"}; }
//       void HandleNotification(const nuvel::bus::INotification& notification) override;
//   };
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/bus/facade.h"
#include "framework/bus/interfaces.h"
#include "framework/bus/mediator.h"
#include "framework/scene/poolable.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace nuvel {

class ComponentEx : public engine::Component, public bus::INotificationHandler, public IPoolableEx {
public:
    // The component's own mediator: registers itself when made and forwards to its component.
    class NMediator : public bus::Mediator {
    public:
        NMediator(std::string mediatorName, ComponentEx* viewComponent);
        // Leaves the bus.
        void OnDestroy();
        std::vector<std::string> ListNotificationInterests() override;
        void HandleNotification(const bus::INotification& notification) override;

    private:
        // Throws std::logic_error when the view component was replaced by something else.
        ComponentEx& Owner() const;
        ComponentEx* owner_;
    };

    // Mediators ever made by any ComponentEx; never goes down, so names are never reused.
    static inline std::int32_t g_MediatorCount = 0;
    // g_MediatorCount just after this component's first mediator was made; kept across pool reuse.
    std::int32_t m_ID = 0;

    ComponentEx() = default;
    // A template copy: values only, no mediator and no number.
    ComponentEx(const ComponentEx& other);
    ComponentEx& operator=(const ComponentEx&) = delete;
    ~ComponentEx() override;

    AllocateState allocateState() const override { return allocateState_; }
    void SetAllocateState(AllocateState state) override { allocateState_ = state; }
    // A hook with no caller in the framework.
    virtual void Init() {}
    // Creation handler: CreateMediator, then m_ID. A subclass calls it first.
    void Awake() override;
    // Destruction handler: the mediator leaves the bus. A subclass calls it when it is done.
    void OnDestroy() override;
    std::vector<std::string> ListNotificationInterests() override { return {}; }
    void HandleNotification(const bus::INotification& /*notification*/) override {}
    // A reused component gets a fresh mediator (a new name; m_ID stays).
    void OnPoolableAllocated(bool isReuse) override;
    // Stops the component's sequences and takes its mediator off the bus while it is idle.
    void OnPoolableReleased() override;

    bus::Facade& facade() const { return bus::Facade::getInstance(); }
    // The mediator's name, empty when the component has none.
    std::string mediatorName() const;
    NMediator* mediator() const { return _mediator_.get(); }

    // Replaces the component's mediator with a new one, numbered by the next g_MediatorCount.
    void CreateMediator();
    void DestoryMediator();

    // Calls callback(1) ... callback(count): after delay seconds (game time) when delay is not 0, then
    // one call per duration seconds (the sequence ends duration after the last call), or one per frame
    // when duration is 0. The sequence belongs to this component.
    engine::SequenceHandle StartScheduler(int count, std::function<void(int)> callback, float duration = 0,
                                          float delay = 0);

protected:
    std::unique_ptr<NMediator> _mediator_;

private:
    engine::Sequence Scheduler(int count, std::function<void(int)> callback, float duration, float delay);
    AllocateState allocateState_ = AllocateState::InUse;
};

// Type name and template copy for a concrete ComponentEx (see the top of this file).
template <class Derived> class BehaviourEx : public ComponentEx {
public:
    const char* TypeName() const override { return Derived::kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace nuvel
