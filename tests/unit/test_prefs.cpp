/*
 * Puts the preference stores through their public calls: a table of typed cases runs on the
 * in-memory store and on the SQLite store, live and again after the file is reopened. Tests of the
 * database file mostly follow one path: a store in an inner scope writes and commits, the scope's
 * end closes it, the file or its folder may be spoiled, and a new store on the same path shows
 * what was kept. Captured log lines are part of the result, since a store that falls back or
 * repairs has to say so and a healthy one has to stay silent. The last test starts a separate
 * writer process, kills it and checks the file it leaves.
 */
#include "platform/prefs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ordinary_user.h"
#include "platform/log.h"
#include "test_support.h"

// POSIX leaves this declaration to the program. The spawned writer gets this process's environment
// through it.
extern char** environ;

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::OrdinaryUser;
using engine::test_support::TempFolder;

// Truncation replaces the whole old content. The stream closes when the function returns, so the
// bytes are in the file before a store opens it.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Binary mode keeps the bytes as they are, which the comparisons with earlier content rely on. A
// file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Typed values: one table, run on every backend and through a reopened database ----

constexpr std::int32_t kIntDefault = -7;
// The three defaults differ from every value the cases store, so a getter that fell back cannot
// pass for one that found its value.
constexpr float kFloatDefault = -1.5f;
const char* const kStringDefault = "default";

using Step = std::function<void(PrefsBackend&)>;

// At most one of the three expected values is set, and it fixes the type the key must end with.
// With none set the key must be absent at the end.
struct TypedCase {
    const char* name;
    std::vector<Step> steps;  // all on key "key"; a bystander key "other" is set before them
    std::optional<std::int32_t> intValue;
    std::optional<float> floatValue;
    std::optional<std::string> stringValue;
    // False just for the cases that run DeleteAll, which takes the bystander along with "key".
    bool otherSurvives = true;
};

// A not-a-number value is unequal to itself, so plain == would reject one that came back
// correctly. Zero and minus zero count as the same here.
bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The steps hold their values by copy, so they stay usable after this function returns and can run
// on a fresh store in each test.
std::vector<TypedCase> TypedCases() {
    const auto setInt = [](std::int32_t v) { return Step([v](PrefsBackend& p) { p.SetInt("key", v); }); };
    const auto setFloat = [](float v) { return Step([v](PrefsBackend& p) { p.SetFloat("key", v); }); };
    const auto setString = [](std::string v) { return Step([v](PrefsBackend& p) { p.SetString("key", v); }); };
    const Step remove = [](PrefsBackend& p) { p.DeleteKey("key"); };
    const Step removeAll = [](PrefsBackend& p) { p.DeleteAll(); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The length 3 is needed: without it the string would end at the zero byte and hold just "a".
    // With the two UTF-8 bytes the value is 5 bytes long.
    const std::string binary = std::string("a\0b", 3) + "\xc3\xa9";
    return {
        {"int", {setInt(42)}, 42, {}, {}},
        {"smallest int", {setInt(std::numeric_limits<std::int32_t>::min())},
         std::numeric_limits<std::int32_t>::min(), {}, {}},
        {"largest int", {setInt(std::numeric_limits<std::int32_t>::max())},
         std::numeric_limits<std::int32_t>::max(), {}, {}},
        {"float keeps every bit", {setFloat(0.1f)}, {}, 0.1f, {}},
        {"tiny float", {setFloat(std::numeric_limits<float>::denorm_min())}, {},
         std::numeric_limits<float>::denorm_min(), {}},
        {"infinite float", {setFloat(std::numeric_limits<float>::infinity())}, {},
         std::numeric_limits<float>::infinity(), {}},
        {"not-a-number float", {setFloat(nan)}, {}, nan, {}},
        {"string", {setString("hello")}, {}, {}, "hello"},
        {"empty string is a value", {setString("")}, {}, {}, ""},
        {"string with zero byte and UTF-8", {setString(binary)}, {}, {}, binary},
        {"string replaces int", {setInt(5), setString("five")}, {}, {}, "five"},
        {"float replaces string", {setString("x"), setFloat(2.5f)}, {}, 2.5f, {}},
        {"int replaces float", {setFloat(2.5f), setInt(3)}, 3, {}, {}},
        {"last write wins", {setInt(1), setInt(2), setInt(3)}, 3, {}, {}},
        {"deleted", {setInt(5), remove}, {}, {}, {}},
        {"set after delete", {setInt(5), remove, setFloat(9.0f)}, {}, 9.0f, {}},
        {"delete of a missing key", {remove}, {}, {}, {}},
        {"delete all", {setInt(1), removeAll}, {}, {}, {}, false},
        {"set after delete all", {setInt(1), removeAll, setString("after")}, {}, {}, "after", false},
    };
}

// Asks for the key as all three types whatever was stored, so a getter of the wrong type has to
// give its default and not a converted value. After the int 42, for example, GetInt gives 42,
// GetFloat gives -1.5 and GetString gives "default".
void ExpectCase(const PrefsBackend& prefs, const TypedCase& c, const std::string& where) {
    SCOPED_TRACE(std::string(c.name) + " / " + where);
    // Tests whether an expectation is set, not its value, so the empty string counts as present.
    const bool present = c.intValue || c.floatValue || c.stringValue;
    EXPECT_EQ(prefs.HasKey("key"), present);
    const std::optional<PrefValue> typed = prefs.GetValue("key");
    EXPECT_EQ(typed.has_value(), present);
    if (typed) {
        // The index is the position of the held type in PrefValue: 0 for int, 1 for float, 2 for
        // string.
        EXPECT_EQ(typed->index(), c.intValue ? 0u : c.floatValue ? 1u : 2u);
    }
    EXPECT_EQ(prefs.GetInt("key", kIntDefault), c.intValue.value_or(kIntDefault));
    const float gotFloat = prefs.GetFloat("key", kFloatDefault);
    EXPECT_TRUE(SameFloat(gotFloat, c.floatValue.value_or(kFloatDefault))) << gotFloat;
    EXPECT_EQ(prefs.GetString("key", kStringDefault), c.stringValue.value_or(kStringDefault));
    // Writes and deletes on "key" must not reach its neighbour. Where DeleteAll ran, the neighbour
    // must be gone and the getter gives the empty default.
    EXPECT_EQ(prefs.HasKey("other"), c.otherSurvives);
    EXPECT_EQ(prefs.GetString("other", ""), c.otherSurvives ? "bystander" : "");
}

TEST(Prefs, TypedValuesInMemory) {
    for (const TypedCase& c : TypedCases()) {
        // A new store for each case, so no key of the case before can satisfy or spoil this one.
        MemoryPrefs prefs;
        prefs.SetString("other", "bystander");
        for (const Step& step : c.steps) step(prefs);
        ExpectCase(prefs, c, "memory");
    }
}

TEST(Prefs, TypedValuesInSqliteBeforeAndAfterReopen) {
    LogCapture log;
    // With one commit, later steps meet values that are still uncommitted. With a commit after
    // every step they meet values already in the file, so "string replaces int" has to replace a
    // stored int by a string.
    for (const bool commitEveryStep : {false, true}) {
        for (const TypedCase& c : TypedCases()) {
            TempFolder folder;
            const auto path = folder / "prefs.db";
            const std::string where = commitEveryStep ? "commit after every step" : "one commit";
            {
                SqlitePrefs prefs(path);
                // A store that had fallen back to memory would pass the live checks and only fail
                // later, on reopening, with a less clear message.
                ASSERT_TRUE(prefs.persistent());
                prefs.SetString("other", "bystander");
                // Commits the bystander before the steps, so DeleteAll has to remove something
                // already in the file.
                prefs.Commit();
                for (const Step& step : c.steps) {
                    step(prefs);
                    if (commitEveryStep) prefs.Commit();
                }
                // In the single-commit pass the steps are not committed yet, so this also checks
                // that reads see the store's own pending writes.
                ExpectCase(prefs, c, where + ", live");
                prefs.Commit();
            }
            // The first store has left its scope and closed the file, so these values can only
            // come from disk.
            SqlitePrefs reopened(path);
            ExpectCase(reopened, c, where + ", reopened");
        }
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST(Prefs, FacadeUsesMemoryUntilABackendIsInstalledAndCommitsTheOldOne) {
    // The facade's backend is shared by the whole process. Installing null brings in a memory
    // store, so the test does not depend on what ran before it.
    Prefs::Install(nullptr);
    EXPECT_EQ(Prefs::GetInt("missing"), 0);
    EXPECT_EQ(Prefs::GetFloat("missing"), 0.0f);
    EXPECT_EQ(Prefs::GetString("missing"), "");
    Prefs::SetInt("coins", 12);
    EXPECT_EQ(Prefs::GetInt("coins"), 12);
    // The cast works on a pointer, so another backend type gives null and a failed check instead
    // of an exception.
    EXPECT_NE(dynamic_cast<MemoryPrefs*>(&Prefs::Backend()), nullptr);

    TempFolder folder;
    const auto path = folder / "prefs.db";
    Prefs::Install(std::make_unique<SqlitePrefs>(path));
    // Changing the backend carries no values over: "coins" stayed with the memory store.
    EXPECT_FALSE(Prefs::HasKey("coins"));
    Prefs::SetString("name", "player");
    Prefs::SetFloat("volume", 0.25f);
    // No explicit commit: replacing the backend must not drop the frame's writes.
    Prefs::Install(nullptr);
    // The new memory store does not know the name either, so the value found below comes from the
    // file.
    EXPECT_FALSE(Prefs::HasKey("name"));

    // Opened directly and not through the facade, to read what the replaced backend left on disk.
    SqlitePrefs reopened(path);
    EXPECT_EQ(reopened.GetString("name", ""), "player");
    EXPECT_EQ(reopened.GetFloat("volume", 0), 0.25f);
}

// ---- The database file ----

TEST(SqlitePrefs, ManyKeysSurviveReopenAndOnlyTheLatestValueIsKept) {
    LogCapture log;
    TempFolder folder;
    const auto path = folder / "prefs.db";
    {
        SqlitePrefs prefs(path);
        // Each frame overwrites all 100 keys with frame * 1000 + k and commits. Frame 19 is the
        // last, so key42 must end as 19042, and any lower number would be a value from an older
        // frame.
        for (int frame = 0; frame < 20; ++frame) {
            for (int k = 0; k < 100; ++k) prefs.SetInt("key" + std::to_string(k), frame * 1000 + k);
            prefs.Commit();
        }
        // Deletes after twenty commits of the same key, so an older value must not come back on
        // reopening.
        prefs.DeleteKey("key7");
        prefs.Commit();
    }
    SqlitePrefs prefs(path);
    for (int k = 0; k < 100; ++k) {
        if (k == 7) {
            EXPECT_FALSE(prefs.HasKey("key7"));
        } else {
            EXPECT_EQ(prefs.GetInt("key" + std::to_string(k), -1), 19000 + k);
        }
    }
    EXPECT_TRUE(log.errors.empty());
}

// ---- Frames that write what is already stored ----

// Another program's connection to the file: it sees commits (its data version moves when another
// connection commits) and can hold the file's write lock.
class OtherConnection {
public:
    // Opens without the create flag, so the database must already exist. The version read here is
    // the baseline, and commits made before this point do not count as news.
    explicit OtherConnection(const std::filesystem::path& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        last_ = Version();
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    // A copy would close the same connection a second time.
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // True when something was committed since the last call.
    bool Committed() {
        // The new version becomes the baseline, so one commit is reported by one call and the next
        // call starts afresh.
        const std::int64_t now = Version();
        const bool moved = now != last_;
        last_ = now;
        return moved;
    }
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // The result is false when the lock cannot be had.
    bool HoldWriteLock() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The transaction wrote nothing, so rolling it back just frees the lock and leaves the data
    // version where it was.
    void ReleaseWriteLock() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    // SQLite moves this number for commits of other connections and not for this connection's own,
    // so a change means that the store under test wrote. Without a row the result is -1.
    std::int64_t Version() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &statement, nullptr);
        const std::int64_t version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return version;
    }

    sqlite3* db_ = nullptr;
    std::int64_t last_ = -1;
};

// The game writes its whole snapshot at every change, most of it as it was: such a frame must not
// touch the file at all (it saves even while another program holds the file's write lock), and every
// real change must still reach the file.
TEST(SqlitePrefs, AFrameThatWritesOnlyWhatIsStoredLeavesTheFileAloneAndEveryChangeIsKept) {
    // The expectation has three states: false makes the frame commit under a foreign write lock,
    // true demands a visible commit, and an unset one leaves just the comparison of values.
    struct Case {
        const char* name;
        std::vector<Step> frame;
        std::optional<bool> touchesFile;  // nullopt: either way, as long as the values come back right
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto setInt = [](std::string key, std::int32_t v) { return Step([=](PrefsBackend& p) { p.SetInt(key, v); }); };
    const auto setFloat = [](std::string key, float v) { return Step([=](PrefsBackend& p) { p.SetFloat(key, v); }); };
    const auto setString = [](std::string key, std::string v) {
        return Step([=](PrefsBackend& p) { p.SetString(key, v); });
    };
    const Step deleteInt = [](PrefsBackend& p) { p.DeleteKey("int"); };
    const Step deleteAll = [](PrefsBackend& p) { p.DeleteAll(); };
    // Equality has two traps here: a stored not-a-number value must count as unchanged though it
    // is unequal to itself, and 5.0f over the int 5 must count as a change because the type
    // differs.
    const std::vector<Case> cases = {
        {"nothing written", {}, false},
        {"the same int, float, string and not-a-number",
         {setInt("int", 5), setFloat("float", 0.5f), setString("string", "row"), setFloat("nan", nan)}, false},
        {"one changed among unchanged", {setInt("int", 5), setString("string", "col")}, true},
        {"the same number as another type", {setFloat("int", 5.0f)}, true},
        {"everything deleted and one set back", {deleteAll, setInt("int", 5)}, true},
        {"deleted and set back", {deleteInt, setInt("int", 5)}, {}},
        {"changed and changed back", {setInt("int", 6), setInt("int", 5)}, {}},
    };
    const std::vector<std::string> keys = {"int", "float", "string", "nan"};
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases. Clearing it ties the error check at the end to this case
        // alone.
        log.Clear();
        TempFolder folder;
        const auto path = folder / "prefs.db";
        // Holds what the store answers before it closes. The reopened store is compared with these
        // answers, so the cases need no table of expected values.
        std::vector<std::optional<PrefValue>> live;
        {
            SqlitePrefs prefs(path);
            prefs.SetInt("int", 5);
            prefs.SetFloat("float", 0.5f);
            prefs.SetString("string", "row");
            prefs.SetFloat("nan", nan);
            prefs.Commit();
            // Opened after the starting values are committed, so only the frame's own commit can
            // move its version. As the later declaration it also closes before the store does.
            OtherConnection other(path);
            for (const Step& s : c.frame) s(prefs);
            // An unset expectation equals neither false nor true, so such a case takes the plain
            // commit below and skips the version check.
            if (c.touchesFile == false) {
                // A commit that tried to write now would run into the lock, and the check for an
                // empty error log would show it.
                ASSERT_TRUE(other.HoldWriteLock());
                prefs.Commit();
                other.ReleaseWriteLock();
            } else {
                prefs.Commit();
            }
            if (c.touchesFile == true) {
                EXPECT_TRUE(other.Committed());
            }
            for (const std::string& key : keys) live.push_back(prefs.GetValue(key));
        }
        SqlitePrefs reopened(path);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            SCOPED_TRACE(keys[k]);
            const std::optional<PrefValue> kept = reopened.GetValue(keys[k]);
            // An assertion and not an expectation, because the lines below read both values.
            ASSERT_EQ(kept.has_value(), live[k].has_value());
            if (!kept) continue;
            ASSERT_EQ(kept->index(), live[k]->index());
            // Floats go through SameFloat, since two variants that hold not-a-number compare
            // unequal.
            if (const auto* f = std::get_if<float>(&*kept)) {
                EXPECT_TRUE(SameFloat(*f, std::get<float>(*live[k]))) << *f;
            } else {
                EXPECT_EQ(*kept, *live[k]);
            }
        }
        EXPECT_TRUE(log.errors.empty());
    }
}

TEST(SqlitePrefs, AFileThatIsNoDatabaseIsMovedAsideAndTheStoreStartsEmpty) {
    LogCapture log;
    TempFolder folder;
    const auto path = folder / "prefs.db";
    std::string garbage;
    // The 500 lines come to 13,390 bytes, far more than SQLite's 100-byte header, so the content
    // is refused for what it is and not for being short.
    for (int i = 0; i < 500; ++i) garbage += "this is not a database " + std::to_string(i) + "\n";
    WriteBytes(path, garbage);
    {
        SqlitePrefs prefs(path);
        // The bad file must not push the store into memory: it has to go on with a new file at the
        // same path.
        EXPECT_TRUE(prefs.persistent());
        EXPECT_FALSE(prefs.HasKey("anything"));
        prefs.SetInt("best", 300);
        prefs.Commit();
    }
    EXPECT_FALSE(log.errors.empty());
    // The old file is kept byte for byte under the new name, not rewritten or cut.
    EXPECT_EQ(ReadBytes(folder / "prefs.db.damaged-1"), garbage);

    // The new file is sound: no complaint on the next open, and the value is there.
    log.Clear();
    {
        SqlitePrefs prefs(path);
        EXPECT_EQ(prefs.GetInt("best", 0), 300);
    }
    EXPECT_TRUE(log.errors.empty());

    // A second damaged file does not overwrite the first one kept aside.
    WriteBytes(path, "damaged again, and much shorter than a page");
    // This content is 43 bytes, less than a database header. With "damaged-1" taken, the file has
    // to go to the next free number, and the first one must stay as it was.
    SqlitePrefs prefs(path);
    EXPECT_FALSE(prefs.HasKey("best"));
    EXPECT_EQ(ReadBytes(folder / "prefs.db.damaged-1"), garbage);
    EXPECT_EQ(ReadBytes(folder / "prefs.db.damaged-2"), "damaged again, and much shorter than a page");
}

TEST(SqlitePrefs, ADamagedPageKeepsWhatCanStillBeRead) {
    LogCapture log;
    TempFolder folder;
    const auto path = folder / "prefs.db";
    // 300 values of 200 bytes make 60,000 bytes, more than fourteen blocks of 4096, so losing one
    // block cannot lose them all.
    constexpr int kKeys = 300;
    {
        SqlitePrefs prefs(path);
        // Long values spread the table over many pages.
        for (int k = 0; k < kKeys; ++k) prefs.SetString("key" + std::to_string(k), std::string(200, 'a' + k % 26));
        prefs.Commit();
    }
    // Closing the last connection moved everything into the main file; now wreck its last page.
    std::string bytes = ReadBytes(path);
    // Makes sure that at least one more 4096-byte block lies before the one about to be wiped.
    ASSERT_GT(bytes.size(), 8192u);
    std::fill(bytes.end() - 4096, bytes.end(), '\xff');
    WriteBytes(path, bytes);

    // Which keys are lost depends on how SQLite laid out the table, so the survivors are collected
    // here and not fixed in advance.
    std::vector<int> kept;
    {
        SqlitePrefs prefs(path);
        EXPECT_TRUE(prefs.persistent());
        for (int k = 0; k < kKeys; ++k) {
            if (prefs.HasKey("key" + std::to_string(k))) kept.push_back(k);
        }
    }
    EXPECT_FALSE(log.errors.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "prefs.db.damaged-1"));
    // Some keys must survive and some must be gone: with all 300 present the damage would have hit
    // nothing that matters.
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), static_cast<std::size_t>(kKeys));

    // What was read went into the new file.
    log.Clear();
    SqlitePrefs prefs(path);
    // A surviving key must have its full value: key27 has to read as 200 times "b", because 27 %
    // 26 is 1.
    for (const int k : kept) {
        EXPECT_EQ(prefs.GetString("key" + std::to_string(k), ""), std::string(200, 'a' + k % 26)) << k;
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST(SqlitePrefs, AFolderThatCannotHoldTheFileLeavesAWorkingStoreInMemory) {
    LogCapture log;
    TempFolder folder;
    // A regular file where the folder should be: no user, root included, can create inside it.
    WriteBytes(folder / "not-a-folder", "x");
    SqlitePrefs prefs(folder / "not-a-folder" / "prefs.db");
    EXPECT_FALSE(prefs.persistent());
    EXPECT_FALSE(log.errors.empty());
    // Without a file the store still has to set, commit, read and delete within the run, and a
    // commit must not drop the values it cannot save.
    prefs.SetInt("level", 4);
    prefs.Commit();
    EXPECT_EQ(prefs.GetInt("level", 0), 4);
    prefs.DeleteAll();
    prefs.Commit();
    EXPECT_FALSE(prefs.HasKey("level"));
}

// A store as a run leaves it: values committed and the file closed.
void SaveGame(const std::filesystem::path& path) {
    SqlitePrefs prefs(path);
    // This assertion leaves only the helper, not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(prefs.persistent());
    prefs.SetInt("Score", 120);
    prefs.SetString("Grid0", "1100000000");
    prefs.Commit();
}

// The score is a parameter because later runs change it. The grid is never rewritten, so it must
// read as first saved.
void ExpectSavedGame(const PrefsBackend& prefs, std::int32_t score) {
    EXPECT_EQ(prefs.GetInt("Score", -1), score);
    EXPECT_EQ(prefs.GetString("Grid0", ""), "1100000000");
}

TEST(SqlitePrefs, AStoreThatReadsButTakesNoWriteIsMovedAsideAndGoesOnInANewFile) {
    // The damage is done after SaveGame has closed the file, so the store first meets it while
    // opening.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        // Set where the obstacle is a permission bit, which root would simply pass.
        bool asOrdinaryUser = false;
    };
    // The two folders occupy the names SQLite uses for its write-ahead log files next to the
    // database, so it cannot create them there.
    const std::vector<Case> cases = {
        {"header byte 18 allows reading only",
         [](const std::filesystem::path& path) {
             std::string bytes = ReadBytes(path);
             // Byte 18 of the header is the write version. SQLite writes up to version 2 and
             // treats a higher one as read-only, while the read version in the next byte stays
             // valid.
             bytes[18] = '\x03';
             WriteBytes(path, bytes);
         }},
        {"a folder named prefs.db-shm",
         [](const std::filesystem::path& path) { std::filesystem::create_directory(path.string() + "-shm"); }},
        {"a folder named prefs.db-wal",
         [](const std::filesystem::path& path) { std::filesystem::create_directory(path.string() + "-wal"); }},
        {"a read-only file", [](const std::filesystem::path& path) { ::chmod(path.c_str(), 0444); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder / "prefs.db";
        SaveGame(path);
        c.spoil(path);
        // Filled only for the case that asks for it, and after the file was saved and spoiled
        // under the original user.
        std::optional<OrdinaryUser> user;
        if (c.asOrdinaryUser) {
            user.emplace(folder.path());
            ASSERT_TRUE(user->ready());
        }
        LogCapture log;
        {
            SqlitePrefs prefs(path);
            EXPECT_TRUE(prefs.persistent());
            ExpectSavedGame(prefs, 120);
            // Has to stop the test on a mismatch, because the next lines index the first error.
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_NE(log.errors[0].find("cannot be written"), std::string::npos) << log.errors[0];
            EXPECT_NE(log.errors[0].find("prefs.db.damaged-1"), std::string::npos) << log.errors[0];
            for (int frame = 0; frame < 3; ++frame) {
                // Writes 130, 131 and 132 with a commit after each. The last is the score the
                // reopened store must show.
                prefs.SetInt("Score", 130 + frame);
                prefs.Commit();
            }
        }
        EXPECT_TRUE(std::filesystem::exists(folder / "prefs.db.damaged-1"));
        // The next run reads the new file, with the old values and this run's, without a complaint.
        SqlitePrefs reopened(path);
        ExpectSavedGame(reopened, 132);
        // The log was not cleared, so a count still at one means that neither the frames nor the
        // reopening added an error.
        EXPECT_EQ(log.errors.size(), 1u);
    }
}

TEST(SqlitePrefs, AFolderThatTakesNoWritesIsSaidOnceAndPlaysFromWhatWasSaved) {
    TempFolder folder;
    const auto closed = folder / "closed";
    std::filesystem::create_directory(closed);
    SaveGame(closed / "prefs.db");
    // The content before the run, to prove at the end that a store without write access left the
    // file as it was.
    const std::string before = ReadBytes(closed / "prefs.db");
    ::chmod(closed.c_str(), 0555);
    {
        // Lives in its own scope, so it is gone before the folder's permissions are opened again
        // below.
        const OrdinaryUser user(folder.path());
        ASSERT_TRUE(user.ready());
        LogCapture log;
        SqlitePrefs prefs(closed / "prefs.db");
        // The folder takes neither a renamed nor a new file, so setting the old one aside is no
        // way out and the store runs from memory with the saved values.
        EXPECT_FALSE(prefs.persistent());
        ExpectSavedGame(prefs, 120);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("nothing of this run is kept"), std::string::npos) << log.errors[0];
        // A hundred commits that cannot be saved must not add a hundred messages: the error count
        // stays at one while the score still follows, ending at 99.
        for (int frame = 0; frame < 100; ++frame) {
            prefs.SetInt("Score", frame);
            prefs.Commit();
        }
        EXPECT_EQ(prefs.GetInt("Score", -1), 99);
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_TRUE(log.warnings.empty());
    }
    ::chmod(closed.c_str(), 0755);
    // With the folder open again, the file must hold the same bytes and no copy may have been set
    // aside.
    EXPECT_EQ(ReadBytes(closed / "prefs.db"), before);
    EXPECT_FALSE(std::filesystem::exists(closed / "prefs.db.damaged-1"));
}

// ---- Kill test: a writer killed at a random moment leaves whole frames only ----

class Writer {
public:
    // Starts the writer with its standard output on a pipe, so the test can wait for its first
    // line. If the pipe or the start fails, pid_ stays or becomes -1 and started() tells the
    // caller.
    explicit Writer(const std::filesystem::path& database) {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of the new program. The duplicate made on its
        // standard output does not inherit the flag, so that is the one end it keeps.
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        readEnd_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = BREVORA_BINARY_DIR "/tests/prefs_kill_writer";
        std::string argument = database.string();
        char* argv[] = {program.data(), argument.data(), nullptr};
        // posix_spawn returns its error and may leave the pid unspecified, so a failure is turned
        // into -1 here.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While this process held a write end, a writer that died early would never give end of
        // file, and the wait would run into its timeout.
        close(fds[1]);
    }
    // Covers a test that stops early: a writer still running is killed and reaped, so none
    // outlives the test and goes on writing to the database.
    ~Writer() {
        if (pid_ > 0) Kill();
        if (readEnd_ >= 0) close(readEnd_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits (at most 20 s) for the writer to say it has the store open.
    bool WaitUntilReady() {
        // A pipe may deliver the line in pieces, such as "rea" and then "dy", so the parts are
        // collected until a newline arrives.
        std::string seen;
        while (seen.find('\n') == std::string::npos) {
            pollfd poll{readEnd_, POLLIN, 0};
            if (::poll(&poll, 1, 20000) <= 0) return false;
            char buffer[64];
            const ssize_t got = read(readEnd_, buffer, sizeof buffer);
            // Zero means that the writer closed its output, which it does by exiting, so there is
            // nothing left to wait for.
            if (got <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return seen == "ready\n";
    }

    // True when the writer was still running, so the kill, not an exit of its own, ended it.
    bool Kill() {
        // A child that has already exited keeps its pid until waitpid, so the signal cannot hit a
        // stranger. The status then tells of a normal exit and the result is false.
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Keeps the destructor from signalling a pid that is no longer ours.
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
};

TEST(SqlitePrefsKill, AKilledWriterLeavesWholeFramesThatNeverGoBack) {
    LogCapture log;
    TempFolder folder;
    const auto path = folder / "prefs.db";
    // The fixed seed repeats the same delays in each test run, 500 + draw % 50000 microseconds, so
    // between 0.5 and about 50.5 ms.
    std::mt19937 random(20261223);
    std::int32_t lastFrame = 0;
    // All runs share one database, so each writer has to open what the killed one before it left
    // behind.
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            Writer writer(path);
            ASSERT_TRUE(writer.started());
            ASSERT_TRUE(writer.WaitUntilReady());
            // The random moment of the kill is what this test is about; it is not synchronisation.
            std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 50000));
            ASSERT_TRUE(writer.Kill());
        }
        SqlitePrefs prefs(path);
        ASSERT_TRUE(prefs.persistent());
        // k0 stands for the frame number, and 0 means that the key is missing. The other 49 keys
        // and the "frame" string must agree with it, or a frame was kept in part.
        const std::int32_t frame = prefs.GetInt("k0", 0);
        // Equal is allowed, as a writer may die before its first commit. A lower number would mean
        // that a committed frame was lost.
        EXPECT_GE(frame, lastFrame);
        if (frame == 0) {
            // Killed before its first commit ever.
            for (int k = 0; k < 50; ++k) EXPECT_FALSE(prefs.HasKey("k" + std::to_string(k)));
            EXPECT_FALSE(prefs.HasKey("frame"));
        } else {
            for (int k = 0; k < 50; ++k) EXPECT_EQ(prefs.GetInt("k" + std::to_string(k), -1), frame) << k;
            EXPECT_EQ(prefs.GetString("frame", ""), std::to_string(frame));
        }
        lastFrame = frame;
    }
    // The writer got through frames at all, or the test proved nothing.
    EXPECT_GT(lastFrame, 0);
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace
}  // namespace engine
