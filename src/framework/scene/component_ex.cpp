/*
 * Ties a scene component to the message bus through a mediator that lives from creation to
 * destruction, or from a pool allocation to the next release. The bus calls the mediator, which
 * checks its link and passes the call to the component. StartScheduler runs repeated callbacks as
 * a sequence on the same component, so a pool release stops them too.
 */
#include "framework/scene/component_ex.h"

#include <stdexcept>

namespace nuvel {

// --- NMediator ---

ComponentEx::NMediator::NMediator(std::string mediatorName, ComponentEx* viewComponent)
    : Mediator(std::move(mediatorName), viewComponent), owner_(viewComponent) {
    // owner_ is already set, so the bus can ask for the interest list during this call. The
    // component's _mediator_ is still null then, and mediatorName() is empty.
    bus::Facade::getInstance().RegisterMediator(this);
}

void ComponentEx::NMediator::OnDestroy() { bus::Facade::getInstance().RemoveMediator(MediatorName()); }

std::vector<std::string> ComponentEx::NMediator::ListNotificationInterests() {
    return Owner().ListNotificationInterests();
}

void ComponentEx::NMediator::HandleNotification(const bus::INotification& notification) {
    Owner().HandleNotification(notification);
}

ComponentEx& ComponentEx::NMediator::Owner() const {
    if (!owner_ || ViewComponent() != static_cast<void*>(owner_))
        throw std::logic_error("mediator '" + MediatorName() + "' has a view component that is not its ComponentEx");
    return *owner_;
}

// --- ComponentEx ---

ComponentEx::ComponentEx(const ComponentEx& other) : Component(other) {}

ComponentEx::~ComponentEx() {
    // Normally gone with OnDestroy; a component that never saw it (removed outside a world) must not
    // leave the bus pointing at it. The mediator's own destructor takes it and its observers off.
    _mediator_.reset();
}

void ComponentEx::Awake() {
    CreateMediator();
    m_ID = g_MediatorCount;
}

void ComponentEx::OnDestroy() { DestoryMediator(); }

void ComponentEx::OnPoolableAllocated(bool isReuse) {
    // A new object gets its mediator in Awake; making one here as well would only replace it.
    if (isReuse) CreateMediator();
}

void ComponentEx::OnPoolableReleased() {
    StopAllSequences();
    DestoryMediator();
}

std::string ComponentEx::mediatorName() const { return _mediator_ ? _mediator_->MediatorName() : std::string(); }

void ComponentEx::CreateMediator() {
    DestoryMediator();
    ++g_MediatorCount;
    _mediator_ = std::make_unique<NMediator>(std::to_string(g_MediatorCount), this);
}

void ComponentEx::DestoryMediator() {
    // Emptied first, so a nested call finds no mediator to remove twice.
    std::unique_ptr<NMediator> leaving = std::move(_mediator_);
    if (leaving) leaving->OnDestroy();
}

engine::SequenceHandle ComponentEx::StartScheduler(int count, std::function<void(int)> callback, float duration,
                                                   float delay) {
    return StartSequence(Scheduler(count, std::move(callback), duration, delay));
}

engine::Sequence ComponentEx::Scheduler(int count, std::function<void(int)> callback, float duration, float delay) {
    if (delay != 0) co_await engine::Wait(delay);
    // With count 3, duration 0.5 and delay 1, the calls come at about 1, 1.5 and 2 seconds and the
    // sequence ends at 2.5.
    for (int i = 1; i <= count; ++i) {
        if (callback) callback(i);
        if (duration != 0) {
            co_await engine::Wait(duration);
        } else {
            co_await engine::NextFrame{};
        }
    }
}

}  // namespace nuvel
