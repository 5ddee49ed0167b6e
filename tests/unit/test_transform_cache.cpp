// The world values a transform keeps, activeInHierarchy and the per-frame component lists, checked
// against what a walk up the tree computes from the local values at the moment of the check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/rect_transform.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {
namespace {

// Components append a line to this shared list from Start and Update, and the frame tests compare
// it with the exact sequence they expect after World::Step. The cache tests build a Tree, read its
// values so that they are cached, make one change and then compare the objects with the Walked
// functions, which recompute from local values and share nothing with the cache. The fixture
// empties the list before a test, and a test that checks the list after several steps clears it in
// between.
std::vector<std::string> calls;

// Logs both calls under its label, so that several counters in one world can be told apart in the
// list.
class Counter : public Behaviour<Counter> {
public:
    static constexpr const char* kTypeName = "Counter";
    std::string label = "counter";
    void Start() override { calls.push_back(label + ":Start"); }
    void Update() override { calls.push_back(label + ":Update"); }
};

// Starts, but has nothing to do each frame.
class Quiet : public Behaviour<Quiet> {
public:
    static constexpr const char* kTypeName = "Quiet";
    void Start() override { calls.push_back("quiet:Start"); }
};

// Gets its Update from a type made with Behaviour of another type.
class LoudQuiet : public Quiet {
public:
    static constexpr const char* kTypeName = "LoudQuiet";
    // The base is Behaviour of Quiet, so the type name and the copy have to be given again here. A
    // copy made as a Quiet would lose the Update.
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LoudQuiet>(*this); }
    void Update() override { calls.push_back("loud:Update"); }
};

// Adds a component from its Start and another from its first Update.
class Spawner : public Behaviour<Spawner> {
public:
    static constexpr const char* kTypeName = "Spawner";
    void Start() override {
        calls.push_back("spawner:Start");
        // The label is set after AddComponent returns, so the expected fromStart:Start also shows
        // that Start does not run inside AddComponent. Otherwise the list would hold
        // counter:Start.
        gameObject().AddComponent<Counter>()->label = "fromStart";
    }
    void Update() override {
        calls.push_back("spawner:Update");
        // Without this flag each frame would add one more counter, and the second frame's expected
        // list would not hold.
        if (spawned) return;
        spawned = true;
        gameObject().AddComponent<Counter>()->label = "fromUpdate";
    }
    bool spawned = false;
};

// The walks an uncached transform does, written out from the local values.
Vector3 WalkedPosition(const Transform& t) {
    Vector3 p = t.localPosition();
    // Each ancestor scales the point, turns it and then shifts it, in that order, from the nearest
    // one up to the root. In Tree, leaf at (3, 0, 0) is scaled by child's 0.5 to (1.5, 0, 0) and
    // shifted to (2, -1.5, 2), child having no rotation set. That is its place in parent's space,
    // and the loop goes on with parent and grandparent.
    for (const Transform* a = t.parent(); a; a = a->parent())
        p = a->localPosition() + a->localRotation().Rotate(Vector3::Scale(a->localScale(), p));
    return p;
}

Quaternion WalkedRotation(const Transform& t) {
    // The parent's rotation stands on the left, and the recursion groups the products from the
    // root down. Another grouping is equal in mathematics but can differ in the last bits of a
    // float, which the exact comparison would report.
    return t.parent() ? WalkedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

Vector3 WalkedScale(const Transform& t) {
    // Multiplies per axis and ignores rotation. With parent at scale one, child gets (2, 3, 1)
    // times 0.5, which is (1, 1.5, 0.5).
    return t.parent() ? Vector3::Scale(WalkedScale(*t.parent()), t.localScale()) : t.localScale();
}

bool WalkedActive(const GameObject& object) {
    // The object's own flag is tested first, then each ancestor's. In Tree, stored is inactive
    // although its own flag is set, because shelf is off.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

void ForEachObject(const GameObject& object, const std::function<void(const GameObject&)>& f) {
    // Visits a parent before its children and does not skip inactive objects, so the values under
    // an inactive shelf are checked too.
    f(object);
    for (auto& child : object.transform().children()) ForEachObject(*child, f);
}

void ForEachObject(const World& world, const std::function<void(const GameObject&)>& f) {
    for (auto& root : world.roots()) ForEachObject(*root, f);
}

// Reads every cached value, so that a change afterwards has something stale to leave behind.
void ReadAll(const World& world) {
    ForEachObject(world, [](const GameObject& o) {
        (void)o.transform().position();
        (void)o.transform().rotation();
        (void)o.transform().lossyScale();
        (void)o.activeInHierarchy();
    });
}

// Exact: the cache must give the very floats the walk gives, or replays would drift.
void ExpectMatchesWalk(const World& world, const std::string& change) {
    ForEachObject(world, [&](const GameObject& o) {
        const Transform& t = o.transform();
        // The change and the object's path go into each failure message, since one loop covers
        // many changes and objects.
        const std::string where = change + ": " + o.Path();
        EXPECT_EQ(t.position(), WalkedPosition(t)) << where;
        const Quaternion r = t.rotation();
        const Quaternion walked = WalkedRotation(t);
        // Compared field by field without tolerance. A quaternion and its negation describe the
        // same turn but would fail here.
        EXPECT_TRUE(r.x == walked.x && r.y == walked.y && r.z == walked.z && r.w == walked.w) << where;
        EXPECT_EQ(t.lossyScale(), WalkedScale(t)) << where;
        EXPECT_EQ(o.activeInHierarchy(), WalkedActive(o)) << where;
        // A component counts as active only if its own enabled flag is set and the whole chain
        // above its object is active.
        for (auto& component : o.components())
            EXPECT_EQ(component->isActiveAndEnabled(), component->enabled && WalkedActive(o)) << where;
    });
}

// Two roots with rotations and uneven scales four levels deep, and an inactive shelf holding one object.
struct Tree {
    Tree() {
        grandparent = world.CreateObject("grandparent");
        grandparent->transform().SetLocalPosition({10, -4, 1});
        grandparent->transform().SetLocalEulerAngles({0, 0, 30});
        grandparent->transform().SetLocalScale({2, 3, 1});
        parent = world.CreateObject("parent", &grandparent->transform());
        parent->transform().SetLocalPosition({1, 2, 0});
        parent->transform().SetLocalEulerAngles({10, 0, -45});
        child = world.CreateObject("child", &parent->transform());
        child->transform().SetLocalPosition({0.5f, -1.5f, 2});
        child->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        leaf = world.CreateObject("leaf", &child->transform());
        leaf->transform().SetLocalPosition({3, 0, 0});
        // This counter is made before the one on stored. The expected lists rely on that, because
        // components run in creation order: leaf comes before stored even after stored has moved.
        leaf->AddComponent<Counter>()->label = "leaf";
        other = world.CreateObject("other");
        other->transform().SetLocalPosition({-7, 5, 0});
        other->transform().SetLocalEulerAngles({0, 20, 90});
        other->transform().SetLocalScale({1.5f, 1.5f, 2});
        shelf = world.CreateObject("shelf");
        shelf->SetActive(false);
        stored = world.CreateObject("stored", &shelf->transform());
        stored->transform().SetLocalPosition({4, 4, 0});
        stored->AddComponent<Counter>()->label = "stored";
    }

    World world;
    // Plain pointers for the changes to use. After parent is destroyed they must not be followed
    // for it or what was below it; ExpectMatchesWalk starts from the world's roots and does not
    // need them.
    GameObject* grandparent = nullptr;
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    GameObject* leaf = nullptr;
    GameObject* other = nullptr;
    GameObject* shelf = nullptr;
    GameObject* stored = nullptr;
};

class TransformCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives a single test, so entries left by an earlier one would break the exact
        // comparisons.
        calls.clear();
    }
};

TEST_F(TransformCacheTest, EveryChangeReachesTheCachedValuesBelowIt) {
    struct Change {
        const char* name;
        std::function<void(Tree&)> apply;
    };
    const std::vector<Change> changes = {
        {"grandparent local position", [](auto& t) { t.grandparent->transform().SetLocalPosition({-3, 8, 0}); }},
        {"grandparent local scale", [](auto& t) { t.grandparent->transform().SetLocalScale({0.25f, 4, 1}); }},
        {"parent local euler angles", [](auto& t) { t.parent->transform().SetLocalEulerAngles({0, 45, 15}); }},
        {"parent local rotation",
         [](auto& t) { t.parent->transform().SetLocalRotation(Quaternion::Euler({5, 5, 5})); }},
        {"child world position", [](auto& t) { t.child->transform().SetPosition({1, 1, 1}); }},
        {"parent world rotation", [](auto& t) { t.parent->transform().SetRotation(Quaternion::Euler({0, 0, 60})); }},
        {"child to other, world values stay",
         [](auto& t) { t.child->transform().SetParent(&t.other->transform(), true); }},
        {"child to other, local values stay",
         [](auto& t) { t.child->transform().SetParent(&t.other->transform(), false); }},
        {"child to the root", [](auto& t) { t.child->transform().SetParent(nullptr, true); }},
        {"parent to the shelf, local values stay",
         [](auto& t) { t.parent->transform().SetParent(&t.shelf->transform(), false); }},
        {"stored out of the shelf", [](auto& t) { t.stored->transform().SetParent(&t.leaf->transform(), false); }},
        {"grandparent inactive", [](auto& t) { t.grandparent->SetActive(false); }},
        {"shelf active", [](auto& t) { t.shelf->SetActive(true); }},
        {"child inactive, then grandparent inactive and active again",
         [](auto& t) {
             // Child's own flag must survive the round trip. At the end grandparent and parent are
             // active again, while child and leaf stay inactive.
             t.child->SetActive(false);
             t.grandparent->SetActive(false);
             t.grandparent->SetActive(true);
         }},
        {"leaf moved to first sibling", [](auto& t) {
             t.world.CreateObject("sibling", &t.child->transform());
             // Sending leaf to the end first makes the move to index 0 a real reordering. As an
             // only child it would have nowhere to move.
             t.leaf->transform().SetAsLastSibling();
             t.leaf->transform().SetSiblingIndex(0);
         }},
        {"copy of the parent under the shelf",
         [](auto& t) { Instantiate(*t.parent, &t.shelf->transform()); }},
        {"copy of the parent under other, world values stay",
         [](auto& t) { Instantiate(*t.parent, &t.other->transform(), true); }},
        {"free tree adopted under the leaf",
         [](auto& t) {
             // The subtree is complete, with inner already off, before it enters the world in one
             // AdoptChild call. Ownership moves with each call, so neither pointer may be used
             // afterwards. The check expects free to be active and inner inactive.
             auto tree = std::make_unique<GameObject>("free");
             tree->transform().SetLocalPosition({2, 2, 2});
             auto inner = std::make_unique<GameObject>("inner");
             inner->SetActive(false);
             tree->transform().AdoptChild(std::move(inner));
             t.leaf->transform().AdoptChild(std::move(tree));
         }},
        {"parent destroyed at once", [](auto& t) { DestroyImmediate(t.parent); }},
        {"parent destroyed at the end of the frame",
         [](auto& t) {
             // The step is part of the change because Destroy takes effect at the end of a frame.
             // Without it the first check would still meet parent in the tree.
             Destroy(t.parent);
             t.world.Step(1.0 / 60);
         }},
    };
    for (const Change& change : changes) {
        // A new tree for each change keeps one change from hiding the failure of another. ReadAll
        // must come before apply: a value not read yet would be computed fresh and match even if
        // the change failed to mark it stale.
        Tree tree;
        ReadAll(tree.world);
        change.apply(tree);
        ExpectMatchesWalk(tree.world, change.name);
        // The second check catches values that a frame itself leaves stale, for example after
        // deferred work.
        tree.world.Step(1.0 / 60);
        ExpectMatchesWalk(tree.world, std::string(change.name) + ", a frame later");
    }
}

TEST_F(TransformCacheTest, ARectMovedByItsAnchoredPositionMovesItsChildren) {
    Tree t;
    auto* rect = t.parent->AddComponent<RectTransform>();
    // Read after the component is added, so that only the anchored position can be what refreshes
    // child and leaf.
    ReadAll(t.world);
    rect->SetAnchoredPosition({40, -25});
    ExpectMatchesWalk(t.world, "anchored position");
    EXPECT_EQ(t.parent->transform().localPosition(), Vector3(40, -25, 0));
}

TEST_F(TransformCacheTest, ObjectsBuiltOutsideTheWorldKeepTheirActiveStateWhenTheyEnter) {
    Tree t;
    // A local object that belongs to no world. Its chain is tree, off, below, and below must
    // already count as inactive there.
    GameObject tree("tree");
    tree.transform().SetLocalPosition({1, 0, 0});
    auto off = std::make_unique<GameObject>("off");
    off->SetActive(false);
    auto below = std::make_unique<GameObject>("below");
    below->AddComponent<Counter>()->label = "below";
    off->transform().AdoptChild(std::move(below));
    tree.transform().AdoptChild(std::move(off));
    EXPECT_FALSE(tree.transform().Find("off/below")->gameObject().activeInHierarchy());

    GameObject* copy = Instantiate(tree, &t.leaf->transform());
    // Stops the test here on null, since copy is dereferenced further down.
    ASSERT_NE(copy, nullptr);
    ExpectMatchesWalk(t.world, "instantiated");
    t.world.Step(1.0 / 60);
    // The copy keeps off inactive, so below neither starts nor updates yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf:Start", "leaf:Update"}));

    calls.clear();
    copy->transform().Find("off")->gameObject().SetActive(true);
    ExpectMatchesWalk(t.world, "activated");
    t.world.Step(1.0 / 60);
    // The start that was held back runs before all updates of the frame. Leaf does not start a
    // second time.
    EXPECT_EQ(calls, (std::vector<std::string>{"below:Start", "leaf:Update", "below:Update"}));
}

TEST_F(TransformCacheTest, AComponentAddedToAnInactiveObjectWaitsForItsActivation) {
    Tree t;
    auto* late = t.stored->AddComponent<Counter>();
    late->label = "late";
    EXPECT_FALSE(late->isActiveAndEnabled());
    t.world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf:Start", "leaf:Update"}));

    calls.clear();
    // Activation comes from the new parent alone, with no SetActive call. Both counters on stored
    // must start in the next frame, in the order they were added.
    t.stored->transform().SetParent(&t.grandparent->transform(), true);
    EXPECT_TRUE(late->isActiveAndEnabled());
    t.world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"stored:Start", "late:Start", "leaf:Update", "stored:Update",
                                               "late:Update"}));

    calls.clear();
    // A plain field write, so no call announces it. After grandparent is active again, late must
    // stay silent although its object is active, and the others resume without a second Start.
    late->enabled = false;
    t.grandparent->SetActive(false);
    t.world.Step(1.0 / 60);
    EXPECT_TRUE(calls.empty());
    t.grandparent->SetActive(true);
    t.world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf:Update", "stored:Update"}));
}

TEST_F(TransformCacheTest, OnlyTypesWithAStartOrAnUpdateAreVisitedInCreationOrder) {
    Tree t;
    struct Expected {
        const char* type;
        std::unique_ptr<Component> component;
        bool start;
        bool update;
    };
    // A plain array, because the unique_ptr member can't be copied and a vector's initializer list
    // would have to copy it.
    Expected expected[] = {
        {"Counter", std::make_unique<Counter>(), true, true},
        {"Quiet", std::make_unique<Quiet>(), true, false},
        {"LoudQuiet", std::make_unique<LoudQuiet>(), true, true},
        {"Spawner", std::make_unique<Spawner>(), true, true},
        {"Image", std::make_unique<Image>(), false, false},
        {"Text", std::make_unique<Text>(), false, false},
        {"RectTransform", std::make_unique<RectTransform>(), false, false},
        {"Button", std::make_unique<Button>(), false, true},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(e.component->HasStart(), e.start) << e.type;
        EXPECT_EQ(e.component->HasUpdate(), e.update) << e.type;
    }

    // Quiet and loud components between updating ones.
    GameObject* row = t.world.CreateObject("row");
    row->AddComponent<Quiet>();
    row->AddComponent<Counter>()->label = "first";
    row->AddComponent<LoudQuiet>();
    row->AddComponent<Counter>()->label = "second";
    t.world.Step(1.0 / 60);
    // The second quiet:Start is LoudQuiet's, which inherits Start from Quiet. The plain Quiet has
    // no line among the updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf:Start", "quiet:Start", "first:Start", "quiet:Start",
                                               "second:Start", "leaf:Update", "first:Update", "loud:Update",
                                               "second:Update"}));

    calls.clear();
    // Taking one component out of the middle and one from the front must not disturb the order of
    // the rest. Third is started first, yet updates last.
    row->RemoveComponent(row->GetComponent<LoudQuiet>());
    DestroyImmediate(t.leaf);
    row->AddComponent<Counter>()->label = "third";
    t.world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"third:Start", "first:Update", "second:Update", "third:Update"}));
}

TEST_F(TransformCacheTest, AComponentMadeInStartStartsAtOnceOneMadeInUpdateWaitsAFrame) {
    Tree t;
    t.world.CreateObject("spawner")->AddComponent<Spawner>();
    t.world.Step(1.0 / 60);
    // The start pass also reaches a component added while it runs, so fromStart starts and updates
    // in this frame. The one added during the update pass gets neither call until the next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"leaf:Start", "spawner:Start", "fromStart:Start", "leaf:Update",
                                               "spawner:Update", "fromStart:Update"}));
    calls.clear();
    t.world.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"fromUpdate:Start", "leaf:Update", "spawner:Update",
                                               "fromStart:Update", "fromUpdate:Update"}));
}

}  // namespace
}  // namespace engine
