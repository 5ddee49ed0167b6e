// Touch routing: which UI object is under the pointer, and which handler gets each part of a touch.
#include <algorithm>

#include "platform/context.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {
namespace {

// A handler is kept by its object's id and checked before every use: callbacks may destroy anything.
struct HandlerRef {
    std::uint64_t objectId = 0;
    // A stored pointer may dangle, so Resolve compares it with the components the object still has
    // before anyone uses it.
    Component* component = nullptr;
};

// Follows one touch at a time, from Press to ClearPress, while world and focused outlive the
// touch. The ids in the handler refs are looked up in this world, so code that switches world also
// calls ClearPress.
struct RoutingState {
    World* world = nullptr;
    bool pressing = false;
    // Decided when the touch lands and not changed by moves. It stays true through the frame of
    // the release; Process drops it on the next frame without a touch.
    bool overUi = false;
    bool dragging = false;
    // Lost when a drag handler other than the pressed one takes over. A control that handles both
    // keeps its click even after a drag.
    bool eligibleForClick = false;
    HandlerRef press;
    HandlerRef drag;
    Vector2 pressPosition;
    Vector2 lastPosition;
    HandlerRef focused;
};

// Fetched from the current Context on each call, while the text input handler below is one static
// shared by all of them.
RoutingState& S() { return Context::Current().Get<RoutingState>(); }

// The host's: it turns the window's text input on and off, whichever world asks.
std::function<void(bool)>& TextInputHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

// The id is tested first, then the pointer is only compared, so a component removed from a living
// object gives null without being touched. Disabled components still come back; HandlerOf filters
// those out.
Component* Resolve(const HandlerRef& ref, World* world) {
    if (!world || !ref.component || !world->IsAlive(ref.objectId)) return nullptr;
    const GameObject* object = world->FindById(ref.objectId);
    for (auto& component : object->components())
        if (component.get() == ref.component) return ref.component;
    return nullptr;
}

// Call this again before each callback instead of keeping the result: the callback before it may
// have disabled or destroyed the component.
PointerHandler* HandlerOf(const HandlerRef& ref) {
    Component* component = Resolve(ref, S().world);
    if (!component || !component->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<PointerHandler*>(component);
}

// Climbs from the hit object through its parents and takes the nearest enabled handler of the
// wanted kind. The two kinds are searched separately: for a label on a button inside a list, the
// press can go to the button and the drag to the list. A null target gives an empty ref.
HandlerRef FindHandler(GameObject* target, bool press) {
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent()) {
        for (auto& component : t->gameObject().components()) {
            if (!component->isActiveAndEnabled()) continue;
            auto* handler = dynamic_cast<PointerHandler*>(component.get());
            if (handler && (press ? handler->HandlesPress() : handler->HandlesDrag()))
                return {t->gameObject().id(), component.get()};
        }
    }
    return {};
}

// Looks at this object alone, and a disabled group counts for nothing. Callers cover the
// ancestors: FindTopmost stops descending, Unreachable walks up the parents.
bool BlocksRaycasts(const GameObject& object) {
    for (auto& component : object.components()) {
        const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
        if (group && group->enabled && !group->blocksRaycasts) return false;
    }
    return true;
}

bool SwitchedOffCanvas(const GameObject& object) {
    const auto* canvas = object.GetComponent<Canvas>();
    return canvas && !canvas->enabled;
}

// Depth-first in drawing order, so the last graphic hit is the one drawn on top.
void FindTopmost(const GameObject& object, const CanvasPlacement& placement, Vector2 point, const GameObject*& found) {
    // Leaves out the whole subtree, not just this object.
    if (!BlocksRaycasts(object) || SwitchedOffCanvas(object)) return;
    const bool inside = placement.Contains(point);
    if (inside)
        for (auto& component : object.components()) {
            const auto* graphic = dynamic_cast<const CanvasGraphic*>(component.get());
            if (graphic && graphic->enabled && graphic->raycastTarget) found = &object;
        }
    // Children may stick out of a parent that does not clip, so a miss on the parent ends the
    // search only when it clips.
    if (ClipsChildren(object) && !inside) return;
    for (auto& child : object.transform().children())
        if (child->activeSelf()) FindTopmost(*child, ChildPlacement(placement, *child), point, found);
}

// Why a scripted click cannot reach the object; empty when it can.
// Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string chains here.
std::string Quoted(const GameObject& target, const char* what) {
    std::string text = "'";
    text += target.Path();
    text += "' ";
    text += what;
    return text;
}

// The checks build on each other, and an empty result also promises ClickPoint that a root canvas
// exists. Nothing here looks at what is drawn over the target, so a covered control still counts
// as reachable.
std::string Unreachable(GameObject* target) {
    if (!target) return "no object";
    World* world = target->world();
    if (!world || !world->IsAlive(target->id())) return "the object is not in the scene";
    if (!target->activeInHierarchy()) return Quoted(*target, "is hidden");
    const Canvas* canvas = RootCanvasOf(*target);
    if (!canvas || !canvas->isActiveAndEnabled()) return Quoted(*target, "is not on a shown canvas");
    for (const Transform* t = &target->transform(); t; t = t->parent())
        if (!BlocksRaycasts(t->gameObject()) || SwitchedOffCanvas(t->gameObject()))
            return Quoted(*target, "is under a group that takes no touches");
    const HandlerRef handler = FindHandler(target, true);
    auto* control = handler.component ? dynamic_cast<PointerHandler*>(handler.component) : nullptr;
    if (!control) return Quoted(*target, "has no control to click");
    if (!control->IsInteractable()) return Quoted(*target, "is not interactable");
    return {};
}

// Leaves focus, world and overUi alone, as they do not end with the touch.
void ClearPress() {
    RoutingState& s = S();
    s.pressing = false;
    s.dragging = false;
    s.eligibleForClick = false;
    s.press = {};
    s.drag = {};
}

// Holds the drag back until it has travelled far enough from the press. With a dragThreshold of 10
// and a press at (100, 100), a move to (104, 100) travels 4 and sends nothing; the next to (112,
// 100) travels 12 and sends OnBeginDrag and OnDrag, both with a delta of (8, 0), the last step
// only.
void Move(Vector2 position) {
    RoutingState& s = S();
    const PointerEvent event{position, s.pressPosition, position - s.lastPosition};
    // Updated after the event is built, since its delta needs the old value, and before the early
    // returns, so held-back steps do not pile up in a later delta.
    s.lastPosition = position;
    if (!s.dragging) {
        PointerHandler* dragger = HandlerOf(s.drag);
        if (!dragger) return;
        const float travel = (position - s.pressPosition).Magnitude();
        if (dragger->UsesDragThreshold() && travel < UiInput::dragThreshold) return;
        if (s.press.component && s.press.component != s.drag.component) {
            // The drag belongs to someone else (a list under a button): the press ends without a click.
            if (PointerHandler* presser = HandlerOf(s.press)) presser->OnPointerUp(event);
            s.press = {};
            s.eligibleForClick = false;
        }
        s.dragging = true;
        // Looked up afresh because OnPointerUp above may have destroyed the drag handler; the
        // OnDrag below does the same after OnBeginDrag.
        if (PointerHandler* begun = HandlerOf(s.drag)) begun->OnBeginDrag(event);
    }
    if (PointerHandler* dragger = HandlerOf(s.drag)) dragger->OnDrag(event);
}

void Press(World& world, Vector2 position) {
    RoutingState& s = S();
    GameObject* target = UiInput::RaycastTarget(world, position);
    s.overUi = target != nullptr;
    s.pressing = true;
    s.dragging = false;
    s.eligibleForClick = true;
    s.pressPosition = s.lastPosition = position;
    s.press = FindHandler(target, true);
    s.drag = FindHandler(target, false);
    // The old field loses focus before the new control hears of the press. Pressing the focused
    // field itself keeps its focus.
    if (InputField* field = UiInput::focused(); field && s.press.component != field) field->DeactivateInputField();
    const PointerEvent event{position, position, {}};
    if (PointerHandler* presser = HandlerOf(s.press)) presser->OnPointerDown(event);
    // Sent at once, before it is known whether the touch will become a drag.
    if (PointerHandler* dragger = HandlerOf(s.drag)) dragger->OnPotentialDrag(event);
}

void Release(World& world, Vector2 position) {
    RoutingState& s = S();
    if (!s.pressing) return;
    // The pointer may have moved in the very frame of the release. Passing that on first lets a
    // list still take over the drag and cancel the click.
    if (position != s.lastPosition) Move(position);
    const PointerEvent event{position, s.pressPosition, {}};
    if (PointerHandler* presser = HandlerOf(s.press)) {
        presser->OnPointerUp(event);
        if (s.eligibleForClick) {
            // Cast after OnPointerUp, so the click respects whatever that callback changed. The
            // pointer may have left the control and come back; only where it is released counts.
            const HandlerRef under = FindHandler(UiInput::RaycastTarget(world, position), true);
            if (under.component == s.press.component)
                if (PointerHandler* clicked = HandlerOf(s.press)) clicked->OnPointerClick(event);
        }
    }
    if (s.dragging)
        if (PointerHandler* dragger = HandlerOf(s.drag)) dragger->OnEndDrag(event);
    ClearPress();
}

}  // namespace

void UiInput::Process() {
    if (World* world = World::Current()) Process(*world);
}

// Runs in a fixed order: switch world, refresh canvases, route the pointer, then typing. Raycasts
// read canvas placements, so the refresh has to come before them.
void UiInput::Process(World& world) {
    RoutingState& s = S();
    if (s.world != &world) {
        ClearPress();
        s.focused = {};
        s.overUi = false;
        s.world = &world;
    }
    for (Canvas* canvas : Canvas::all())
        if (canvas->gameObject().world() == &world) canvas->Refresh();

    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    const bool held = Input::GetMouseButton(0);
    const Vector3 pointer = Input::mousePosition();
    const Vector2 position{pointer.x, pointer.y};
    if (!down && !up && !held && !s.pressing) s.overUi = false;
    if (down && up && held) {
        // Released and pressed again within one frame.
        Release(world, position);
        Press(world, position);
    } else {
        // A tap that starts and ends within one frame has down and up but not held; pressing first
        // gives the release something to end.
        if (down) Press(world, position);
        else if (held && s.pressing && position != s.lastPosition) Move(position);
        if (up) Release(world, position);
    }

    // Asked after routing, so a field focused by this frame's press already receives this frame's
    // typing.
    if (InputField* field = focused()) field->ProcessTyping();
}

bool UiInput::PointerOverUi() { return S().overUi; }

GameObject* UiInput::RaycastTarget(Vector2 screen) {
    World* world = World::Current();
    return world ? RaycastTarget(*world, screen) : nullptr;
}

// Walks the canvases from last drawn to first and stops at the first with a hit, so a graphic on
// an upper canvas wins over anything on a lower one.
GameObject* UiInput::RaycastTarget(World& world, Vector2 screen) {
    const auto canvases = Canvas::DrawOrder(world);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const Canvas* canvas = *it;
        const GameObject* found = nullptr;
        FindTopmost(canvas->gameObject(), canvas->RootPlacement(), canvas->ScreenToCanvas(screen), found);
        if (found) return const_cast<GameObject*>(found);
    }
    return nullptr;
}

// Takes the centre of the object's own rectangle to canvas space, then to the screen.
std::optional<Vector2> UiInput::ClickPoint(GameObject* target) {
    if (!Unreachable(target).empty()) return std::nullopt;
    const CanvasPlacement placement = PlacementOf(*target);
    return RootCanvasOf(*target)->CanvasToScreen(placement.ToCanvas(placement.local.center()));
}

// Sends down, up and click straight to the control, without a raycast, a drag handler or a change
// to a press under way in the same world. The world is switched first because HandlerOf looks ids
// up in the routing state's world.
bool UiInput::Click(GameObject* target) {
    if (const std::string why = Unreachable(target); !why.empty()) {
        Log::Warning("click refused: " + why);
        return false;
    }
    World* world = target->world();
    RoutingState& s = S();
    if (s.world != world) {
        ClearPress();
        s.focused = {};
        s.world = world;
    }
    const HandlerRef handler = FindHandler(target, true);
    const Vector2 centre = *ClickPoint(target);
    const PointerEvent event{centre, centre, {}};
    if (InputField* field = focused(); field && handler.component != field) field->DeactivateInputField();
    if (PointerHandler* control = HandlerOf(handler)) control->OnPointerDown(event);
    if (PointerHandler* control = HandlerOf(handler)) control->OnPointerUp(event);
    if (PointerHandler* control = HandlerOf(handler)) control->OnPointerClick(event);
    return true;
}

void UiInput::SetTextInputHandler(std::function<void(bool)> handler) { TextInputHandler() = std::move(handler); }

InputField* UiInput::focused() {
    RoutingState& s = S();
    // The world may have gone since the focus was taken; only the current one is looked into.
    if (!s.world || s.world != World::Current()) return nullptr;
    return dynamic_cast<InputField*>(Resolve(s.focused, s.world));
}

// The previous field is deactivated while it is still the recorded one, as FieldUnfocused ignores
// any other field.
void UiInput::FieldFocused(InputField* field) {
    RoutingState& s = S();
    if (InputField* other = focused(); other && other != field) other->DeactivateInputField();
    World* world = field->gameObject().world();
    if (s.world != world) {
        ClearPress();
        s.world = world;
    }
    s.focused = {field->gameObject().id(), field};
    if (TextInputHandler()) TextInputHandler()(true);
}

void UiInput::FieldUnfocused(InputField* field) {
    RoutingState& s = S();
    // A late call from a field that has already lost focus must not turn text input off for its
    // successor.
    if (s.focused.component != field) return;
    s.focused = {};
    if (TextInputHandler()) TextInputHandler()(false);
}

}  // namespace engine
