#pragma once
// The real scene with the tool panel revealed (as the star bar reveals it) and coins to spend: the rotate
// switch is pressed and pieces are tapped with pointer events, the way a player does it.
#include <string>

#include "board/ui_manager.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/prefs.h"
#include "platform/rect_transform.h"
#include "platform/ui.h"
#include "scenario_world.h"

namespace brevora::scenario {

class ToolPanelWorld : public ScenarioWorld {
protected:
    static constexpr const char* kSwitchButton = "Canvas/prop/rotatorbtn";

    void SetUp() override {
        ScenarioWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(UIManager::Instance, nullptr);
        SetCoins(5);
        builder().RotaterFade(true);
        ASSERT_TRUE(Settle());
        TakeEvents();
    }

    // The balance, shown on the counter as a game start would show it.
    void SetCoins(int coins) {
        engine::Prefs::SetInt("Coin", coins);
        if (builder().coin) builder().coin->text = std::to_string(coins);
    }

    UIManager& ui() { return *UIManager::Instance; }

    // A press and release on the switch button; the error of the click, or nothing.
    std::optional<std::string> PressSwitch() {
        auto problem = Script("click " + std::string(kSwitchButton));
        if (!problem && !Settle()) problem = "the switch did not settle";
        return problem;
    }
    void SwitchOn() {
        ASSERT_FALSE(ui().rotatorswitch);
        ASSERT_EQ(PressSwitch(), std::nullopt);
        ASSERT_TRUE(ui().rotatorswitch);
    }

    // A short tap on the piece resting in a tray slot ("0".."2") or the hold box ("box"): press, one
    // frame, release, and the turn played out.
    void Tap(const std::string& where) {
        engine::GameObject* holder = where == "box" ? builder().box : Slot(where[0] - '0');
        ASSERT_NE(holder, nullptr);
        for (int i = 0; i < 600 && !(control().isuse && control().rotating && !control().Busy()); ++i) host().RunFrame();
        auto* collider = holder->GetComponent<engine::BoxCollider>();
        ASSERT_NE(collider, nullptr);
        const engine::Vector3 centre = (collider->WorldMin() + collider->WorldMax()) * 0.5f;
        const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(centre);
        host().QueueInput({InputEvent::Kind::Down, {screen.x, screen.y}});
        host().RunFrame();
        host().QueueInput({InputEvent::Kind::Up, {screen.x, screen.y}});
        host().RunFrame();
        ASSERT_TRUE(Settle());
    }
    void Taps(const std::string& where, int times) {
        for (int i = 0; i < times; ++i) Tap(where);
    }

    // The state dump's view of the switch.
    nlohmann::ordered_json Rotator() { return Dump()["rotator"]; }
    std::vector<bool> Icons() {
        std::vector<bool> shown;
        const nlohmann::ordered_json rotator = Rotator();
        for (const auto& icon : rotator["icons"]) shown.push_back(icon.get<bool>());
        return shown;
    }
    int Analytics(const std::vector<nlohmann::ordered_json>& events, const std::string& name) {
        int count = 0;
        for (const auto& event : events) count += event.contains("analytics") && event["analytics"] == name ? 1 : 0;
        return count;
    }
    static float EulerZ(engine::GameObject* object) { return object->transform().eulerAngles().z; }
    static float WorldY(engine::GameObject* object) { return object->transform().position().y; }
    float RestY(engine::GameObject* piece, int turns) {
        return piece->transform().parent()->position().y + Prop(piece).rotateoffestY[turns] * builder().zoom;
    }
    std::string PatternSprite() {
        return ui().rotatorpattern && ui().rotatorpattern->sprite ? ui().rotatorpattern->sprite->path : "";
    }
    float CounterWidth() { return builder().coingroove->rectTransform()->sizeDelta.x; }
};

}  // namespace brevora::scenario
