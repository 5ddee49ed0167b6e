/*
 * Builds a canvas and a camera in a World and checks layout, touch routing and the widgets on top
 * of them: buttons, sliders, scroll views and input fields. Positions in the tests are canvas
 * units with the origin in the centre; ScreenAt turns them into pixels and feeds them to the
 * static Input. Frame then lets UiInput route that input to widgets before the world steps, so a
 * press, a move and a release each take a frame. Derived fixtures add one widget and record its
 * events. The last test builds components from JSON without a world.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_loader.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/world.h"

namespace engine {
namespace {

// Loose enough for float arithmetic in canvas units, where coordinates run into the hundreds.
constexpr float kEps = 1e-3f;

// The label names the table row in the failure message, since many cases share these four lines.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << label;
    EXPECT_NEAR(actual.y, expected.y, kEps) << label;
    EXPECT_NEAR(actual.width, expected.width, kEps) << label;
    EXPECT_NEAR(actual.height, expected.height, kEps) << label;
}

// The helpers are public because the case tables below hold free-standing lambdas that call them
// through a UiTest reference.
class UiTest : public ::testing::Test {
public:
    void SetUp() override {
        Log::SetEcho(false);
        // At this size the canvas scale is 1, so a canvas unit equals a pixel and distances can be
        // compared directly.
        Screen::SetSize(640, 1136);
        GameObject* eye = world.CreateObject("Camera");
        // The camera is off the origin, so a canvas that failed to follow it would show up in the
        // world position checks.
        eye->transform().SetLocalPosition({3, -2, -10});
        camera = eye->AddComponent<Camera>();
        canvasObject = world.CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // The handler may be a lambda holding a pointer to the fixture. UiInput keeps it in static
    // state, so it has to be cleared before the fixture goes away.
    void TearDown() override { UiInput::SetTextInputHandler(nullptr); }

    GameObject* AddRect(Transform* parent, const std::string& name, Vector2 size, Vector2 position = {},
                        Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f},
                        Vector2 pivot = {0.5f, 0.5f}) {
        // A null parent means directly under the canvas. The default anchors and pivot centre the
        // rect on its parent.
        GameObject* object = world.CreateObject(name, parent ? parent : &canvasObject->transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->sizeDelta = size;
        rect->anchorMin = anchorMin;
        rect->anchorMax = anchorMax;
        rect->pivot = pivot;
        rect->SetAnchoredPosition(position);
        return object;
    }
    // A second root canvas after the first, holding one image at its centre.
    void AddOverlay(int sortingOrder) {
        GameObject* other = world.CreateObject("Overlay");
        other->AddComponent<RectTransform>();
        // With equal sorting orders the canvas created later lies on top; a lower order puts it
        // underneath in spite of that.
        other->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        GameObject* low = world.CreateObject("low", &other->transform());
        low->AddComponent<RectTransform>()->sizeDelta = {50, 50};
        low->AddComponent<Image>();
    }
    // The Image is what makes the rect touchable; a RectTransform alone is never hit.
    GameObject* AddImage(Transform* parent, const std::string& name, Vector2 size, Vector2 position = {}) {
        GameObject* object = AddRect(parent, name, size, position);
        object->AddComponent<Image>();
        return object;
    }

    // One frame as the host runs it: input was fed, then routing, then the world frame.
    void Frame() {
        UiInput::Process(world);
        world.Step(1.0 / 60);
        Input::NewFrame();
    }
    // Canvas coordinates start in the middle, screen pixels in the bottom-left corner: (0, 0)
    // becomes (320, 568) at the default size.
    Vector2 ScreenAt(Vector2 canvasPoint) const { return canvas->CanvasToScreen(canvasPoint); }
    // Feeds one event and plays one frame, as the next two helpers do. A press and its release
    // thus never fall into the same frame.
    void Press(Vector2 at) {
        Input::PointerDown(ScreenAt(at));
        Frame();
    }
    void MoveTo(Vector2 at) {
        Input::PointerMove(ScreenAt(at));
        Frame();
    }
    void Release(Vector2 at) {
        Input::PointerUp(ScreenAt(at));
        Frame();
    }
    void Tap(Vector2 at) {
        Press(at);
        Release(at);
    }

    World world;
    Camera* camera = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

// --- layout ---

TEST_F(UiTest, RectsFollowAnchorsPivotsAndStretch) {
    GameObject* panel = AddRect(nullptr, "panel", {400, 200}, {10, 20});
    struct Case {
        const char* label;
        Vector2 anchorMin, anchorMax, pivot, size, position;
        Rect expected;  // canvas units, centre origin
    };
    // The panel spans x -190..210, y -80..120.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {-40, -5, 100, 50}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {30, -10}, {-10, -15, 100, 50}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {5, -5}, {-185, 65, 100, 50}},
        {"bottom-right, pivot centre", {1, 0}, {1, 0}, {0.5f, 0.5f}, {40, 40}, {0, 0}, {190, -100, 40, 40}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-190, -80, 400, 200}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {-180, -60, 380, 160}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {-190, 90, 400, 30}},
        {"left column, pivot left", {0, 0}, {0, 1}, {0, 0.5f}, {50, 0}, {10, 0}, {-180, -80, 50, 200}},
    };
    for (const Case& c : cases) {
        // For the top-left case the panel's corner is (-190, 120). Adding (5, -5) puts the child's
        // top-left pivot at (-185, 115), and 50 units of height bring the lower edge to 65. For a
        // stretched axis the size is added to the parent's: -20 on a width of 400 gives 380.
        GameObject* child = AddRect(&panel->transform(), c.label, c.size, c.position, c.anchorMin, c.anchorMax, c.pivot);
        ExpectRect(child->rectTransform()->CanvasRect(), c.expected, c.label);
        EXPECT_NEAR(child->rectTransform()->Size().x, c.expected.width, kEps) << c.label;
        DestroyImmediate(child);
    }
}

TEST_F(UiTest, TallScreensGrowTheCanvasAndKeepTheReferenceVisible) {
    struct Case {
        int width, height;
        float scale;
        Vector2 size;
    };
    const Case cases[] = {
        {640, 1136, 1, {640, 1136}},
        {320, 568, 0.5f, {640, 1136}},
        {720, 1680, 1.125f, {640, 1680 / 1.125f}},   // 9:21: taller canvas, full width
        {900, 1136, 1, {900, 1136}},                 // wider than the reference: full height
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        // Applies the new screen size at once, without waiting for a frame.
        canvas->Refresh();
        // The scale is the smaller of width / 640 and height / 1136. For 720 x 1680 these are
        // 1.125 and about 1.48, so 1.125 is taken and the canvas grows to about 1493 units in
        // height.
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, kEps) << c.width << "x" << c.height;
        EXPECT_NEAR(canvas->Size().x, c.size.x, 0.01f);
        EXPECT_NEAR(canvas->Size().y, c.size.y, 0.01f);
        // Taking the smaller ratio means that the canvas can only be larger than the reference of
        // 640 x 1136, so content laid out for that size stays on screen.
        EXPECT_GE(canvas->Size().x, 640 - kEps);
        EXPECT_GE(canvas->Size().y, 1136 - kEps);
        // The canvas object sits on camera 0 and maps its units onto the camera's world units.
        const Vector3 at = canvasObject->transform().position();
        EXPECT_NEAR(at.x, 3, kEps);
        EXPECT_NEAR(at.y, -2, kEps);
        // The canvas takes x and y from the camera but lies at depth 0, not at the camera's -10.
        EXPECT_NEAR(at.z, 0, kEps);
        // The camera shows 2 * orthographicSize world units over the screen height. Dividing by
        // the pixels and multiplying by the pixels per canvas unit gives the world size of one
        // unit.
        const float worldPerUnit = 2 * camera->orthographicSize / static_cast<float>(c.height) * c.scale;
        EXPECT_NEAR(canvasObject->transform().localScale().x, worldPerUnit, 1e-6f);
    }
    // A bar anchored to the top edge follows the taller screen.
    Screen::SetSize(720, 1680);
    canvas->Refresh();
    GameObject* bar = AddRect(nullptr, "bar", {0, 100}, {}, {0, 1}, {1, 1}, {0.5f, 1});
    const float half = 1680 / 1.125f / 2;
    // The canvas ends about 746.7 units above its centre, and the bar hangs down 100 units from
    // there.
    ExpectRect(bar->rectTransform()->CanvasRect(), {-320, half - 100, 640, 100}, "top bar");
    // The same bar in pixels: 100 units * 1.125 = 112.5, measured from the bottom edge of the
    // screen.
    ExpectRect(bar->rectTransform()->ScreenRect(), {0, 1680 - 112.5f, 720, 112.5f}, "top bar on screen");
}

TEST_F(UiTest, CentredLayoutAgreesWithWorldPositionsThroughRotationAndScale) {
    GameObject* group = AddRect(nullptr, "group", {300, 300}, {100, 50});
    group->transform().SetLocalEulerAngles({0, 0, 90});
    group->transform().SetLocalScale({2, 2, 1});
    GameObject* child = AddRect(&group->transform(), "child", {20, 10}, {30, 0});
    // Turned a quarter and doubled: the child's offset of 30 lands 60 units up.
    const CanvasPlacement placement = child->rectTransform()->Placement();
    EXPECT_NEAR(placement.origin.x, 100, kEps);
    EXPECT_NEAR(placement.origin.y, 110, kEps);
    // The child of 20 x 10 is doubled to 40 x 20 and then turned, so its bounds are 20 wide and 40
    // high around (100, 110).
    ExpectRect(placement.Bounds(), Rect{90, 90, 20, 40}, "turned child");
    const Vector3 world = child->transform().position();
    const float unit = canvas->WorldUnitsPerUnit();
    // The same point reached through the transform hierarchy: the camera's position plus the
    // canvas offset in world units. Layout and world transforms have to agree, or touches would
    // miss what is drawn.
    EXPECT_NEAR(world.x, 3 + placement.origin.x * unit, 1e-4f);
    EXPECT_NEAR(world.y, -2 + placement.origin.y * unit, 1e-4f);
    // Hit tests use the turned rect exactly.
    EXPECT_TRUE(child->rectTransform()->ContainsScreenPoint(ScreenAt({100 + 9, 110 + 19})));
    // Eleven units to the side is outside the turned rect, which reaches only 10. An unturned one
    // of 40 x 20 would still contain this point.
    EXPECT_FALSE(child->rectTransform()->ContainsScreenPoint(ScreenAt({100 + 11, 110})));
    EXPECT_FALSE(child->rectTransform()->ContainsScreenPoint(ScreenAt({100, 110 + 21})));
}

// --- touch targets ---

TEST_F(UiTest, TheTopmostTouchableTargetWins) {
    struct Case {
        const char* label;
        // Changes the two standard images before the touch at the centre. It gets the fixture as
        // an argument and builds through its helpers.
        std::function<void(UiTest&)> setup;
        const char* expected;  // nullptr: nothing
    };
    // Looks up an object by its path below the canvas, which is also how the expected names are
    // written.
    auto find = [](UiTest& t, const char* path) { return t.world.Find(std::string("Canvas/") + path); };
    const std::vector<Case> cases = {
        {"later sibling over earlier", [](UiTest&) {}, "front"},
        {"child over its parent", [&](UiTest& t) { t.AddImage(&find(t, "front")->transform(), "badge", {20, 20}); },
         "front/badge"},
        {"inactive object is skipped", [&](UiTest& t) { find(t, "front")->SetActive(false); }, "back"},
        {"under an inactive parent is skipped",
         [&](UiTest& t) {
             // The image itself stays active; only its parent is switched off, and that must be
             // enough to take it out of the search.
             GameObject* holder = t.AddRect(nullptr, "holder", {10, 10});
             t.AddImage(&holder->transform(), "top", {100, 100});
             holder->SetActive(false);
         },
         "front"},
        {"raycastTarget false is skipped", [&](UiTest& t) { find(t, "front")->GetComponent<Image>()->raycastTarget = false; },
         "back"},
        {"a disabled graphic is skipped", [&](UiTest& t) { find(t, "front")->GetComponent<Image>()->enabled = false; }, "back"},
        {"a canvas group that blocks no touches",
         [&](UiTest& t) { find(t, "front")->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, "back"},
        {"a plain rect is no target",
         [&](UiTest& t) {
             // With both images off only the rect of the canvas itself lies under the touch, and
             // without a graphic it cannot be hit.
             find(t, "front")->SetActive(false);
             find(t, "back")->SetActive(false);
         },
         nullptr},
        {"clipped by a mask",
         [&](UiTest& t) {
             // The mask sits 200 units to the right and its image is shifted back to cover the
             // centre. The image's rect contains the touch but the mask's does not, so the touch
             // falls through to the front image.
             GameObject* mask = t.AddRect(nullptr, "mask", {10, 10}, {200, 0});
             mask->AddComponent<RectMask2D>();
             t.AddImage(&mask->transform(), "spill", {600, 600}, {-200, 0});
         },
         "front"},
        {"inside the mask is hit",
         [&](UiTest& t) {
             GameObject* mask = t.AddRect(nullptr, "mask", {10, 10});
             mask->AddComponent<RectMask2D>();
             t.AddImage(&mask->transform(), "spill", {600, 600});
         },
         "mask/spill"},
        {"a later canvas is on top", [](UiTest& t) { t.AddOverlay(0); }, "#Overlay/low"},
        {"a lower sorting order is below though later", [](UiTest& t) { t.AddOverlay(-1); }, "front"},
    };
    for (const Case& c : cases) {
        World& w = world;
        // A fresh pair of overlapping images for every case.
        for (const char* name : {"back", "front", "holder", "mask", "badge"})
            if (GameObject* old = w.Find(std::string("Canvas/") + name)) DestroyImmediate(old);
        // The overlay is a root object of its own, so removing the canvas children does not catch
        // it, and it would cover the cases that follow.
        if (GameObject* overlay = w.Find("Overlay")) DestroyImmediate(overlay);
        canvas->sortingOrder = 0;
        // The order matters: front is created second and is therefore the later sibling, drawn
        // over back.
        AddImage(nullptr, "back", {200, 200});
        AddImage(nullptr, "front", {100, 100});
        c.setup(*this);
        GameObject* hit = UiInput::RaycastTarget(world, ScreenAt({0, 0}));
        if (!c.expected) {
            EXPECT_EQ(hit, nullptr) << c.label;
            // Leaves before the expected path is read, which would otherwise go through a null
            // pointer.
            continue;
        }
        // A leading # marks a path from the scene root, needed for the second canvas. Other paths
        // get the canvas name in front.
        const std::string expected = c.expected[0] == '#' ? std::string(c.expected + 1) : std::string("Canvas/") + c.expected;
        ASSERT_NE(hit, nullptr) << c.label;
        EXPECT_EQ(hit->Path(), expected) << c.label;
    }
}

// --- buttons ---

class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        // The base setup has to come first, because AddImage places the button under the canvas it
        // creates.
        UiTest::SetUp();
        GameObject* object = AddImage(nullptr, "button", {100, 60});
        button = object->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        // Gives the new button one frame in the world before the first touch arrives.
        world.Step(1.0 / 60);
    }
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnReleaseInsideTheSameButtonOnly) {
    struct Case {
        const char* label;
        Vector2 press, release;
        int clicks;
    };
    const Case cases[] = {
        {"tap inside", {0, 0}, {10, 5}, 1},
        {"slide out before release", {0, 0}, {200, 0}, 0},
        {"press outside, release inside", {200, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        // The button reaches 50 units to each side, so x = 200 is clearly outside. A click needs
        // both the press and the release on the button, which the last two cases each break in one
        // half.
        Press(c.press);
        EXPECT_EQ(clicks, 0) << c.label << ": nothing on the press";
        MoveTo(c.release);
        Release(c.release);
        EXPECT_EQ(clicks, c.clicks) << c.label;
    }
}

TEST_F(ButtonTest, PressTintsTheTargetAndSwitchedOffButtonsSwallowTouches) {
    Image* image = button->GetComponent<Image>();
    image->color = {1, 0, 0, 1};
    Press({0, 0});
    EXPECT_TRUE(button->pressed());
    // The press shows in a separate tint, so the colour set by the game survives and nothing has
    // to be restored on release.
    EXPECT_EQ(image->tintColor, button->colors.pressed);
    EXPECT_EQ(image->color, (Color{1, 0, 0, 1}));  // the game's colour is left alone
    Release({0, 0});
    EXPECT_EQ(image->tintColor, button->colors.normal);

    // A button behind a switched-off one gets nothing.
    GameObject* behindObject = AddImage(nullptr, "behind", {300, 300});
    // Created last, the second button would lie in front. As first sibling it moves behind the
    // button under test.
    behindObject->transform().SetAsFirstSibling();
    int behindClicks = 0;
    behindObject->AddComponent<Button>()->onClick.AddListener([&] { ++behindClicks; });
    button->interactable = false;
    // The disabled tint appears with the next frame, not when the flag is set.
    Frame();
    EXPECT_EQ(image->tintColor, button->colors.disabled);
    Tap({0, 0});
    // The single click is the one from the press further up. The switched-off button still catches
    // the touch without reacting, so the one behind gets nothing either.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(behindClicks, 0);
}

TEST_F(ButtonTest, ScriptedClicksCheckVisibilityAndInteractable) {
    // Clicks without any pointer input, but under the same conditions as a touch: the return value
    // tells whether something could be clicked.
    EXPECT_TRUE(UiInput::Click(&button->gameObject()));
    EXPECT_EQ(clicks, 1);
    auto point = UiInput::ClickPoint(&button->gameObject());
    ASSERT_TRUE(point.has_value());
    // The point is in screen pixels, and the centre of a 640 x 1136 screen is (320, 568).
    EXPECT_NEAR(point->x, 320, kEps);
    EXPECT_NEAR(point->y, 568, kEps);

    // A label inside the button clicks the button.
    GameObject* label = AddRect(&button->transform(), "label", {50, 20});
    label->AddComponent<Text>()->text = "OK";
    // The text has no click handler of its own, so the call looks up through its parents and finds
    // the button.
    EXPECT_TRUE(UiInput::Click(label));
    EXPECT_EQ(clicks, 2);

    button->interactable = false;
    EXPECT_FALSE(UiInput::Click(&button->gameObject()));
    EXPECT_FALSE(UiInput::ClickPoint(&button->gameObject()).has_value());
    button->interactable = true;
    // A canvas group can switch off what lies below it although the button's own flag is still
    // true; both have to allow the click.
    button->gameObject().AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(UiInput::Click(&button->gameObject()));
    button->GetComponent<CanvasGroup>()->interactable = true;
    canvasObject->SetActive(false);
    EXPECT_FALSE(UiInput::Click(&button->gameObject()));
    canvasObject->SetActive(true);
    EXPECT_FALSE(UiInput::Click(AddImage(nullptr, "plain", {10, 10})));  // nothing to click there
    EXPECT_FALSE(UiInput::Click(nullptr));
    // None of the refused calls reached the listener.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ListenersBelongToTheirInstance) {
    Button copy(*button);
    // Copying a button leaves its listeners behind. A clone would otherwise call functions that
    // were registered for the original.
    EXPECT_EQ(copy.onClick.listenerCount(), 0);
    int order = 0;
    int first = 0, second = 0;
    button->onClick.RemoveAllListeners();
    const int token = button->onClick.AddListener([&] { first = ++order; });
    // Clears the list while it is being called. Invoke has to cope with that, and listeners are
    // called in the order they were added.
    button->onClick.AddListener([&] {
        second = ++order;
        button->onClick.RemoveAllListeners();
    });
    button->onClick.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(button->onClick.listenerCount(), 0);
    button->onClick.RemoveListener(token);  // already gone: harmless
}

TEST_F(UiTest, PointerOverUiCoversThePressUntilAfterItsRelease) {
    // A plain image without any handler is enough to make a press count as one on the UI.
    AddImage(nullptr, "panel", {100, 100});
    Press({0, 0});
    EXPECT_TRUE(UiInput::PointerOverUi());
    Release({0, 0});
    EXPECT_TRUE(UiInput::PointerOverUi()) << "the release frame still belongs to the UI press";
    // One frame without input has to pass before the press is forgotten.
    Frame();
    EXPECT_FALSE(UiInput::PointerOverUi());
    // The panel ends 50 units from the centre, so this press meets no graphic.
    Press({300, 300});
    EXPECT_FALSE(UiInput::PointerOverUi());
    Release({300, 300});
}

// --- slider ---

TEST_F(UiTest, SliderFollowsThePointerAndMovesItsFill) {
    GameObject* object = AddRect(nullptr, "slider", {200, 20});
    // The area stretches over the slider's full 200 units, so the fill's anchors are fractions of
    // that width.
    GameObject* area = AddRect(&object->transform(), "Fill Area", {0, 0}, {}, {0, 0}, {1, 1});
    AddImage(&area->transform(), "Fill", {0, 0});
    auto* slider = object->AddComponent<Slider>();
    // The slider needs a graphic of its own to be hit by the pointer where the fill has no width.
    object->AddComponent<Image>();
    slider->fillRectPath = "Fill Area/Fill";
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    Frame();

    Press({-100, 0});
    EXPECT_NEAR(slider->value(), 0, kEps);
    // The value is (x + 100) / 200, so 50 gives 0.75. The height of the pointer does not matter,
    // and x = 400 is held at 1.
    MoveTo({50, 5});
    EXPECT_NEAR(slider->value(), 0.75f, kEps);
    MoveTo({400, 0});
    EXPECT_NEAR(slider->value(), 1, kEps);
    Release({400, 0});
    // Listeners hear only about changes: the press at the left end keeps the value at 0, and the
    // release repeats 1, so neither adds an entry.
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 1}));
    RectTransform* fill = slider->fillRect();
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->anchorMax.x, 1, kEps);

    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    // Whole numbers round 3.4 to 3. The fill follows the rounded value, 3 of 10, which is 60 of
    // 200 units.
    slider->SetValue(3.4f);
    EXPECT_NEAR(slider->value(), 3, kEps);
    EXPECT_NEAR(fill->anchorMax.x, 0.3f, kEps);
    EXPECT_NEAR(fill->CanvasRect().width, 60, kEps);
    // This spot stands for 0.76 * 10 = 7.6, which rounds to 8.
    Press({-100 + 200 * 0.76f, 0});
    Release({-100 + 200 * 0.76f, 0});
    EXPECT_NEAR(slider->value(), 8, kEps);

    slider->interactable = false;
    Press({-100, 0});
    Release({-100, 0});
    EXPECT_NEAR(slider->value(), 8, kEps);
}

// --- scroll views ---

class ScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* object = AddImage(nullptr, "list", {200, 300});
        GameObject* viewport = AddRect(&object->transform(), "Viewport", {0, 0}, {}, {0, 0}, {1, 1});
        viewport->AddComponent<RectMask2D>();
        // Hangs from the viewport's top edge and is 900 units high against 300 visible, which
        // leaves 600 units to scroll.
        content = AddRect(&viewport->transform(), "Content", {0, 900}, {}, {0, 1}, {1, 1}, {0.5f, 1})->rectTransform();
        button = AddImage(&content->transform(), "Row", {180, 80}, {0, -50});
        // Anchors the row to the top of the content instead of its middle. The viewport's top is
        // at y = 150, so the row's centre is at 100 and it covers 60 to 140.
        button->rectTransform()->anchorMin = button->rectTransform()->anchorMax = {0.5f, 1};
        button->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        scroll = object->AddComponent<ScrollRect>();
        // Both paths are relative to the object that carries the scroll view.
        scroll->contentPath = "Viewport/Content";
        scroll->viewportPath = "Viewport";
        scroll->horizontal = false;
        Frame();
    }
    // The default of 240 frames is four seconds, long enough for springs and glides to come to
    // rest.
    void Settle(int frames = 240) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    GameObject* button = nullptr;
    int clicks = 0;
};

TEST_F(ScrollTest, DraggingMovesTheContentAndTakesThePressFromTheButton) {
    EXPECT_NEAR(scroll->viewportSize().y, 300, kEps);
    EXPECT_NEAR(scroll->contentSize().y, 900, kEps);
    // The normalized position runs from 1 at the top down to 0 at the bottom, against the
    // direction of the content position.
    EXPECT_NEAR(scroll->normalizedPosition().y, 1, kEps);  // starts at the top
    // Press on the row, drag upwards: the list scrolls, the row is not clicked.
    Press({0, 100});
    MoveTo({0, 104});
    EXPECT_NEAR(scroll->contentPosition().y, 0, kEps) << "under the drag threshold nothing moves";
    MoveTo({0, 160});
    MoveTo({0, 200});
    // From 100 to 200 the finger moved 100 units and so did the content: the distance spent under
    // the threshold is made up once the drag begins.
    EXPECT_NEAR(scroll->contentPosition().y, 100, kEps) << "the content stays under the finger";
    EXPECT_NEAR(scroll->normalizedPosition().y, 1 - 100.0f / 600.0f, kEps);
    Release({0, 200});
    // Once the drag starts the scroll view owns the press, so releasing over the list no longer
    // clicks the row.
    EXPECT_EQ(clicks, 0);
    // A press stops the moving list; a plain tap clicks the row.
    Press({0, -100});
    Release({0, -100});
    EXPECT_EQ(scroll->velocity, Vector2{});
    // Brings the row back to y = 100, where the next tap expects it.
    scroll->SetVerticalNormalizedPosition(1);
    Tap({0, 100});
    EXPECT_EQ(clicks, 1);
    // Scrolled out of the viewport, the row can no longer be touched.
    scroll->SetContentPosition({0, 200});
    Tap({0, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, ElasticListsSpringBackAndClampedOnesStopAtTheEnd) {
    // Pulling down past the top gives less than the finger moved, then springs back after release.
    Press({0, 0});
    MoveTo({0, -100});
    const float pulled = scroll->contentPosition().y;
    // The pull must be visible, so more than one unit, yet less than the 100 the finger travelled.
    EXPECT_LT(pulled, -1);
    EXPECT_GT(pulled, -100);
    Release({0, -100});
    Settle();
    EXPECT_NEAR(scroll->contentPosition().y, 0, 0.5f);

    // Clamped content cannot leave its range: 800 units of drag stop at 900 - 300 = 600, and there
    // is nothing to spring back from after release.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    Press({0, 0});
    MoveTo({0, 400});
    MoveTo({0, 800});
    EXPECT_NEAR(scroll->contentPosition().y, 600, kEps);
    Release({0, 800});
    Settle();
    EXPECT_NEAR(scroll->contentPosition().y, 600, kEps);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, kEps);

    scroll->SetVerticalNormalizedPosition(0.5f);
    // Half of the 600 units of scroll range.
    EXPECT_NEAR(scroll->contentPosition().y, 300, kEps);
}

TEST_F(ScrollTest, AFlickKeepsMovingAndSlowsDown) {
    std::vector<Vector2> reported;
    scroll->onValueChanged.AddListener([&](Vector2 v) { reported.push_back(v); });
    Press({0, 0});
    // Six moves of 20 units, one per frame, give the list a steady speed to keep after release.
    for (int i = 1; i <= 6; ++i) MoveTo({0, 20.0f * static_cast<float>(i)});
    Release({0, 120});
    const float atRelease = scroll->contentPosition().y;
    Frame();
    const float afterOne = scroll->contentPosition().y;
    Settle(30);
    const float later = scroll->contentPosition().y;
    EXPECT_GT(afterOne, atRelease);
    EXPECT_GT(later, afterOne);
    // At constant speed 30 frames would cover 30 times the distance of the first one, so anything
    // less means that it slowed down.
    EXPECT_LT(later - afterOne, (afterOne - atRelease) * 30) << "it decelerates";
    Settle(600);
    // The speed has to become exactly zero and not just shrink, otherwise the list would count as
    // moving indefinitely.
    EXPECT_EQ(scroll->velocity, Vector2{});
    EXPECT_LE(scroll->contentPosition().y, 600 + 0.5f);
    EXPECT_FALSE(reported.empty());
}

// --- input fields ---

class InputFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* object = AddImage(nullptr, "field", {300, 60});
        // No paths to these two children are set here, unlike for the slider and the scroll view,
        // yet the field must return them as its text component and placeholder.
        AddRect(&object->transform(), "Text", {0, 0}, {}, {0, 0}, {1, 1})->AddComponent<Text>();
        AddRect(&object->transform(), "Placeholder", {0, 0}, {}, {0, 0}, {1, 1})->AddComponent<Text>()->text = "Email";
        AddImage(nullptr, "elsewhere", {100, 100}, {0, 300});
        field = object->AddComponent<InputField>();
        field->onEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
        field->onValueChanged.AddListener([this](const std::string&) { ++changes; });
        // Records each request to open or close text input, in order.
        UiInput::SetTextInputHandler([this](bool on) { textInput.push_back(on); });
        Frame();
    }
    void Type(const std::string& text) {
        Input::TypeText(text);
        Frame();
    }
    // The key is let go only after the frame, so the field sees it held while it is updated.
    void Key(KeyCode key) {
        Input::KeyDown(key);
        Frame();
        Input::KeyUp(key);
    }
    InputField* field = nullptr;
    std::vector<std::string> ended;
    std::vector<bool> textInput;
    int changes = 0;
};

TEST_F(InputFieldTest, TapFocusesTypingEditsReturnEnds) {
    // Text that arrives while no field has the focus is dropped, not saved for the next one.
    Type("ignored");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->placeholder()->enabled);
    Tap({0, 0});
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(UiInput::focused(), field);
    EXPECT_EQ(textInput, (std::vector<bool>{true}));
    Type("ab");
    Type("\xC3\xA9");  // one code point in two bytes
    EXPECT_EQ(field->text(), "ab\xC3\xA9");
    EXPECT_FALSE(field->placeholder()->enabled);
    // Removes the whole two-byte character. Taking one byte would leave invalid UTF-8 behind.
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "ab");
    // Two batches of typing and one deletion: a batch counts as one change however many characters
    // it holds.
    EXPECT_EQ(changes, 3);
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
    EXPECT_EQ(field->textComponent()->text, "ab");

    // A press on another target also ends the edit.
    Tap({0, 0});
    // Focusing again keeps the old text, and typing adds to its end, which gives abc.
    Type("c");
    Tap({0, 300});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.back(), "abc");
}

TEST_F(InputFieldTest, LimitsAndEmailRulesFilterWhatIsTyped) {
    struct Case {
        InputField::ContentType type;
        // Zero means no limit.
        int limit;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {InputField::ContentType::Standard, 0, "hello world", "hello world"},
        {InputField::ContentType::Standard, 5, "hello world", "hello"},
        {InputField::ContentType::Standard, 0, "a\tb\nc", "abc"},
        {InputField::ContentType::Email, 0, "a b@c@d..e", "ab@cd.e"},
        {InputField::ContentType::Email, 0, "j\xC3\xBCrg+x@mail.de", "jrg+x@mail.de"},
    };
    for (const Case& c : cases) {
        field->contentType = c.type;
        field->characterLimit = c.limit;
        // Clears the text of the previous case without calling the listeners.
        field->SetTextWithoutNotify("");
        // The field accepts text only while focused, and a scripted click focuses it just as a tap
        // does.
        UiInput::Click(&field->gameObject());
        Type(c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.typed;
        field->DeactivateInputField();
    }
}

// --- scene data ---

TEST(UiLoad, ComponentsReadTheirSceneValues) {
    Log::SetEcho(false);
    // The loader finds components by their type name, so both sets have to be registered before
    // the tree is built.
    RegisterEngineComponents();
    RegisterUiComponents();
    const auto node = nlohmann::json::parse(R"({
        "name": "Score", "rect": {"size": [200, 80]},
        "components": [
            {"type": "Text", "text": "0", "fontSize": 48, "color": "#ffffff", "alignment": "UpperRight",
             "outline": {"color": "#000000", "distance": [2, -2]}, "gradient": {"top": "#fff", "bottom": "#a0a0a0"},
             "raycastTarget": false},
            {"type": "Button", "interactable": false, "colors": {"pressed": "#808080"}}
        ],
        "children": [
            {"name": "Bar", "components": [{"type": "Image", "sprite": null, "color": "#f00c", "imageType": "Filled",
                                            "fillMethod": "Horizontal", "fillOrigin": 1, "fillAmount": 0.25}]},
            {"name": "Bad", "components": [{"type": "Text", "alignment": "Sideways"}]}
        ]})");
    // The tree is built outside a world and owned by this pointer, so the components read below
    // live as long as the test.
    auto tree = BuildObjectTree(node, "test");
    ASSERT_NE(tree, nullptr);
    const Text* text = tree->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(text->fontSize, 48);
    EXPECT_EQ(text->alignment, TextAnchor::UpperRight);
    // The data has no enabled key: the presence of an outline entry switches it on, and the same
    // goes for the gradient.
    EXPECT_TRUE(text->outline.enabled);
    EXPECT_EQ(text->outline.distance, (Vector2{2, -2}));
    EXPECT_TRUE(text->gradient.enabled);
    EXPECT_EQ(text->gradient.top, Color::white());
    // The hex pair a0 is 160 of 255.
    EXPECT_NEAR(text->gradient.bottom.r, 160 / 255.0f, kEps);
    EXPECT_FALSE(text->raycastTarget);
    const Button* button = tree->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable);
    EXPECT_NEAR(button->colors.pressed.r, 128 / 255.0f, kEps);
    const Image* bar = tree->transform().Find("Bar")->gameObject().GetComponent<Image>();
    ASSERT_NE(bar, nullptr);
    // An explicit null sprite is valid data and leaves the image without one.
    EXPECT_EQ(bar->sprite, nullptr);
    EXPECT_EQ(bar->type, Image::Type::Filled);
    EXPECT_EQ(bar->fillMethod, Image::FillMethod::Horizontal);
    EXPECT_EQ(bar->fillOrigin, 1);
    EXPECT_NEAR(bar->fillAmount, 0.25f, kEps);
    // In the short form each digit stands for a doubled pair, so the alpha digit c becomes cc, and
    // 204 / 255 = 0.8.
    EXPECT_NEAR(bar->color.a, 0.8f, kEps);
    // An unknown alignment does not stop the load: the text is still created and falls back to the
    // centred setting.
    EXPECT_EQ(tree->transform().Find("Bad")->gameObject().GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
    // Types that the sample does not use are checked by name only, so that scenes can refer to
    // them.
    for (const char* type : {"Canvas", "Image", "Text", "Button", "Slider", "InputField", "ScrollRect", "RectMask2D",
                             "Mask", "MeshRenderer", "SpriteRenderer"})
        EXPECT_TRUE(ComponentRegistry::Has(type)) << type;
}

}  // namespace
}  // namespace engine
