/*
 * Tests the in-game pop-ups from the request through NuvelUtil to the answer handed back, and the
 * haptic calls of the same class. The pop-up tests ask for a view, find it as a clone under the
 * canvas and press its buttons with Tap. Tap sends pointer events and runs Frame, so a press goes
 * through UiInput and the world step instead of calling a button's handler directly. Record
 * supplies a callback that stores the answers in the fixture for comparison, and the log capture
 * shows whether errors were reported.
 */
#include "framework/util/native_popups.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/util/nuvel_util.h"
#include "platform/camera.h"
#include "platform/component_registry.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "test_support.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::UiInput;
using engine::test_support::LogCapture;
using nuvel::NativeMessageType;
using nuvel::NuvelUtil;

// A scene with a camera and a canvas, the real pop-up templates, and presses fed through the engine's
// pointer input exactly as the host feeds them.
class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        engine::Resources::SetRoot(BREVORA_SOURCE_DIR "/assets");
        world.CreateObject("Camera")->AddComponent<engine::Camera>();
    }

    // Kept out of SetUp because some tests need a scene without a canvas, or with a bare object of
    // that name.
    GameObject* AddCanvas(const std::string& name = "Canvas") {
        GameObject* object = world.CreateObject(name);
        object->AddComponent<engine::RectTransform>()->sizeDelta = {640, 1136};
        object->AddComponent<engine::Canvas>();
        return object;
    }
    void Frame() {
        // Input is processed before the world steps, so a click's effects are already there for
        // the step of the same frame. NewFrame comes last, so a press set before Frame is still
        // there for Process to see.
        UiInput::Process(world);
        world.Step(1.0 / 60);
        Input::NewFrame();
    }
    // Press and release over the object's centre, one frame each.
    void Tap(GameObject* target) {
        const std::optional<engine::Vector2> point = UiInput::ClickPoint(target);
        // A failed ASSERT leaves only Tap, not the calling test, so the caller goes on and its own
        // checks run without the press having happened.
        ASSERT_TRUE(point.has_value()) << target->Path() << " cannot be pressed";
        Input::PointerDown(*point);
        Frame();
        Input::PointerUp(*point);
        Frame();
    }
    GameObject* View(GameObject* canvas, const std::string& type) const {
        // The name is built from the view type alone, so two open pop-ups of one type cannot be
        // told apart this way. Null means no such view is open, which the tests use to check
        // closing.
        engine::Transform* found = canvas->transform().Find(type + "(Clone)");
        return found ? &found->gameObject() : nullptr;
    }
    static std::string TextOf(GameObject* view, const std::string& path) {
        engine::Transform* found = view->transform().Find(path);
        // A missing object gives a marker with its path, so the failed comparison prints what was
        // looked for. An object that is found must carry a Text component.
        return found ? found->gameObject().GetComponent<engine::Text>()->text : "<missing " + path + ">";
    }

    // Declared before world, so it is destroyed after it: members go in reverse order.
    LogCapture log;
    engine::World world;
    std::vector<NativeMessageType> answers;
    nuvel::NativeAnswer Record() {
        // The callback captures this, so it may be called only while the fixture is alive.
        return [this](NativeMessageType answer) { answers.push_back(answer); };
    }

private:
};

TEST_F(PopupTest, EachButtonGivesItsAnswer) {
    struct Case {
        std::string kind;    // the view type
        std::string button;  // its child under Panel
        NativeMessageType answer;
    };
    const std::vector<Case> cases = {
        {"PopupsMessageView", "Ok", NativeMessageType::OK},
        {"PopupsDialogView", "Yes", NativeMessageType::YES},
        {"PopupsDialogView", "No", NativeMessageType::NO},
        {"PopupsRateUsView", "Rate", NativeMessageType::RATE},
        {"PopupsRateUsView", "Remind", NativeMessageType::REMIND},
        {"PopupsRateUsView", "Declined", NativeMessageType::DECLINED},
    };
    // One canvas serves all the cases, so each pop-up has to close before the next of its kind
    // opens, or View could return the old one.
    GameObject* canvas = AddCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.button);
        answers.clear();
        NuvelUtil& util = NuvelUtil::Instance();
        std::string holderName;
        if (c.kind == "PopupsMessageView") {
            util.ShowMessage("Saved", "Your board is saved.", "Fine", Record());
            holderName = "NativeInGameMessage";
        } else if (c.kind == "PopupsDialogView") {
            util.ShowDialog("Quit?", "Leave this game?", "Leave", "Stay", Record());
            holderName = "NativeInGameDialog";
        } else {
            util.ShowRateUs("Enjoying it?", "Rate the game", "Sure", "Later", "Never", Record());
            holderName = "NativeInGameRateUs";
        }
        GameObject* view = View(canvas, c.kind);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(world.Find(holderName), nullptr);
        Tap(&view->transform().Find("Panel/" + c.button)->gameObject());
        // Comparing the whole list also catches a second answer from a single press; that is why
        // it is cleared for each case.
        EXPECT_EQ(answers, std::vector<NativeMessageType>{c.answer});
        // Both the view and its holder are gone after the frame.
        EXPECT_EQ(View(canvas, c.kind), nullptr);
        EXPECT_EQ(world.Find(holderName), nullptr);
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PopupTest, TheViewShowsTheCallersTexts) {
    GameObject* canvas = AddCanvas();
    NuvelUtil::Instance().ShowRateUs("Enjoying Brevora?", "Tell us — ★★★★★", "Rate", "Remind me", "No thanks");
    GameObject* view = View(canvas, "PopupsRateUsView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TextOf(view, "Panel/Title"), "Enjoying Brevora?");
    EXPECT_EQ(TextOf(view, "Panel/Message"), "Tell us — ★★★★★");
    EXPECT_EQ(TextOf(view, "Panel/Rate/Label"), "Rate");
    EXPECT_EQ(TextOf(view, "Panel/Remind/Label"), "Remind me");
    EXPECT_EQ(TextOf(view, "Panel/Declined/Label"), "No thanks");

    // The calls from here on leave out the button labels, so the expected texts are the default
    // ones. The earlier pop-ups stay open, and their different view types keep the lookups apart.
    NuvelUtil::Instance().ShowDialog("Title", "Message");
    GameObject* dialog = View(canvas, "PopupsDialogView");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, "Panel/Yes/Label"), "Yes");
    EXPECT_EQ(TextOf(dialog, "Panel/No/Label"), "No");
    NuvelUtil::Instance().ShowMessage("Title", "Message");
    EXPECT_EQ(TextOf(View(canvas, "PopupsMessageView"), "Panel/Ok/Label"), "OK");
}

TEST_F(PopupTest, AMessageWithoutCallbackClosesSilently) {
    GameObject* canvas = AddCanvas();
    NuvelUtil::Instance().ShowMessage("Hello", "No one listens");
    GameObject* view = View(canvas, "PopupsMessageView");
    ASSERT_NE(view, nullptr);
    // No callback was passed, so the press must close the pop-up with no one to tell.
    Tap(&view->transform().Find("Panel/Ok")->gameObject());
    EXPECT_EQ(View(canvas, "PopupsMessageView"), nullptr);
    EXPECT_EQ(world.Find("NativeInGameMessage"), nullptr);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PopupTest, PopupsAreIndependent) {
    GameObject* canvas = AddCanvas();
    std::vector<NativeMessageType> first;
    NuvelUtil::Instance().ShowDialog("One", "first", "Yes", "No",
                                     [&first](NativeMessageType answer) { first.push_back(answer); });
    NuvelUtil::Instance().ShowDialog("Two", "second", "Yes", "No", Record());
    // Both dialogs have the same clone name, so they are picked by child index here and not
    // through View; the later one has the higher index.
    ASSERT_EQ(canvas->transform().childCount(), 2);
    // The newer one lies on top and takes the press; the older one stays open.
    GameObject* top = &canvas->transform().GetChild(1)->gameObject();
    EXPECT_EQ(TextOf(top, "Panel/Title"), "Two");
    Tap(&top->transform().Find("Panel/No")->gameObject());
    EXPECT_EQ(answers, std::vector<NativeMessageType>{NativeMessageType::NO});
    // Each dialog has its own receiver, so an answer sent to the wrong one would show up in this
    // list.
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(canvas->transform().childCount(), 1);
    GameObject* remaining = &canvas->transform().GetChild(0)->gameObject();
    EXPECT_EQ(TextOf(remaining, "Panel/Title"), "One");
    Tap(&remaining->transform().Find("Panel/Yes")->gameObject());
    EXPECT_EQ(first, std::vector<NativeMessageType>{NativeMessageType::YES});
}

TEST_F(PopupTest, TheShadeKeepsPressesFromWhatLiesBelow) {
    GameObject* canvas = AddCanvas();
    GameObject* below = world.CreateObject("Below", &canvas->transform());
    below->AddComponent<engine::RectTransform>()->sizeDelta = {640, 100};
    // The canvas is 1136 high, so its lower edge is at -568; the button is 100 high and covers
    // -550 to -450, which lies inside it.
    below->transform().SetLocalPosition({0, -500, 0});
    below->AddComponent<engine::Image>();
    int belowClicks = 0;
    below->AddComponent<engine::Button>()->onClick.AddListener([&belowClicks] { ++belowClicks; });
    NuvelUtil::Instance().ShowMessage("Over", "everything", "OK", Record());
    // The press is sent by position and not through Tap, which would stop if the covered button
    // offered no point to click.
    Input::PointerDown(canvas->GetComponent<engine::Canvas>()->CanvasToScreen({0, -500}));
    Frame();
    Input::PointerUp(canvas->GetComponent<engine::Canvas>()->CanvasToScreen({0, -500}));
    Frame();
    EXPECT_EQ(belowClicks, 0);
    // A press on the shade does not count as an answer either, and the pop-up stays open.
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(View(canvas, "PopupsMessageView"), nullptr);
}

TEST_F(PopupTest, WithoutACanvasComponentTheObjectNamedCanvasHoldsThePopup) {
    // An object named "Canvas" that carries no canvas component.
    GameObject* canvas = world.CreateObject("Canvas");
    // AddCanvas is not used because it would add the component. View still works, as it searches
    // the transform only.
    canvas->AddComponent<engine::RectTransform>()->sizeDelta = {640, 1136};
    NuvelUtil::Instance().ShowMessage("Found", "by name");
    EXPECT_NE(View(canvas, "PopupsMessageView"), nullptr);
}

TEST_F(PopupTest, WithoutACanvasNothingIsShown) {
    NuvelUtil::Instance().ShowDialog("Nowhere", "to go", "Yes", "No", Record());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("no canvas"), std::string::npos);
    // The holder stays until the scene goes; no answer ever comes.
    EXPECT_NE(world.Find("NativeInGameDialog"), nullptr);
    // One frame is run to show that no answer arrives late.
    Frame();
    EXPECT_TRUE(answers.empty());
}

TEST_F(PopupTest, AMissingTemplateShowsNothing) {
    GameObject* canvas = AddCanvas();
    // The root is not put back here, because SetUp sets the real one again for the next test of
    // this fixture.
    engine::Resources::SetRoot(BREVORA_SOURCE_DIR "/assets/no-such-folder");
    NuvelUtil::Instance().ShowMessage("No", "template");
    EXPECT_EQ(canvas->transform().childCount(), 0);
    EXPECT_FALSE(log.errors.empty());
}

// --- Haptics and addresses ---

TEST_F(PopupTest, VibrationsGoToTheDeviceAndTheTapEngineDoesNothing) {
    NuvelUtil& util = NuvelUtil::Instance();
    util.Vibrate(50L);
    util.Vibrate(std::vector<long>{0, 100, 30, 200}, -1);
    util.CancelVibrate();
    util.Vibrate(nuvel::VibrateType::POP);
    util.TapEngineSelection();
    util.TapEngineImpact(nuvel::TapEngineImpactType::HEAVY);
    util.TapEngineNotification(nuvel::TapEngineNotificationType::SUCCESS);
    int opened = 0;
    engine::Device::SetUrlOpenerForTest([&opened](const std::string&) { return ++opened > 0; });
    util.OpenURL("https://example.com/");
    EXPECT_FALSE(util.IsSupportTapEngine());
    // The opener set above would have raised this counter, so zero shows that OpenURL did not
    // reach it.
    EXPECT_EQ(opened, 0);

    std::vector<int> lengths;
    for (const engine::DeviceEvent& event : engine::Device::TakeEvents()) {
        ASSERT_EQ(event.kind, engine::DeviceEvent::Kind::Vibrate);
        lengths.push_back(event.milliseconds);
    }
    // The pattern alternates waits and pulses: 0 and 30 are waits, so it gives 100 and 200.
    // Together with the single 50 that makes three events, and the exact comparison shows that the
    // cancel, POP and tap engine calls add none.
    EXPECT_EQ(lengths, (std::vector<int>{50, 100, 200}));
}

TEST_F(PopupTest, VibrationIgnoresTheSwitches) {
    engine::test_support::TempFolder data;
    engine::Files::SetDataFolder(data.path());
    NuvelUtil& util = NuvelUtil::Instance();
    util.ClearCachesForTests();
    util.SetVibrateEnabled(false);
    util.SetVibrationEnabled(false);
    util.Vibrate(40L);
    const auto events = engine::Device::TakeEvents();
    // Both switches are off and the event is still recorded, so a caller that wants to respect
    // them has to check them before calling Vibrate.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].milliseconds, 40);
    // Cleared again so that the switched-off values do not carry over into later tests, which
    // share the same instance.
    util.ClearCachesForTests();
    engine::Files::SetDataFolder({});
}

}  // namespace
