#pragma once
// The user interface: canvases laid out in reference units (640 x 1136), images, texts, buttons,
// sliders, input fields, scroll views, and the touch routing that gives every press to the topmost
// target under the pointer.
//
// Frame order: the host feeds Input, then calls UiInput::Process() (press, drag, release, click and
// typing are handled there, so click listeners run before the World frame's Updates), then runs the
// World frame. World ray casts are separate: the game asks UiInput::PointerOverUi() and decides.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw_registry.h"
#include "platform/graphic.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/rect_transform.h"

namespace engine {

struct Sprite;
class World;
class Text;

// --- Canvas ---

// Screen-space canvas seen through camera 0: every frame the canvas object is moved to camera 0's x, y
// (z 0) and scaled so that one canvas unit covers ScaleFactor() game-screen pixels. Children's
// positions and sizes are canvas units.
//
// Scaling: Expand (the default) picks the largest scale at which the whole reference resolution is
// visible, min(width / 640, height / 1136); on screens taller than 9:16 the canvas grows taller than
// 1136 units, so stretched and top/bottom-anchored layout follows the window's shape while centred
// content keeps its size. MatchWidthOrHeight blends the two ratios logarithmically by
// matchWidthOrHeight (0 width, 1 height) and may crop the reference on narrow screens.
class Canvas : public Behaviour<Canvas> {
public:
    static constexpr const char* kTypeName = "Canvas";
    enum class ScaleMode { Expand, MatchWidthOrHeight };

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override { Refresh(); }

    Vector2 referenceResolution{640, 1136};
    ScaleMode scaleMode = ScaleMode::Expand;
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // higher draws later and takes touches first

    // Game-screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas rect's size in canvas units (the screen's size divided by the scale factor).
    Vector2 Size() const;
    // Canvas units (centre origin, y up) <-> game-screen pixels (bottom-left origin).
    Vector2 CanvasToScreen(Vector2 canvas) const;
    Vector2 ScreenToCanvas(Vector2 screen) const;
    // World units of camera 0 per canvas unit.
    float WorldUnitsPerUnit() const;
    // Places the canvas object for the current screen and camera 0; UiInput and the renderer call it
    // every frame too, so layout read right after a screen change is already current.
    void Refresh();
    // The canvas's own placement: the whole canvas rect around the centre.
    CanvasPlacement RootPlacement() const;

    // Enabled canvases, in the order they were enabled.
    static const std::vector<Canvas*>& all();
    // The active, enabled root canvases of a world in drawing order: sortingOrder, then hierarchy order.
    static std::vector<Canvas*> DrawOrder(const World& world);
};

// The canvas an object is laid out on: the topmost ancestor (or itself) carrying a Canvas; null when
// the object is not on a canvas.
Canvas* RootCanvasOf(const GameObject& object);
// Placement of any object on its root canvas (see rect_transform.h).
CanvasPlacement PlacementOf(const GameObject& object);
// Placement of a child from its parent's, without walking up again (the renderer's walk).
CanvasPlacement ChildPlacement(const CanvasPlacement& parent, const GameObject& child);

// --- Graphics ---

// What the canvas draws. tintColor is the state colour a button puts on its target (pressed,
// disabled); it multiplies color at drawing time so colour tweens and the game keep owning color.
class CanvasGraphic : public Graphic {
public:
    Color tintColor = Color::white();
    // color x tintColor.
    Color DrawColor() const;
    // Reads "color" and "raycastTarget".
    void Load(const nlohmann::json& values) override;
};

template <class Derived>
class GraphicBehaviour : public CanvasGraphic {
public:
    const char* TypeName() const override { return Derived::kTypeName; }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool HasUpdate() const override { return !MadeAs<Derived>(*this) || kDeclaresUpdate<Derived>; }
    bool HasStart() const override { return !MadeAs<Derived>(*this) || kDeclaresStart<Derived>; }
};

// Scene data: {"type": "Image", "sprite": "UI/Game/UseState" | null, "color": "#rrggbb[aa]" | "#rgb",
//   "imageType": "Simple" | "Filled", "fillMethod": "Horizontal" | "Vertical" | "Radial360",
//   "fillOrigin": 0, "fillAmount": 1, "fillClockwise": true, "preserveAspect": false, "raycastTarget": true}
class Image : public GraphicBehaviour<Image> {
public:
    static constexpr const char* kTypeName = "Image";
    enum class Type { Simple, Filled };
    // fillOrigin: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom, 1 right,
    // 2 top, 3 left.
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    void Load(const nlohmann::json& values) override;
    void Awake() override { DrawRegistry::Join(*this); }
    void OnDestroy() override { DrawRegistry::Leave(*this); }
    // "" clears the sprite (a plain colour rect); a missing sprite is logged and also clears it.
    void SetSprite(const std::string& path);

    const Sprite* sprite = nullptr;  // null: a plain colour rect
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;  // 0..1, used when type is Filled
    bool fillClockwise = true;
    bool preserveAspect = false;
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

// Scene data: {"type": "Text", "text": "0", "fontSize": 48, "color": "#ffffff", "alignment": "MiddleCenter",
//   "bold": true (or "fontStyle": "Bold"), "lineSpacing": 1, "wrap": true,
//   "outline": {"color": "#000000", "distance": [2, -2]}, "gradient": {"top": "#fff", "bottom": "#aaa"}}
// An "outline" or "gradient" entry turns the effect on unless it says "enabled": false.
// Text wraps at word boundaries to the rect's width; lines that do not fit the height still draw.
class Text : public GraphicBehaviour<Text> {
public:
    static constexpr const char* kTypeName = "Text";
    struct Outline {
        bool enabled = false;
        Color color{0, 0, 0, 0.5f};
        Vector2 distance{1, -1};  // canvas units of the text's own space
    };
    struct Gradient {
        bool enabled = false;
        Color top = Color::white();
        Color bottom = Color::white();
    };

    void Load(const nlohmann::json& values) override;
    void Awake() override { DrawRegistry::Join(*this); }
    void OnDestroy() override { DrawRegistry::Leave(*this); }

    std::string text;  // UTF-8; '\n' breaks lines
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    float lineSpacing = 1;
    bool wrap = true;
    Outline outline;
    Gradient gradient;
};

// Clips what is drawn below it (and which of its children can be touched) to its rect. Mask is the
// same clip; with showMaskGraphic false its own image is not drawn.
class RectMask2D : public Behaviour<RectMask2D> {
public:
    static constexpr const char* kTypeName = "RectMask2D";
    void Awake() override { DrawRegistry::Join(*this); }
    void OnDestroy() override { DrawRegistry::Leave(*this); }
};

class Mask : public Behaviour<Mask> {
public:
    static constexpr const char* kTypeName = "Mask";
    void Load(const nlohmann::json& values) override;
    void Awake() override { DrawRegistry::Join(*this); }
    void OnDestroy() override { DrawRegistry::Leave(*this); }
    bool showMaskGraphic = true;
};

// True when the object clips its children (an enabled RectMask2D or Mask).
bool ClipsChildren(const GameObject& object);
// False when the object carries an enabled Mask that hides its own graphic.
bool ShowsOwnGraphic(const GameObject& object);
// False when an enabled canvas group on the object or an ancestor turns interaction off.
bool GroupsAllowInteraction(const GameObject& object);
// Camera 0 of a world: the first enabled camera on an active object of that world; null when none.
// The canvas follows it and the renderer projects the world through it.
class Camera;
Camera* WorldCamera(const World* world);

// --- Events and pointer handlers ---

// Listeners added at run time belong to the component they were added to: a copy (Instantiate)
// starts without them.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    // Returns a token for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.push_back({++lastToken_, std::move(listener)});
        return lastToken_;
    }
    void RemoveListener(int token) {
        std::erase_if(listeners_, [token](const Entry& e) { return e.token == token; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Every listener present when the call starts runs, even if one of them removes others.
    void Invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& entry : snapshot) entry.listener(args...);
    }

private:
    struct Entry {
        int token;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    int lastToken_ = 0;
};

struct PointerEvent {
    Vector2 position;       // game-screen pixels, origin bottom-left
    Vector2 pressPosition;  // where the press started
    Vector2 delta;          // since the previous event of this press
};

// A component that takes presses or drags. The press and the drag of a touch go to the nearest
// component (the touched object or an ancestor) that handles each; when a drag starts on a handler
// other than the pressed one, the press is released without a click (a list scrolls instead of
// clicking the button the finger started on).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    // False: the drag starts with the first movement instead of after UiInput::dragThreshold pixels.
    virtual bool UsesDragThreshold() const { return true; }
    // A control that is switched off still takes its touches (nothing below gets them) but acts on none.
    virtual bool IsInteractable() const { return true; }
    // The press of a touch that may become this handler's drag (a moving list stops under the finger).
    virtual void OnPotentialDrag(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    // Release over the same handler that was pressed.
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
};

// --- Controls ---

// Scene data: {"type": "Button", "interactable": true, "targetGraphic": "" (own graphic) | "child/path",
//   "transition": "ColorTint" | "None", "colors": {"normal", "pressed", "disabled", "colorMultiplier"}}
class Button : public Behaviour<Button>, public PointerHandler {
public:
    static constexpr const char* kTypeName = "Button";
    enum class Transition { None, ColorTint };
    struct Colors {
        Color normal = Color::white();
        Color pressed{0.784f, 0.784f, 0.784f, 1};
        Color disabled{0.784f, 0.784f, 0.784f, 0.5f};
        float colorMultiplier = 1;
    };

    void Load(const nlohmann::json& values) override;
    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;
    void Update() override { ApplyTint(); }

    bool interactable = true;
    UiEvent<> onClick;
    Transition transition = Transition::ColorTint;
    Colors colors;
    std::string targetGraphicPath;  // relative to this object; "" is the graphic on this object

    CanvasGraphic* targetGraphic() const;
    // interactable, enabled, active, and no canvas group above turning interaction off.
    bool IsInteractable() const override;
    bool pressed() const { return pressed_; }

    bool HandlesPress() const override { return true; }
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;
    void OnPointerClick(const PointerEvent&) override;

private:
    void ApplyTint();
    bool pressed_ = false;
};

// Scene data: {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0, "wholeNumbers": false,
//   "direction": "LeftToRight" | "RightToLeft" | "BottomToTop" | "TopToBottom",
//   "fillRect": "Fill Area/Fill", "handleRect": "Handle Slide Area/Handle", "interactable": true}
// The fill's anchors run from the start to the value; the handle's anchors sit at the value. Dragging
// (and pressing) sets the value from the pointer's place in the handle's parent rect (else the fill's
// parent, else the slider's own rect).
class Slider : public Behaviour<Slider>, public PointerHandler {
public:
    static constexpr const char* kTypeName = "Slider";
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    void Load(const nlohmann::json& values) override;
    void OnEnable() override { UpdateVisuals(); }
    void Update() override { UpdateVisuals(); }

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    std::string fillRectPath;    // relative to this object
    std::string handleRectPath;  // relative to this object
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    // Clamped to the range (and rounded with wholeNumbers); listeners run when the value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    RectTransform* fillRect() const;
    RectTransform* handleRect() const;
    bool IsInteractable() const override;

    bool HandlesPress() const override { return true; }
    bool HandlesDrag() const override { return true; }
    bool UsesDragThreshold() const override { return false; }
    void OnPointerDown(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;

private:
    float Clamp(float value) const;
    void SetFromPointer(Vector2 screen);
    void UpdateVisuals();
    float value_ = 0;
};

// Scene data: {"type": "InputField", "text": "", "characterLimit": 0, "contentType": "Standard" | "Email",
//   "textComponent": "Text", "placeholder": "Placeholder", "interactable": true}
// A tap focuses the field and asks the host to start text input (UiInput::SetTextInputHandler); while
// focused it takes Input::inputString(), Backspace and Return (which ends the edit). A press elsewhere
// also ends the edit. The text child shows the text (with a caret while focused); the placeholder shows
// while the text is empty.
class InputField : public Behaviour<InputField>, public PointerHandler {
public:
    static constexpr const char* kTypeName = "InputField";
    enum class ContentType { Standard, Email };

    void Load(const nlohmann::json& values) override;
    void OnEnable() override { UpdateDisplay(); }
    void OnDisable() override;
    void Update() override { UpdateDisplay(); }

    int characterLimit = 0;  // code points; 0 is no limit
    ContentType contentType = ContentType::Standard;
    bool interactable = true;
    std::string textComponentPath = "Text";        // relative to this object
    std::string placeholderPath = "Placeholder";  // relative to this object
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Filtered by the content type and cut to the limit; onValueChanged runs when the text changes.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    // Ends the edit: onEndEdit runs with the text.
    void DeactivateInputField();
    Text* textComponent() const;
    Text* placeholder() const;
    bool IsInteractable() const override;

    bool HandlesPress() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;

    // UiInput calls this once a frame while the field is focused.
    void ProcessTyping();

private:
    friend class UiInput;
    // Appends what the content type and limit allow; true when something was added.
    bool Append(const std::string& typed);
    void UpdateDisplay();
    void EndFocus(bool notify);
    std::string text_;
    bool focused_ = false;
};

// Scene data: {"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport" ("" is this
//   object), "horizontal": false, "vertical": true, "movementType": "Elastic" | "Clamped" | "Unrestricted",
//   "elasticity": 0.1, "inertia": true, "decelerationRate": 0.135}
// The content's anchored position moves; positions are in the content's parent's space, which is the
// viewport's in the usual layout. Runs on the unscaled clock, so lists move while the game is paused.
class ScrollRect : public Behaviour<ScrollRect>, public PointerHandler {
public:
    static constexpr const char* kTypeName = "ScrollRect";
    enum class MovementType { Unrestricted, Elastic, Clamped };

    void Load(const nlohmann::json& values) override;
    void OnDisable() override;
    void Update() override;

    std::string contentPath;   // relative to this object
    std::string viewportPath;  // relative to this object; "" is this object
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Vector2 velocity;  // content units per second
    UiEvent<Vector2> onValueChanged;  // the normalized position

    RectTransform* content() const;
    RectTransform* viewport() const;
    // The content's anchored position, and setting it (the move is not clamped; Update springs back).
    Vector2 contentPosition() const;
    void SetContentPosition(Vector2 position);
    Vector2 viewportSize() const;
    Vector2 contentSize() const;
    // The viewport's rect in the content's parent's space (equal to the viewport's own rect when the
    // content is a direct child of the viewport).
    Rect ViewBounds() const;
    // The content's rect in the same space.
    Rect ContentBounds() const;

    // 0..1 per axis: 0 left / bottom, 1 right / top. 0 on an axis where the content fits the view.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity = {}; }

    bool HandlesDrag() const override { return true; }
    void OnPotentialDrag(const PointerEvent&) override { StopMovement(); }
    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& event) override;

private:
    // How far the content must move (in its parent's space) to sit inside the view, were it moved by delta.
    Vector2 CalculateOffset(Vector2 delta) const;
    // The content's bounds grown to the view's size where it is smaller, around the content's pivot.
    Rect AdjustedContentBounds() const;
    bool PointerInContentParent(Vector2 screen, Vector2& point) const;
    void SetContentAnchored(Vector2 position);
    void SetNormalizedAxis(int axis, float value);
    bool dragging_ = false;
    Vector2 pointerStart;
    Vector2 contentStart;
    Vector2 previousPosition;
    bool havePrevious_ = false;
};

// --- Touch routing ---

class UiInput {
public:
    // One frame of pointer and keyboard routing in World::Current() (or the given world).
    static void Process();
    static void Process(World& world);

    // True from a press that started on a UI target until the frame after its release.
    static bool PointerOverUi();
    // The topmost touchable UI object under a game-screen point: canvases by sortingOrder then
    // hierarchy order, later siblings over earlier ones, children over parents. Skips objects under an
    // inactive parent, under a canvas group that blocks no touches, clipped away by a mask, graphics
    // with raycastTarget false, and disabled graphics. Null when nothing is hit.
    static GameObject* RaycastTarget(Vector2 screen);
    static GameObject* RaycastTarget(World& world, Vector2 screen);

    // A scripted click: the press handler on the object or its nearest ancestor gets down, up and
    // click. False (with a log line) when the object is not alive and visible (active in hierarchy,
    // on an enabled canvas, not under a canvas group that blocks touches) or the control is not
    // interactable.
    static bool Click(GameObject* target);
    // The game-screen point at the centre of the object when Click would accept it, else nothing.
    static std::optional<Vector2> ClickPoint(GameObject* target);

    // The host's text input (SDL_StartTextInput / SDL_StopTextInput): true when a field gains focus.
    static void SetTextInputHandler(std::function<void(bool)> handler);
    static InputField* focused();

    // Pointer travel in game-screen pixels before a drag starts.
    static inline float dragThreshold = 10;

private:
    friend class InputField;
    static void FieldFocused(InputField* field);
    static void FieldUnfocused(InputField* field);
};

// Registers Canvas, Image, Text, Button, Slider, InputField, ScrollRect, RectMask2D, Mask and the
// world renderers (RegisterRenderComponents).
void RegisterUiComponents();

}  // namespace engine
