#include "platform/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "test_support.h"

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::ScopedEnv;
using engine::test_support::TempFolder;

std::vector<std::string> CountErrors(const std::function<void()>& action) {
    const LogCapture log;
    action();
    return log.errors;
}

TEST(Files, DataFolderFollowsXdgThenHomeAndIsCreatedOnFirstUse) {
    TempFolder folder;
    {
        const ScopedEnv xdg("XDG_DATA_HOME", (folder / "xdg").c_str());
        Files::SetDataFolder({});
        EXPECT_EQ(Files::DataFolder(), folder / "xdg" / "brevora");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "xdg" / "brevora"));
    }
    {
        // A relative XDG_DATA_HOME does not count.
        const ScopedEnv xdg("XDG_DATA_HOME", "relative/place");
        const ScopedEnv home("HOME", (folder / "home").c_str());
        Files::SetDataFolder({});
        EXPECT_EQ(Files::DataFolder(), folder / "home" / ".local" / "share" / "brevora");
        EXPECT_TRUE(std::filesystem::is_directory(Files::DataFolder()));
    }
    Files::SetDataFolder(folder / "set" / "by" / "host");
    EXPECT_EQ(Files::DataFolder(), folder / "set" / "by" / "host");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "set" / "by" / "host"));
    Files::SetAssetsFolder(folder / "assets");
    EXPECT_EQ(Files::AssetsFolder(), folder / "assets");
}

TEST(Files, WriteAtomicReplacesWholeFilesAndLeavesNoTemporaryBehind) {
    TempFolder folder;
    const auto path = folder / "save.json";
    EXPECT_EQ(Files::ReadText(path), std::nullopt);
    EXPECT_FALSE(Files::Exists(path));

    const std::string binary = std::string("first\0line\n", 11);
    ASSERT_TRUE(Files::WriteAtomic(path, binary));
    EXPECT_EQ(Files::ReadText(path), binary);
    ASSERT_TRUE(Files::WriteAtomic(path, "second"));
    EXPECT_EQ(Files::ReadText(path), "second");
    ASSERT_TRUE(Files::WriteAtomic(path, ""));
    EXPECT_EQ(Files::ReadText(path), "");

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedWritesAreLoggedAndKeepTheOldFile) {
    TempFolder folder;
    const auto path = folder / "save.json";
    ASSERT_TRUE(Files::WriteAtomic(path, "kept"));

    // A folder in the way of the rename: the temporary is written, the replacement fails.
    std::filesystem::create_directory(folder / "occupied");
    std::ofstream(folder / "occupied" / "inside") << "x";
    const auto blocked = CountErrors([&] { EXPECT_FALSE(Files::WriteAtomic(folder / "occupied", "new")); });
    EXPECT_EQ(blocked.size(), 1u);

    const auto missing = CountErrors([&] { EXPECT_FALSE(Files::WriteAtomic(folder / "no" / "such" / "x", "new")); });
    EXPECT_EQ(missing.size(), 1u);

    EXPECT_EQ(Files::ReadText(path), "kept");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2);  // save.json and the folder, no temporary left
}

TEST(Files, RemoveIsTrueWhenTheFileIsGone) {
    TempFolder folder;
    const auto path = folder / "old.txt";
    ASSERT_TRUE(Files::WriteAtomic(path, "x"));
    EXPECT_TRUE(Files::Remove(path));
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_TRUE(Files::Remove(path));

    std::filesystem::create_directories(folder / "full" / "child");
    const auto errors = CountErrors([&] { EXPECT_FALSE(Files::Remove(folder / "full")); });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Files::Exists(folder / "full"));
}

TEST(Files, ReadingAFolderIsAnErrorNotACrash) {
    TempFolder folder;
    const auto errors = CountErrors([&] { EXPECT_EQ(Files::ReadText(folder.path()), std::nullopt); });
    EXPECT_EQ(errors.size(), 1u);
    // A file that is not there is normal (first start) and not worth an error.
    const auto quiet = CountErrors([&] { EXPECT_EQ(Files::ReadText(folder / "absent"), std::nullopt); });
    EXPECT_TRUE(quiet.empty());
}

TEST(Files, SafeFileNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"level_12.json", true},
        {"Flower 3", true},
        {"\xc3\xa9t\xc3\xa9.txt", true},
        {"a.b.c", true},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"../etc/passwd", false},
        {"dir/file", false},
        {"/absolute", false},
        {"back\\slash", false},
        {"tab\there", false},
        {"new\nline", false},
        {std::string("zero\0byte", 9), false},
        {"delete\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Files::IsSafeFileName(c.name), c.safe) << '"' << c.name << '"';
}

}  // namespace
}  // namespace engine
