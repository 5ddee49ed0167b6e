// Buttons, sliders, input fields and scroll views.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <limits>

#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/ui_json.h"

namespace engine {
namespace {

// An empty path and a path that finds nothing both give null, so callers test the result before
// use. The lookup runs again on each call and nothing is cached here.
RectTransform* RectAt(const Component& owner, const std::string& path) {
    if (path.empty()) return nullptr;
    Transform* found = owner.transform().Find(path);
    return found ? found->gameObject().rectTransform() : nullptr;
}

// The multiplier also scales alpha, and the result is not clamped, so a multiplier above 1 can
// push channels past 1.
Color Scaled(Color c, float multiplier) { return {c.r * multiplier, c.g * multiplier, c.b * multiplier, c.a * multiplier}; }

// Axis 0 is x and any other value is y. This overload returns a reference, so layout code can
// assign through it and handle both directions with one code path.
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float RectMin(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float RectSize(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }

// Bounds of a placement's rect in the space of another placement (both on the same canvas).
Rect BoundsIn(const CanvasPlacement& space, const CanvasPlacement& object) {
    Rect bounds;
    bool first = true;
    for (const Vector2& corner : object.Corners()) {
        Vector2 p;
        if (!space.FromCanvas(corner, p)) return {};
        // The first corner seeds a zero-size rect. Starting from the default rect would pull the
        // point (0, 0) into the bounds.
        if (first) {
            bounds = {p.x, p.y, 0, 0};
            first = false;
            continue;
        }
        const float x0 = std::min(bounds.x, p.x), y0 = std::min(bounds.y, p.y);
        const float x1 = std::max(bounds.xMax(), p.x), y1 = std::max(bounds.yMax(), p.y);
        bounds = {x0, y0, x1 - x0, y1 - y0};
    }
    return bounds;
}

// The size of one UTF-8 sequence starting with this byte (1 for stray continuation bytes).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Steps from lead byte to lead byte without checking the bytes between. A sequence cut off at the
// end still counts as one, because the step past the end just stops the loop.
std::size_t CodePointCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

void RemoveLastCodePoint(std::string& text) {
    if (text.empty()) return;
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, then cuts there. For "aé",
    // bytes 61 C3 A9, it moves from index 2 to index 1 and leaves "a"; removing one byte would
    // leave broken UTF-8.
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.erase(at);
}

// A critically damped spring (the engine vocabulary's SmoothDamp): brings an over-pulled list back inside its bounds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * deltaTime;
    // A polynomial approximation of exp(-x), which keeps the decay between 0 and 1 even for a long
    // frame.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float originalTarget = target;
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step has passed or reached the target from the side it started on. The
    // position then snaps to the target and the velocity becomes zero, so the spring doesn't swing
    // back.
    if ((originalTarget - current > 0) == (output > originalTarget)) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

// How far an elastic list gives when pulled past its end: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

// --- Button ---

void Button::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "interactable", interactable);
    ReadField(values, "targetGraphic", targetGraphicPath);
    ReadEnumField(values, "transition", transition, {{"None", Transition::None}, {"ColorTint", Transition::ColorTint}});
    if (auto it = values.find("colors"); it != values.end() && it->is_object()) {
        ReadUiColorField(*it, "normal", colors.normal);
        ReadUiColorField(*it, "pressed", colors.pressed);
        ReadUiColorField(*it, "disabled", colors.disabled);
        ReadField(*it, "colorMultiplier", colors.colorMultiplier);
    }
}

// Without a path the graphic on the button's own object is used. A path that finds nothing gives
// null, with no fallback to the own graphic.
CanvasGraphic* Button::targetGraphic() const {
    if (targetGraphicPath.empty()) return GetComponent<CanvasGraphic>();
    Transform* found = transform().Find(targetGraphicPath);
    return found ? found->gameObject().GetComponent<CanvasGraphic>() : nullptr;
}

bool Button::IsInteractable() const { return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject()); }

// Drops a held press and sets the normal colour directly. ApplyTint would pick the disabled colour
// whenever IsInteractable is false.
void Button::OnDisable() {
    pressed_ = false;
    if (transition != Transition::ColorTint) return;
    if (CanvasGraphic* target = targetGraphic()) target->tintColor = Scaled(colors.normal, colors.colorMultiplier);
}

void Button::ApplyTint() {
    if (transition != Transition::ColorTint) return;
    CanvasGraphic* target = targetGraphic();
    if (!target) return;
    // Disabled wins over pressed, so a button that stops being interactable while held shows the
    // disabled colour.
    const Color state = !IsInteractable() ? colors.disabled : pressed_ ? colors.pressed : colors.normal;
    target->tintColor = Scaled(state, colors.colorMultiplier);
}

void Button::OnPointerDown(const PointerEvent&) {
    // A press on a non-interactable button is not remembered, yet the tint is still refreshed and
    // shows the disabled colour.
    pressed_ = IsInteractable();
    ApplyTint();
}

void Button::OnPointerUp(const PointerEvent&) {
    pressed_ = false;
    ApplyTint();
}

// Checks again at click time, since the button may have become non-interactable between press and
// click.
void Button::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) onClick.Invoke();
}

// --- Slider ---

void Slider::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "minValue", minValue);
    ReadField(values, "maxValue", maxValue);
    ReadField(values, "wholeNumbers", wholeNumbers);
    ReadField(values, "interactable", interactable);
    ReadEnumField(values, "direction", direction,
                  {{"LeftToRight", Direction::LeftToRight}, {"RightToLeft", Direction::RightToLeft},
                   {"BottomToTop", Direction::BottomToTop}, {"TopToBottom", Direction::TopToBottom}});
    ReadField(values, "fillRect", fillRectPath);
    ReadField(values, "handleRect", handleRectPath);
    // The value is read into a local and clamped last, because Clamp depends on minValue, maxValue
    // and wholeNumbers read above. Loading neither moves the visuals nor raises onValueChanged.
    float loaded = value_;
    ReadField(values, "value", loaded);
    value_ = Clamp(loaded);
}

// Accepts a range given in either order, as std::clamp needs its low bound first. NaN and
// infinities become the low bound, so value_ stays finite when the limits are.
float Slider::Clamp(float value) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    float clamped = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    if (wholeNumbers) clamped = std::round(clamped);
    return clamped;
}

void Slider::SetValue(float value) {
    const float clamped = Clamp(value);
    // Compares after clamping, so pushing further against a limit raises no event. It also ends
    // the recursion when a listener sets the same value again.
    if (clamped == value_) return;
    value_ = clamped;
    // The value and the visuals are updated before the event, so listeners see the slider in its
    // new state.
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) {
    value_ = Clamp(value);
    UpdateVisuals();
}

// A range of nearly zero gives 0 instead of dividing by it. A reversed range works too: min 10,
// max 0 and value 7 give -3 / -10 = 0.3.
float Slider::normalizedValue() const {
    if (std::fabs(maxValue - minValue) < 1e-6f) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

// The inverse of normalizedValue: 0.25 in a range of 10 to 20 asks for 12.5. SetValue then applies
// whole-number rounding, so the stored value may differ from the one asked for.
void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

RectTransform* Slider::fillRect() const { return RectAt(*this, fillRectPath); }
RectTransform* Slider::handleRect() const { return RectAt(*this, handleRectPath); }

bool Slider::IsInteractable() const { return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject()); }

// Shows the value through anchors only. At 0.3 left to right, the fill spans 0 to 0.3 of its
// parent and the handle sits at 0.3; right to left, the fill spans 0.7 to 1 and the handle sits at
// 0.7. Across the slider's axis both keep the full 0 to 1 span.
void Slider::UpdateVisuals() {
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const float at = normalizedValue();
    if (RectTransform* fill = fillRect()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        if (reverse) Axis(fill->anchorMin, axis) = 1 - at;
        else Axis(fill->anchorMax, axis) = at;
    }
    if (RectTransform* handle = handleRect()) {
        handle->anchorMin = {0, 0};
        handle->anchorMax = {1, 1};
        // Equal anchors on this axis pin the handle to one point instead of stretching it.
        Axis(handle->anchorMin, axis) = Axis(handle->anchorMax, axis) = reverse ? 1 - at : at;
    }
}

// Turns a screen point into a value by way of canvas space and the travel area's local space. If
// there is no canvas, the point can't be mapped or the area has no length, the value stays as it
// was.
void Slider::SetFromPointer(Vector2 screen) {
    const Canvas* canvas = RootCanvasOf(gameObject());
    if (!canvas) return;
    // The rect the handle (or fill) travels in; the slider's own rect without either.
    const GameObject* area = &gameObject();
    // The parent is measured, not the handle or fill itself, because those change with the value
    // and would shift the scale during a drag. The handle's parent is preferred over the fill's.
    if (const RectTransform* handle = handleRect(); handle && handle->transform().parent())
        area = &handle->transform().parent()->gameObject();
    else if (const RectTransform* fill = fillRect(); fill && fill->transform().parent())
        area = &fill->transform().parent()->gameObject();
    const CanvasPlacement placement = PlacementOf(*area);
    Vector2 local;
    if (!placement.FromCanvas(canvas->ScreenToCanvas(screen), local)) return;
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const float size = RectSize(placement.local, axis);
    if (size <= 0) return;
    // Clamping lets a drag beyond the area hold the end value. With an area starting at -50 and
    // 200 wide, a local position of 100 gives 150 / 200 = 0.75, or 0.25 for a reversed direction.
    float t = std::clamp((Axis(local, axis) - RectMin(placement.local, axis)) / size, 0.0f, 1.0f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& event) {
    if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
    if (IsInteractable()) SetFromPointer(event.position);
}

// --- InputField ---

void InputField::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "characterLimit", characterLimit);
    // "Email" and "EmailAddress" both select the same content type.
    ReadEnumField(values, "contentType", contentType,
                  {{"Standard", ContentType::Standard}, {"Email", ContentType::Email},
                   {"EmailAddress", ContentType::Email}});
    ReadField(values, "textComponent", textComponentPath);
    ReadField(values, "placeholder", placeholderPath);
    ReadField(values, "interactable", interactable);
    // The text is loaded after the limit and content type, because Append filters by both. No
    // event is raised and the display is not refreshed here.
    if (auto it = values.find("text"); it != values.end() && it->is_string()) {
        text_.clear();
        Append(it->get<std::string>());
    }
}

Text* InputField::textComponent() const {
    Transform* found = transform().Find(textComponentPath);
    return found ? found->gameObject().GetComponent<Text>() : nullptr;
}

Text* InputField::placeholder() const {
    if (placeholderPath.empty()) return nullptr;
    Transform* found = transform().Find(placeholderPath);
    return found ? found->gameObject().GetComponent<Text>() : nullptr;
}

bool InputField::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

// Adds what the field accepts to the end of text_ and returns whether anything was added. All text
// enters through here, so loaded, assigned and typed text obey the same rules. Callers refresh the
// display and raise events.
bool InputField::Append(const std::string& typed) {
    static constexpr std::string_view kEmailSpecials = "!#$%&'*+-/=?^_`{|}~";
    bool added = false;
    std::size_t count = CodePointCount(text_);
    for (std::size_t i = 0; i < typed.size();) {
        // Clips a sequence cut off at the end of the input, so i never passes typed.size().
        const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(typed[i])), typed.size() - i);
        const std::string piece = typed.substr(i, length);
        i += length;
        // The limit counts code points, not bytes, and zero or less means no limit. Reaching it
        // ends the loop, while a refused character is only skipped.
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        const unsigned char c = static_cast<unsigned char>(piece[0]);
        if (length == 1 && (c < 0x20 || c == 0x7F)) continue;  // single-line field: no control characters
        if (contentType == ContentType::Email) {
            if (length != 1) continue;
            // Each check looks at text_ as built so far, including pieces just added. "a..b@c@d"
            // becomes "a.b@cd": the second dot follows a dot, and the second @ finds one already
            // there. A leading dot is refused as well.
            const bool ok = std::isalnum(c) || kEmailSpecials.find(static_cast<char>(c)) != std::string_view::npos ||
                            (c == '@' && text_.find('@') == std::string::npos) ||
                            (c == '.' && !text_.empty() && text_.back() != '.');
            if (!ok) continue;
        }
        text_ += piece;
        ++count;
        added = true;
    }
    return added;
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_.clear();
    Append(text);
    UpdateDisplay();
}

// Compares the stored text before and after filtering, so input that filters down to the same text
// raises no event.
void InputField::SetText(const std::string& text) {
    const std::string before = text_;
    SetTextWithoutNotify(text);
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    // Returning early for a focused field keeps FieldFocused to one call per focus.
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    UiInput::FieldFocused(this);
    UpdateDisplay();
}

void InputField::DeactivateInputField() { EndFocus(true); }

// Every way of losing focus ends here. focused_ is cleared before anything is called, so a
// listener that deactivates the field again returns at once and onEndEdit runs once per focus.
void InputField::EndFocus(bool notify) {
    if (!focused_) return;
    focused_ = false;
    UiInput::FieldUnfocused(this);
    UpdateDisplay();
    if (notify) onEndEdit.Invoke(text_);
}

// Disabling releases the focus and keeps the text, but doesn't raise onEndEdit.
void InputField::OnDisable() { EndFocus(false); }

void InputField::OnPointerClick(const PointerEvent&) { ActivateInputField(); }

// Handles one frame of typing for the focused field: backspace first, then new characters, then
// Return. Backspace and typing in the same frame raise a single onValueChanged. A field that is no
// longer interactable gives up its focus and does raise onEndEdit.
void InputField::ProcessTyping() {
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    bool changed = false;
    if (Input::GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
        RemoveLastCodePoint(text_);
        changed = true;
    }
    // Append must stand first. With the operands swapped, a backspace in the same frame would
    // short-circuit it and lose the typed characters.
    if (!Input::inputString().empty()) changed = Append(Input::inputString()) || changed;
    const bool submit = Input::GetKeyDown(KeyCode::Return);
    if (changed) {
        UpdateDisplay();
        onValueChanged.Invoke(text_);
    }
    // Submitting comes last so that onEndEdit carries the characters typed in this frame.
    if (submit) DeactivateInputField();
}

void InputField::UpdateDisplay() {
    // The caret blinks twice a second on the unscaled clock, so it also blinks in a paused game.
    const bool caret = focused_ && std::fmod(Time::unscaledTime(), 1.0f) < 0.5f;
    // The caret is added only to the shown string. text_ never holds it, so limits, events and the
    // placeholder test ignore it.
    if (Text* shown = textComponent()) shown->text = caret ? text_ + "|" : text_;
    if (Text* hint = placeholder()) hint->enabled = text_.empty();
}

// --- ScrollRect ---

void ScrollRect::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "content", contentPath);
    ReadField(values, "viewport", viewportPath);
    ReadField(values, "horizontal", horizontal);
    ReadField(values, "vertical", vertical);
    ReadEnumField(values, "movementType", movementType,
                  {{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic},
                   {"Clamped", MovementType::Clamped}});
    ReadField(values, "elasticity", elasticity);
    ReadField(values, "inertia", inertia);
    ReadField(values, "decelerationRate", decelerationRate);
}

RectTransform* ScrollRect::content() const { return RectAt(*this, contentPath); }

// Without a path the scroll view's own rect is the viewport. A path that finds nothing gives null,
// and ViewBounds then falls back to the own object.
RectTransform* ScrollRect::viewport() const {
    if (viewportPath.empty()) return gameObject().rectTransform();
    return RectAt(*this, viewportPath);
}

Vector2 ScrollRect::contentPosition() const {
    const RectTransform* c = content();
    return c ? c->anchoredPosition() : Vector2{};
}

void ScrollRect::SetContentPosition(Vector2 position) { SetContentAnchored(position); }

// Expressed in the space of the content's parent, the same space as ContentBounds, so the two can
// be compared and their differences applied to the anchored position. Without content or a parent
// it is the view's own local rect.
Rect ScrollRect::ViewBounds() const {
    const RectTransform* c = content();
    const GameObject& view = viewport() ? viewport()->gameObject() : gameObject();
    if (!c || !c->transform().parent()) return PlacementOf(view).local;
    return BoundsIn(PlacementOf(c->transform().parent()->gameObject()), PlacementOf(view));
}

Rect ScrollRect::ContentBounds() const {
    const RectTransform* c = content();
    if (!c) return {};
    if (!c->transform().parent()) return PlacementOf(c->gameObject()).local;
    const CanvasPlacement parent = PlacementOf(c->transform().parent()->gameObject());
    return BoundsIn(parent, ChildPlacement(parent, c->gameObject()));
}

Vector2 ScrollRect::viewportSize() const { return ViewBounds().size(); }
Vector2 ScrollRect::contentSize() const { return ContentBounds().size(); }

// Grows content smaller than the view to the view's size, so there is never a negative scroll
// range. The pivot decides which edge stays put: with a view height of 400, content height 100 at
// y 0 and pivot y 1, the rect becomes y -300, height 400, and the top stays at 100.
Rect ScrollRect::AdjustedContentBounds() const {
    const Rect view = ViewBounds();
    Rect bounds = ContentBounds();
    const RectTransform* c = content();
    const Vector2 pivot = c ? c->pivot : Vector2{0.5f, 0.5f};
    if (const float excess = view.width - bounds.width; excess > 0) {
        bounds.x -= excess * pivot.x;
        bounds.width = view.width;
    }
    if (const float excess = view.height - bounds.height; excess > 0) {
        bounds.y -= excess * pivot.y;
        bounds.height = view.height;
    }
    return bounds;
}

// Returns the shift that brings the content back within its limits after moving it by delta, or
// zero if it already fits. With a view of 0 to 100 and content 300 wide, a left edge at 20 gives
// -20, and a left edge at -250 gives 50. Axes that don't scroll stay zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Rect view = ViewBounds();
    const Rect bounds = AdjustedContentBounds();
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        const float lo = RectMin(bounds, axis) + Axis(delta, axis);
        const float hi = lo + RectSize(bounds, axis);
        const float minOffset = RectMin(view, axis) - lo;
        const float maxOffset = RectMin(view, axis) + RectSize(view, axis) - hi;
        // The 0.001 tolerance hides rounding noise that would otherwise keep the spring running.
        // Both cases can't apply at once, since the adjusted content is at least as large as the
        // view.
        if (minOffset < -0.001f) Axis(offset, axis) = minOffset;
        else if (maxOffset > 0.001f) Axis(offset, axis) = maxOffset;
    }
    return offset;
}

// Drags and inertia move the content through here, so a locked axis keeps its current coordinate.
// An unchanged position raises no event.
void ScrollRect::SetContentAnchored(Vector2 position) {
    RectTransform* c = content();
    if (!c) return;
    const Vector2 current = c->anchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position == current) return;
    c->SetAnchoredPosition(position);
    onValueChanged.Invoke(normalizedPosition());
}

// Zero means the content's low edge meets the view's low edge, and 1 means the high edges meet.
// With a view of 0 to 100 and content 300 wide at -50, it is 50 / 200 = 0.25. An over-pulled list
// gives values outside 0 to 1.
Vector2 ScrollRect::normalizedPosition() const {
    const Rect view = ViewBounds();
    const Rect bounds = AdjustedContentBounds();
    Vector2 result;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = RectSize(bounds, axis) - RectSize(view, axis);
        // With nothing hidden the division is impossible, so the result is 1 if the content starts
        // below the view's low edge, and otherwise 0.
        if (hidden <= 0.001f) {
            Axis(result, axis) = RectMin(view, axis) > RectMin(bounds, axis) + 0.001f ? 1.0f : 0.0f;
            continue;
        }
        Axis(result, axis) = (RectMin(view, axis) - RectMin(bounds, axis)) / hidden;
    }
    return result;
}

// Solves normalizedPosition for the content's low edge and shifts the anchored position by the
// difference. In the same example, 0.5 wants the edge at -100, so content at -50 moves by -50. The
// value is not clamped, and the horizontal and vertical switches are not consulted.
void ScrollRect::SetNormalizedAxis(int axis, float value) {
    RectTransform* c = content();
    if (!c) return;
    const Rect view = ViewBounds();
    const Rect bounds = AdjustedContentBounds();
    const float hidden = RectSize(bounds, axis) - RectSize(view, axis);
    const float wantedMin = RectMin(view, axis) - value * hidden;
    Vector2 position = c->anchoredPosition();
    const float moved = Axis(position, axis) + wantedMin - RectMin(bounds, axis);
    if (std::fabs(moved - Axis(position, axis)) < 0.01f) return;
    Axis(position, axis) = moved;
    c->SetAnchoredPosition(position);
    // Stops leftover inertia from carrying the content away from the position just set.
    Axis(velocity, axis) = 0;
    onValueChanged.Invoke(normalizedPosition());
}

// Each axis is applied separately, so a change on both raises onValueChanged twice, the first time
// with only x moved.
void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetNormalizedAxis(0, position.x);
    SetNormalizedAxis(1, position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedAxis(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedAxis(1, value); }

// Uses the parent's space because it stays still while the content moves. Measured in the
// content's own space, the point would shift with every drag step.
bool ScrollRect::PointerInContentParent(Vector2 screen, Vector2& point) const {
    const RectTransform* c = content();
    const Canvas* canvas = c ? RootCanvasOf(c->gameObject()) : nullptr;
    if (!canvas || !c->transform().parent()) return false;
    return PlacementOf(c->transform().parent()->gameObject()).FromCanvas(canvas->ScreenToCanvas(screen), point);
}

void ScrollRect::OnBeginDrag(const PointerEvent& event) {
    if (!content() || !isActiveAndEnabled()) return;
    // From the press point, so the content stays under the finger from where the touch began.
    if (!PointerInContentParent(event.pressPosition, pointerStart)) return;
    contentStart = contentPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(const PointerEvent& event) {
    if (!dragging_) return;
    Vector2 local;
    if (!PointerInContentParent(event.position, local)) return;
    // The position is computed from the start of the drag, not added up step by step, so errors
    // don't build up and the content follows the finger again after an over-pull.
    Vector2 position = contentStart + (local - pointerStart);
    // Bounds are measured where the content is now, so the wanted position is passed as a
    // difference from it. Adding the offset then puts the content exactly on its limit.
    const Vector2 offset = CalculateOffset(position - contentPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        const Rect view = ViewBounds();
        // Gives back part of the over-pull. The offset points back towards the limit, so
        // subtracting moves outward again: 100 too far in a view of 100 ends about 35.5 past the
        // edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentAnchored(position);
}

void ScrollRect::OnEndDrag(const PointerEvent&) { dragging_ = false; }

// Forgetting the previous position keeps a later drag from measuring its speed across the time
// spent disabled.
void ScrollRect::OnDisable() {
    dragging_ = false;
    havePrevious_ = false;
    velocity = {};
}

void ScrollRect::Update() {
    if (!content()) return;
    const float dt = Time::unscaledDeltaTime();
    // Both the spring and the speed measurement below divide by dt.
    if (dt <= 0) return;
    const Vector2 offset = CalculateOffset({});
    if (!dragging_ && (offset != Vector2{} || velocity != Vector2{})) {
        Vector2 position = contentPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // An elastic axis out of bounds is pulled back by the spring even when inertia is off.
            // Within its bounds it coasts like the other movement types.
            if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
                float speed = Axis(velocity, axis);
                Axis(position, axis) =
                    SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis), speed, elasticity, dt);
                // Speeds below one unit per second count as rest, so the movement ends instead of
                // creeping on.
                if (std::fabs(speed) < 1) speed = 0;
                Axis(velocity, axis) = speed;
            } else if (inertia) {
                // Raising the rate to the power dt makes slowing independent of the frame rate. A
                // rate of 0.25 halves the speed in half a second, however many frames that takes.
                Axis(velocity, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(Axis(velocity, axis)) < 1) Axis(velocity, axis) = 0;
                Axis(position, axis) += Axis(velocity, axis) * dt;
            } else {
                Axis(velocity, axis) = 0;
            }
        }
        // Inertia may have carried the content past its limit, so a clamped list is put back
        // before the position is applied.
        if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - contentPosition());
        SetContentAnchored(position);
    }
    // While dragging, the speed is measured from how far the content really moved, ready for the
    // coasting after release. Blending smooths out jitter: at dt 0.02 each frame moves the
    // velocity 20% towards the new measurement.
    if (dragging_ && inertia && havePrevious_) {
        const Vector2 measured = (contentPosition() - previousPosition) * (1 / dt);
        const float blend = std::min(1.0f, dt * 10);
        velocity = velocity + (measured - velocity) * blend;
    }
    // Recorded even when not dragging, so the first measurement of a drag covers one frame only.
    previousPosition = contentPosition();
    havePrevious_ = true;
}

}  // namespace engine
