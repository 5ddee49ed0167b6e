/*
 * Runs the scene loader and its templates against real files in a temporary folder, rewriting
 * those files between loads to see that nothing stale is built. Each load goes into a fresh World,
 * so the roots that are compared come from that load alone, while the log capture belongs to the
 * fixture and keeps its messages until cleared. Templates are looked up below the root given to
 * Resources::SetRoot, so that call comes before the load of a scene that names them. Outcomes are
 * read from LoadScene's result, the world's objects and the captured errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/component_registry.h"
#include "platform/rect_transform.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"
#include "platform/world.h"
#include "test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Rewrites a file in place. With keepTime the file also keeps its modification time, as a rewrite of
// the same size within one tick of the file system's clock does.
void Write(const fs::path& file, const std::string& text, bool keepTime = false) {
    // The time is read first because the rewrite changes it. For a file that does not exist yet
    // the call sets the error code instead of throwing, and keepTime then has nothing to put back.
    std::error_code error;
    const auto before = fs::last_write_time(file, error);
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement; left
    // open, it could still write after the old time is put back and change it again. Binary mode
    // keeps the file's size equal to the text's.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    if (keepTime && !error) fs::last_write_time(file, before);
}

// Names keep the order of world.roots(), so comparing with a list checks the order too; an empty
// world gives an empty list.
std::vector<std::string> RootNames(const World& world) {
    std::vector<std::string> names;
    for (const auto& root : world.roots()) names.push_back(root->name());
    return names;
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override { RegisterEngineComponents(); }

    test_support::TempFolder folder;
    test_support::LogCapture log;
};

// Every load builds what the file holds at that moment, whatever was parsed from it before.
TEST_F(SceneFiles, EachLoadBuildsWhatTheFileHoldsNow) {
    // One state of the file and what loading it must give. The steps share one file and run in
    // order, so each starts from what the step before left on disk.
    struct Step {
        const char* what;
        const char* text;  // null: the file is removed
        bool keepTime;
        bool loads;
        std::vector<std::string> roots;
        // Part of the single expected error, or empty when nothing may be logged. Never null, as
        // the loop reads its first character.
        const char* error;
    };
    // "aa" and "bb" have the same length and the second step keeps the file's time, so a
    // comparison of size and time alone would take the old parse for current and build "aa" again.
    // Good files follow the failing ones, which shows that a failure is not remembered either.
    const std::vector<Step> steps = {
        {"first", R"({"objects": [{"name": "aa"}]})", false, true, {"aa"}, ""},
        {"same size and time, other bytes", R"({"objects": [{"name": "bb"}]})", true, true, {"bb"}, ""},
        {"longer", R"({"objects": [{"name": "bb"}, {"name": "c"}]})", false, true, {"bb", "c"}, ""},
        {"damaged", R"({"objects": [{"name": )", false, false, {}, "scene file is not a scene"},
        {"JSON but no scene", R"({"things": []})", false, false, {}, "scene file is not a scene"},
        {"repaired", R"({"objects": [{"name": "aa"}]})", false, true, {"aa"}, ""},
        {"removed", nullptr, false, false, {}, "scene file missing"},
        {"back again", R"({"objects": [{"name": "dd"}]})", false, true, {"dd"}, ""},
    };
    const fs::path file = folder / "scene.json";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.text) {
            Write(file, step.text, step.keepTime);
        } else {
            fs::remove(file);
        }
        log.Clear();
        World world;
        EXPECT_EQ(LoadScene(world, file.string()), step.loads);
        // Failing steps expect an empty list: a load that fails must leave no roots behind, not
        // even those before the damage.
        EXPECT_EQ(RootNames(world), step.roots);
        if (*step.error) {
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_NE(log.errors[0].find(step.error), std::string::npos) << log.errors[0];
        } else {
            EXPECT_TRUE(log.errors.empty());
        }
    }
}

// A scene object made from a template is a deep copy under the template's own name: the scene's values
// change that copy only, and a template edited on disk is read again by the next world.
TEST_F(SceneFiles, TemplatesAreCopiedAndFollowTheirFile) {
    // The first entry changes only the size and so keeps the name Panel; the second changes the
    // name and the active flag and so keeps the size 10 x 20. The name Prefabs/Panel is found in
    // prefabs/Panel.json below the root.
    const std::string scene = R"({"objects": [
        {"template": "Prefabs/Panel", "rect": {"size": [30, 40]}},
        {"template": "Prefabs/Panel", "name": "Other", "active": false}]})";
    Write(folder / "scene.json", scene);
    const std::string panel = R"({"name": "Panel", "layer": 5, "rect": {"size": [10, 20]},
                                  "children": [{"name": "x1"}, {"name": "y", "active": false}]})";
    Write(folder / "prefabs" / "Panel.json", panel);
    {
        World world;
        Resources::SetRoot(folder.path().string());
        ASSERT_TRUE(LoadScene(world, (folder / "scene.json").string()));
        EXPECT_EQ(RootNames(world), (std::vector<std::string>{"Panel", "Other"}));
        const GameObject& first = *world.roots()[0];
        const GameObject& second = *world.roots()[1];
        EXPECT_EQ(first.layer(), 5);
        EXPECT_EQ(first.rectTransform()->sizeDelta, (Vector2{30, 40}));
        EXPECT_EQ(second.rectTransform()->sizeDelta, (Vector2{10, 20}));
        EXPECT_FALSE(second.activeSelf());
        ASSERT_EQ(first.transform().childCount(), 2);
        EXPECT_EQ(first.transform().GetChild(0)->gameObject().name(), "x1");
        EXPECT_EQ(first.transform().GetChild(1)->gameObject().name(), "y");
        EXPECT_FALSE(first.transform().GetChild(1)->gameObject().activeSelf());
        // Asked for after both copies exist. It is still 10 x 20, so the 30 x 40 went into the
        // first copy and not into the shared template.
        EXPECT_EQ(Resources::LoadTemplate("Prefabs/Panel")->rectTransform()->sizeDelta, (Vector2{10, 20}));
    }
    std::string edited = panel;
    // "x2" is as long as "x1" and the write below keeps the time, so only the bytes tell the two
    // versions apart.
    edited.replace(edited.find("x1"), 2, "x2");
    Write(folder / "prefabs" / "Panel.json", edited, true);
    {
        World world;
        Resources::SetRoot(folder.path().string());
        ASSERT_TRUE(LoadScene(world, (folder / "scene.json").string()));
        EXPECT_NE(world.Find("Panel/x2"), nullptr);
        EXPECT_EQ(world.Find("Panel/x1"), nullptr);
    }
    Write(folder / "prefabs" / "Panel.json", "{\"name\": ");
    {
        World world;
        Resources::SetRoot(folder.path().string());
        log.Clear();
        // The scene file itself is valid, so the load succeeds. Both of its objects need the
        // broken template and are dropped, which leaves the world empty.
        EXPECT_TRUE(LoadScene(world, (folder / "scene.json").string()));
        EXPECT_TRUE(world.roots().empty());
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors[0].find("template is not valid JSON"), std::string::npos) << log.errors[0];
    }
}

// A template that contains itself, at once or through another, is an error and leaves that object
// out; the rest of the scene loads.
TEST_F(SceneFiles, ATemplateThatContainsItselfIsLeftOut) {
    // Loop meets itself one level down, while A comes back only through B (A, B, A), so a check
    // against the direct parent alone would miss the second case.
    Write(folder / "scene.json", R"({"objects": [{"template": "Prefabs/Loop"}, {"template": "Prefabs/A"},
                                                 {"name": "kept"}]})");
    Write(folder / "prefabs" / "Loop.json", R"({"name": "Loop", "children": [{"template": "Prefabs/Loop"}]})");
    Write(folder / "prefabs" / "A.json", R"({"name": "A", "children": [{"template": "Prefabs/B"}]})");
    Write(folder / "prefabs" / "B.json", R"({"name": "B", "children": [{"template": "Prefabs/A"}]})");
    World world;
    Resources::SetRoot(folder.path().string());
    EXPECT_TRUE(LoadScene(world, (folder / "scene.json").string()));
    EXPECT_NE(world.Find("kept"), nullptr);
    bool named = false;
    // Searches every message, because the number and order of the errors are left open; one of
    // them has to name the cause.
    for (const std::string& error : log.errors) named = named || error.find("contains itself") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace engine
