/*
 * Checks how sprite paths resolve through an optional aliases file. Each test writes a temporary
 * asset folder, points the static resource root at it, then loads sprites by path and looks at the
 * pointer returned and the errors logged. The log capture is created before the folder is set up,
 * so that errors from reading the aliases are counted.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/world.h"
#include "test_support.h"

namespace engine {
namespace {

using test_support::LogCapture;
using test_support::TempFolder;

constexpr const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";

// An asset folder with the given sprite files and, when given, an aliases file; the resources read
// from it while the fixture lives.
class SpriteAliasTest : public ::testing::Test {
protected:
    // An empty list writes no sprites and a null aliases pointer writes no file. The root is set
    // last, once everything is on disk.
    void Assets(const std::vector<std::string>& sprites, const char* aliases) {
        for (const std::string& sprite : sprites) {
            const std::filesystem::path file = folder_ / ("sprites/" + sprite + ".svg");
            // Sprite names contain folders, and an output stream does not create them.
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << kSvg;
        }
        if (aliases) {
            std::filesystem::create_directories(folder_ / "sprites");
            std::ofstream(folder_ / "sprites/aliases.json") << aliases;
        }
        Resources::SetRoot(folder_.path().string());
    }

private:
    // Declared before the world, so it is destroyed after it.
    TempFolder folder_;
    World world_;  // reads its resources while the fixture lives
};

TEST_F(SpriteAliasTest, AnAliasGivesTheSameSpriteAsThePathItNames) {
    Assets({"UI/Game/UnUseState"}, R"({"UI/Game/UnuseState": "UI/Game/UnUseState"})");
    const Sprite* byAlias = Resources::LoadSprite("UI/Game/UnuseState");
    ASSERT_NE(byAlias, nullptr);
    // Compares pointers: both names must give one shared sprite, whose path is the real one and
    // not the alias.
    EXPECT_EQ(byAlias, Resources::LoadSprite("UI/Game/UnUseState"));
    EXPECT_EQ(byAlias->path, "UI/Game/UnUseState");
}

struct BadAliases {
    const char* name;
    const char* file;
    int errors;  // logged when the aliases are read
};

class BadAliasFileTest : public SpriteAliasTest, public ::testing::WithParamInterface<BadAliases> {};

TEST_P(BadAliasFileTest, IsLoggedAndLeavesRealSpritesLoading) {
    LogCapture log;
    Assets({"UI/Game/Coin"}, GetParam().file);
    EXPECT_NE(Resources::LoadSprite("UI/Game/Coin"), nullptr);
    // Counted before the next load, which logs an error of its own.
    EXPECT_EQ(static_cast<int>(log.errors.size()), GetParam().errors);
    // The bad entry resolves to nothing: a missing sprite, logged, never a crash.
    EXPECT_EQ(Resources::LoadSprite("UI/Game/Other"), nullptr);
}

// Covers text that does not parse, valid JSON of the wrong kind, and an object with a number as
// target. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, BadAliasFileTest,
    ::testing::Values(BadAliases{"NotJson", "{oops", 1}, BadAliases{"NotAnObject", R"(["UI/Game/Coin"])", 1},
                      BadAliases{"TargetNotAString", R"({"UI/Game/Other": 3})", 1}),
    [](const ::testing::TestParamInfo<BadAliases>& param) { return std::string(param.param.name); });

TEST_F(SpriteAliasTest, AnAliasOfAMissingSpriteIsAMissingSprite) {
    LogCapture log;
    Assets({}, R"({"UI/Game/Old": "UI/Game/Gone"})");
    EXPECT_EQ(Resources::LoadSprite("UI/Game/Old"), nullptr);
    // One error for the whole lookup, and it names the target, not the alias that was asked for.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("UI/Game/Gone"), std::string::npos) << log.errors[0];
}

TEST_F(SpriteAliasTest, WithoutAnAliasesFileNothingIsLogged) {
    LogCapture log;
    Assets({"UI/Game/Coin"}, nullptr);
    EXPECT_NE(Resources::LoadSprite("UI/Game/Coin"), nullptr);
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace
}  // namespace engine
