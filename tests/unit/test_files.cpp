/*
 * Exercises the file layer on real temporary folders: where data and assets are looked for,
 * whole-file writes, reads, removal, moving damaged files aside, clearing leftover temporaries and
 * judging file names. Most tests set up a folder, run one operation and compare both the result
 * and what is left on disk; logged errors are captured and counted, as a failure should be
 * reported once. Mode bits do not hold back root, so the permission cases run while an
 * OrdinaryUser object is in place. Data folder and program identity are settings of the whole
 * process, which the tests here change through Files and Program.
 */
#include "platform/files.h"
#include "platform/program_identity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ordinary_user.h"
#include "platform/log.h"
#include "scene/session.h"
#include "test_support.h"

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::OrdinaryUser;
using engine::test_support::ScopedEnv;
using engine::test_support::TempFolder;

// Lists one level, without descending into folders. A directory iterator gives no fixed order, so
// a set is returned that can be compared directly.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Returns the texts of the errors logged while the action runs, not a number; callers look at
// size(). The capture begins just before the action, so errors from the setup are not included.
std::vector<std::string> CountErrors(const std::function<void()>& action) {
    const LogCapture log;
    action();
    return log.errors;
}

TEST(Files, DataFolderIsNamedByTheHostFollowsXdgThenHomeAndIsCreatedOnFirstUse) {
    TempFolder folder;
    // The identity belongs to the whole process, so it is kept here and put back once the
    // environment cases are done.
    const ProgramIdentity before = Program::Identity();
    Program::SetIdentity({.folderName = "named-by-host", .userAgent = "Host"});
    {
        const ScopedEnv xdg("XDG_DATA_HOME", (folder / "xdg").c_str());
        // An empty path withdraws any folder set earlier, so that the next DataFolder() works it
        // out from the environment again.
        Files::SetDataFolder({});
        EXPECT_EQ(Files::DataFolder(), folder / "xdg" / "named-by-host");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "xdg" / "named-by-host"));
    }
    {
        // A relative XDG_DATA_HOME does not count.
        const ScopedEnv xdg("XDG_DATA_HOME", "relative/place");
        // With XDG_DATA_HOME refused, the search falls back to HOME, giving
        // home/.local/share/named-by-host under the temporary folder.
        const ScopedEnv home("HOME", (folder / "home").c_str());
        Files::SetDataFolder({});
        EXPECT_EQ(Files::DataFolder(), folder / "home" / ".local" / "share" / "named-by-host");
        EXPECT_TRUE(std::filesystem::is_directory(Files::DataFolder()));
    }
    Program::SetIdentity(before);
    // A folder set by the host is taken as it stands, without the program's name added, and its
    // missing parents are created too.
    Files::SetDataFolder(folder / "set" / "by" / "host");
    EXPECT_EQ(Files::DataFolder(), folder / "set" / "by" / "host");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "set" / "by" / "host"));
    Files::SetAssetsFolder(folder / "assets");
    EXPECT_EQ(Files::AssetsFolder(), folder / "assets");
}

TEST(Files, AssetsAreFoundBesideAboveOrUnderThePrefixOfTheProgram) {
    struct Case {
        const char* name;
        const char* program;                // relative to the temporary folder
        std::vector<const char*> folders;   // asset folders made, a scene in each but the last when incomplete
        bool lastIncomplete;
        const char* expected;
    };
    // For the source tree case the program lies in src/build/app and the search climbs two levels
    // to src/assets. In "nearest wins" it starts in top/app/bin and meets top/app/assets before
    // top/assets.
    const std::vector<Case> cases = {
        {"beside", "game/brevora", {"game/assets"}, false, "game/assets"},
        {"source tree above the build", "src/build/app/brevora", {"src/assets"}, false, "src/assets"},
        {"install prefix", "usr/bin/brevora", {"usr/share/brevora/assets"}, false, "usr/share/brevora/assets"},
        {"nearest wins", "top/app/bin/brevora", {"top/assets", "top/app/assets"}, false, "top/app/assets"},
        {"a folder without a scene is passed by", "top/app/brevora", {"top/assets", "top/app/assets"}, true,
         "top/assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (std::size_t i = 0; i < c.folders.size(); ++i) {
            const std::filesystem::path assets = folder / c.folders[i];
            std::filesystem::create_directories(assets / "scene");
            // The "scene" folder is made in any case, so what marks a complete asset folder is
            // scene/main.json. In the last case top/app/assets lacks that file, and the search
            // goes on up to top/assets.
            if (!(c.lastIncomplete && i + 1 == c.folders.size())) std::ofstream(assets / "scene" / "main.json") << "{}";
        }
        // The program file itself is not created: its path is enough to start the search from.
        EXPECT_EQ(brevora::FindAssetsFolder("", (folder / c.program).string()), (folder / c.expected).string());
    }
    // A folder given by the caller is returned unchanged, even though neither path exists here.
    EXPECT_EQ(brevora::FindAssetsFolder("given/assets", "/nowhere/brevora"), "given/assets");
}

TEST(Files, WriteAtomicReplacesWholeFilesAndLeavesNoTemporaryBehind) {
    TempFolder folder;
    const auto path = folder / "save.json";
    // A missing file reads as no value, which has to stay distinct from the empty text that an
    // empty file gives further down.
    EXPECT_EQ(Files::ReadText(path), std::nullopt);
    EXPECT_FALSE(Files::Exists(path));

    // The length is spelled out because a string built from the literal alone would end at the
    // zero byte: 5 + 1 + 4 + 1 = 11 bytes.
    const std::string binary = std::string("first\0line\n", 11);
    ASSERT_TRUE(Files::WriteAtomic(path, binary));
    EXPECT_EQ(Files::ReadText(path), binary);
    ASSERT_TRUE(Files::WriteAtomic(path, "second"));
    EXPECT_EQ(Files::ReadText(path), "second");
    ASSERT_TRUE(Files::WriteAtomic(path, ""));
    EXPECT_EQ(Files::ReadText(path), "");

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    // Three writes to the same path must leave save.json as the single entry.
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedWritesAreLoggedAndKeepTheOldFile) {
    TempFolder folder;
    const auto path = folder / "save.json";
    ASSERT_TRUE(Files::WriteAtomic(path, "kept"));

    // A folder in the way of the rename: the temporary is written, the replacement fails.
    std::filesystem::create_directory(folder / "occupied");
    std::ofstream(folder / "occupied" / "inside") << "x";
    // A file cannot be renamed over a folder, so the write fails at its last step, when a
    // temporary already exists and has to be cleaned up.
    const auto blocked = CountErrors([&] { EXPECT_FALSE(Files::WriteAtomic(folder / "occupied", "new")); });
    EXPECT_EQ(blocked.size(), 1u);

    // WriteAtomic does not create missing parent folders; it fails and logs one error.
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
    // The second call finds nothing to remove and is still a success, because the result says
    // whether the file is gone and not whether this call removed it.
    EXPECT_TRUE(Files::Remove(path));

    // Remove does not empty folders: one with content stays, and the refusal is logged.
    std::filesystem::create_directories(folder / "full" / "child");
    const auto errors = CountErrors([&] { EXPECT_FALSE(Files::Remove(folder / "full")); });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Files::Exists(folder / "full"));
}

TEST(Files, ReadingAFolderIsAnErrorNotACrash) {
    TempFolder folder;
    // Opening a folder for reading can succeed on Linux and fail later, so this case has to end in
    // an error and no value rather than in an empty text.
    const auto errors = CountErrors([&] { EXPECT_EQ(Files::ReadText(folder.path()), std::nullopt); });
    EXPECT_EQ(errors.size(), 1u);
    // A file that is not there is normal (first start) and not worth an error.
    const auto quiet = CountErrors([&] { EXPECT_EQ(Files::ReadText(folder / "absent"), std::nullopt); });
    EXPECT_TRUE(quiet.empty());
}

TEST(Files, ReadTellsAMissingFileFromOneThatCannotBeRead) {
    using Status = Files::ReadResult::Status;
    TempFolder folder;
    std::ofstream(folder / "kept") << "bytes";
    std::ofstream(folder / "locked") << "secret";
    ::chmod((folder / "locked").c_str(), 0);
    std::filesystem::create_directory(folder / "a folder");
    // Text stays empty for any status but Read, and a missing file is the one failure that is not
    // logged.
    struct Case {
        const char* name;
        Status status;
        const char* text;
        bool logged;
    };
    const Case cases[] = {
        {"kept", Status::Read, "bytes", false},
        {"absent", Status::Missing, "", false},
        {"a folder", Status::Unreadable, "", true},
        {"locked", Status::Unreadable, "", true},
    };
    // Created after the files, so that setup and chmod run with the test's own rights. It goes out
    // of scope before the temporary folder does.
    const OrdinaryUser user(folder.path());
    ASSERT_TRUE(user.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps one case's error out of the next one's count.
        const LogCapture log;
        const Files::ReadResult result = Files::Read(folder / c.name);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(log.errors.size(), c.logged ? 1u : 0u);
    }
}

TEST(Files, MoveAsideTakesTheLowestFreeNumberAndNeverReplacesAnEarlierCopy) {
    struct Case {
        const char* name;
        // A leading '@' asks for a symbolic link to a target that does not exist instead of a
        // file.
        std::vector<std::string> present;  // besides "store" itself
        const char* expected;
    };
    // With copies 1 and 3 present the gap at 2 is filled. If only "store.damaged-1-wal" exists,
    // number 1 is still refused, because the "-wal" companion would land on that file. A dangling
    // link holds its name too, though a check that follows links would report nothing there.
    const std::vector<Case> cases = {
        {"first copy", {}, "store.damaged-1"},
        {"after two copies", {"store.damaged-1", "store.damaged-2"}, "store.damaged-3"},
        {"into a gap", {"store.damaged-1", "store.damaged-3"}, "store.damaged-2"},
        {"a companion's name is taken too", {"store.damaged-1-wal"}, "store.damaged-2"},
        {"a link to nowhere takes a name", {"@store.damaged-1"}, "store.damaged-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::ofstream(folder / "store") << "the damaged one";
        std::ofstream(folder / "store-wal") << "its log";
        for (const std::string& name : c.present) {
            if (name.front() == '@') {
                std::filesystem::create_symlink(folder / "nowhere", folder / name.substr(1));
            } else {
                // Each earlier copy holds its own name as text, so a copy that was overwritten or
                // renamed shows up in the comparison at the end.
                std::ofstream(folder / name) << "earlier copy " << name;
            }
        }
        // There is no "-shm" file in these cases, so a companion that is absent must not make the
        // move fail.
        const std::optional<std::filesystem::path> aside = Files::MoveAside(folder / "store", {"-wal", "-shm"});
        ASSERT_TRUE(aside.has_value());
        EXPECT_EQ(*aside, folder / c.expected);
        EXPECT_EQ(Files::ReadText(*aside), "the damaged one");
        std::filesystem::path wal = *aside;
        // Path's += appends to the name without a separator, giving "store.damaged-1-wal"; /=
        // would have looked inside a folder.
        EXPECT_EQ(Files::ReadText(wal += "-wal"), "its log");
        EXPECT_FALSE(Files::Exists(folder / "store"));
        EXPECT_FALSE(Files::Exists(folder / "store-wal"));
        for (const std::string& name : c.present) {
            if (name.front() == '@') continue;
            EXPECT_EQ(Files::ReadText(folder / name), "earlier copy " + name);
        }
    }
}

TEST(Files, MoveAsideOfWhatCannotMoveSaysWhy) {
    TempFolder folder;
    std::string error;
    // An absent file is a failure here, unlike in Remove, and the reason goes to the caller's
    // string. That argument can be left out, as the test above does.
    EXPECT_EQ(Files::MoveAside(folder / "absent", {}, &error), std::nullopt);
    EXPECT_FALSE(error.empty());

    // Renaming a file needs write permission on its folder, not on the file. Mode 0555 on the
    // folder therefore blocks the move while the file can still be found.
    std::filesystem::create_directory(folder / "closed");
    std::ofstream(folder / "closed" / "store") << "x";
    ::chmod((folder / "closed").c_str(), 0555);
    {
        // The inner scope ends the ordinary user's turn before the mode is set back, which the
        // temporary folder needs in order to be cleared away.
        const OrdinaryUser user(folder.path());
        ASSERT_TRUE(user.ready());
        error.clear();
        EXPECT_EQ(Files::MoveAside(folder / "closed" / "store", {}, &error), std::nullopt);
        // The first letter is left out so that "Permission" and "permission" both match.
        EXPECT_NE(error.find("ermission"), std::string::npos) << error;
    }
    ::chmod((folder / "closed").c_str(), 0755);
    EXPECT_EQ(Names(folder / "closed"), std::set<std::string>{"store"});
}

TEST(Files, StaleTemporariesOfAtomicWritesAreRemovedAndNothingElse) {
    TempFolder folder;
    // A temporary is named after its target followed by ".tmp-" and six letters or digits.
    const std::vector<std::string> stale = {"ls_sound_switch.json.tmp-Ab3dE9", "notifications.json.tmp-000000"};
    // Near misses of that pattern: five characters, seven, one that is neither letter nor digit,
    // no target name in front, and capitals in the marker. The rest are ordinary files.
    const std::vector<std::string> others = {
        "ls_sound_switch.json", "notes.tmp-abc12",  "notes.tmp-abc1234", "notes.tmp-abc12!",
        ".tmp-abcdef",          "notes.TMP-abcdef", "prefs.db",          "prefs.db-wal",
    };
    for (const auto& name : stale) std::ofstream(folder / name) << "half written";
    for (const auto& name : others) std::ofstream(folder / name) << "keep";
    // Not regular files of our own: a folder and a link (whose target must survive too).
    std::filesystem::create_directory(folder / "folder.json.tmp-abcdef");
    std::ofstream(folder / "target") << "keep";
    std::filesystem::create_symlink(folder / "target", folder / "link.json.tmp-abcdef");
    // A writer that is still alive holds its temporary locked.
    const std::string live = "save.json.tmp-live01";
    std::ofstream(folder / live) << "being written";
    // A flock lock belongs to the open file and not to the process, so an attempt through a second
    // open is refused even within this test. Read access is enough to take it.
    const int writer = ::open((folder / live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    EXPECT_EQ(Files::RemoveStaleTemporaries(folder.path()), 2);
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({"folder.json.tmp-abcdef", "target", "link.json.tmp-abcdef", live});
    EXPECT_EQ(Names(folder.path()), expected);
    ::close(writer);
    // Once its writer is gone it is stale too.
    EXPECT_EQ(Files::RemoveStaleTemporaries(folder.path()), 1);
    EXPECT_FALSE(Files::Exists(folder / live));
    // A folder that does not exist gives 0, the same as one with nothing to clear.
    EXPECT_EQ(Files::RemoveStaleTemporaries(folder / "no such folder"), 0);
}

TEST(Files, ADataFolderThatTakesNoWritesIsSaidOnce) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "closed");
    ::chmod((folder / "closed").c_str(), 0555);
    {
        const OrdinaryUser user(folder.path());
        ASSERT_TRUE(user.ready());
        const LogCapture log;
        Files::SetDataFolder(folder / "closed");
        // Asked twice on purpose: the problem may be logged on the first call but not again on the
        // second.
        Files::DataFolder();
        Files::DataFolder();
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("cannot be written"), std::string::npos) << log.errors[0];
        Files::SetDataFolder(folder.path());
        // Opened after the folder was changed, so it hears just what the writable folder causes,
        // which must be nothing.
        const LogCapture quiet;
        Files::DataFolder();
        EXPECT_TRUE(quiet.errors.empty());
    }
    ::chmod((folder / "closed").c_str(), 0755);
    // Finding out whether the folder takes writes must leave no file in it.
    EXPECT_TRUE(Names(folder / "closed").empty());
    // Withdraws the temporary folder, which is deleted at the end of this test, so that later
    // tests do not go on using it.
    Files::SetDataFolder({});
}

TEST(Files, SafeFileNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    // The limit is 255 bytes, the longest name common Linux file systems take. UTF-8 bytes above
    // 0x7f pass, while control characters, 0x7f, both slashes and a leading dot are refused. The
    // name with a zero byte is given its length, 4 + 1 + 4 = 9, since it would otherwise end at
    // "zero".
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
