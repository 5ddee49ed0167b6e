/*
 * Checks the world's object lifecycle, cloning, destruction and transform maths by running small
 * scenes frame by frame. A probe behaviour appends its label and the callback's name to one shared
 * list, and the tests compare that list with the exact expected order. The fixture gives each test
 * its own world and an empty list, and tests clear the list again midway to look at a single step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"
#include "platform/world.h"

namespace engine {
namespace {

std::vector<std::string> calls;

class Probe : public Behaviour<Probe> {
public:
    static constexpr const char* kTypeName = "Probe";
    // Read when a callback fires, so a new label shows only in later entries; those logged during
    // AddComponent still say "probe".
    std::string label = "probe";
    void Awake() override { calls.push_back(label + ":Awake"); }
    void OnEnable() override { calls.push_back(label + ":OnEnable"); }
    void Start() override { calls.push_back(label + ":Start"); }
    void Update() override { calls.push_back(label + ":Update"); }
    void OnDisable() override { calls.push_back(label + ":OnDisable"); }
    void OnDestroy() override { calls.push_back(label + ":OnDestroy"); }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
    }
    World world;
};

TEST_F(WorldTest, LifecycleRunsInFrameOrder) {
    GameObject* a = world.CreateObject("a");
    a->AddComponent<Probe>()->label = "a";  // Awake/OnEnable ran with the default label
    GameObject* b = world.CreateObject("b");
    b->SetActive(false);
    auto* pb = b->AddComponent<Probe>();
    pb->label = "b";
    calls.clear();
    world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Start", "a:Update"}));
    calls.clear();
    b->SetActive(true);
    world.Step(1.0 / 60);
    // b:Start comes before a:Update, so pending starts finish before updates begin. No b:Awake
    // appears, so activation is not what triggers Awake.
    EXPECT_EQ(calls, (std::vector<std::string>{"b:OnEnable", "b:Start", "a:Update", "b:Update"}));
    calls.clear();
    b->SetActive(false);
    world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:OnDisable", "a:Update"}));
}

TEST_F(WorldTest, InstantiateCopiesTheTreeAndNamesTheCopy) {
    // Built outside the world: its probe must log nothing, or the exact list checked below would
    // hold extra entries.
    GameObject templ("12");
    templ.transform().SetLocalPosition({1, 2, 3});
    auto child = std::make_unique<GameObject>("cells");
    child->AddComponent<Probe>()->label = "cell";
    templ.transform().AdoptChild(std::move(child));
    GameObject* parent = world.CreateObject("tray");
    GameObject* copy = Instantiate(templ, &parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "12(Clone)");
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().name(), "cells");
    EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    // The entries say "cell", not "probe", so the label has to be copied before the clone's Awake
    // runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"cell:Awake", "cell:OnEnable"}));
    EXPECT_EQ(world.Find("tray/12(Clone)/cells"), &copy->transform().GetChild(0)->gameObject());
}

TEST_F(WorldTest, DestroyWaitsForTheEndOfTheFrameDestroyImmediateDoesNot) {
    GameObject* a = world.CreateObject("a");
    a->AddComponent<Probe>()->label = "a";
    // Kept because the pointer must not be used once the object is gone; the id can still be
    // queried.
    const auto id = a->id();
    Destroy(a);
    EXPECT_TRUE(world.IsAlive(id));
    world.Step(1.0 / 60);
    EXPECT_FALSE(world.IsAlive(id));
    EXPECT_EQ(calls.back(), "a:OnDestroy");

    GameObject* b = world.CreateObject("b");
    GameObject* c = world.CreateObject("c", &b->transform());
    const auto cid = c->id();
    DestroyImmediate(b);
    // Destroying b takes its child c along, with no Step in between.
    EXPECT_FALSE(world.IsAlive(cid));
    EXPECT_EQ(world.Find("b"), nullptr);
}

TEST_F(WorldTest, DelayedDestroyCountsGameTime) {
    GameObject* a = world.CreateObject("a");
    const auto id = a->id();
    Destroy(a, 0.5f);
    // 29 steps make about 0.483 s, short of the 0.5 s delay; the thirtieth reaches it.
    for (int i = 0; i < 29; ++i) world.Step(1.0 / 60);
    EXPECT_TRUE(world.IsAlive(id));
    world.Step(1.0 / 60);
    EXPECT_FALSE(world.IsAlive(id));
}

TEST_F(WorldTest, SetParentKeepsWorldValuesOnRequest) {
    GameObject* p = world.CreateObject("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = world.CreateObject("c");
    c->transform().SetLocalPosition({12, 4, 0});
    // With true the world position stays, so the local one becomes (12 - 10) / 2 = 1 and 4 / 2 =
    // 2.
    c->transform().SetParent(&p->transform(), true);
    EXPECT_NEAR(c->transform().localPosition().x, 1, 1e-5);
    EXPECT_NEAR(c->transform().localPosition().y, 2, 1e-5);
    EXPECT_NEAR(c->transform().lossyScale().x, 1, 1e-5);
    GameObject* d = world.CreateObject("d");
    d->transform().SetLocalPosition({1, 1, 0});
    // With false the local values stay, so world x becomes 10 + 2 * 1 = 12.
    d->transform().SetParent(&p->transform(), false);
    EXPECT_NEAR(d->transform().position().x, 12, 1e-5);
    EXPECT_EQ(p->transform().GetChild(1), &d->transform());
    d->transform().SetSiblingIndex(0);
    EXPECT_EQ(p->transform().GetChild(0), &d->transform());
}

TEST_F(WorldTest, RotationComposesThroughParents) {
    GameObject* p = world.CreateObject("p");
    // A quarter turn about z carries the child's local (1, 0, 0) to (0, 1, 0).
    p->transform().SetLocalEulerAngles({0, 0, 90});
    GameObject* c = world.CreateObject("c", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(c->transform().position().x, 0, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 1, 1e-5);
    c->transform().SetLocalEulerAngles({0, 0, -90});
    // 90 and -90 cancel; the angle must come back near 0, as 360 would fail.
    EXPECT_NEAR(c->transform().eulerAngles().z, 0, 1e-3);
    // Three different angles, so a swapped axis would show in the round trip.
    const Vector3 angles{30, 40, 50};
    const Vector3 back = Quaternion::Euler(angles).EulerAngles();
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 40, 1e-3);
    EXPECT_NEAR(back.z, 50, 1e-3);
}

}  // namespace
}  // namespace engine
