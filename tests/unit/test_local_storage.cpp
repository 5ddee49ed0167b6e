/*
 * Stores values through the one shared NuvelUtil instance and compares what it returns with the
 * files it leaves, deciphered here by hand or by the openssl program. An item file is a byte-order
 * mark followed by the Base64 text of AES-256-ECB over a JSON document. The base fixture gives a
 * test its own data folder and clears the shared caches before and after, since a cached value
 * would otherwise hide what the file holds. Planting a different file behind a cached key shows
 * which of the two a read used. The derived fixtures add a bus listener for the switches and a
 * second temporary folder for assets.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <any>
#include <climits>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/bus/facade.h"
#include "framework/bus/mediator.h"
#include "framework/util/nuvel_util.h"
#include "platform/crypto.h"
#include "ordinary_user.h"
#include "platform/files.h"
#include "test_support.h"

// POSIX leaves this declaration to the program. posix_spawnp gets it below, so a child runs with
// the environment of the test.
extern char** environ;

namespace storage_test {

// A record with every kind of member, including a nested record and a list.
struct Position {
    int row = 0;
    int column = 0;
    bool operator==(const Position&) const = default;
};
NUVEL_JSON_RECORD(Position, row, column)

struct UserRecord {
    // The defaults here differ from what the types would hold by themselves, so a member that kept
    // its default can be told from one that was zeroed: a missing games reads as -1, not 0.
    std::string uuid = "none";
    int games = -1;
    double seconds = -1;
    bool signedIn = false;
    std::vector<int> scores;
    Position last;
    bool operator==(const UserRecord&) const = default;
};
// The order of this list matters to the tests: they compare the stored text as a whole, so moving
// a member changes the expected documents.
NUVEL_JSON_RECORD(UserRecord, uuid, games, seconds, signedIn, scores, last)

// A record mapped with nlohmann's own macro, for plain nlohmann::json only.
struct PlainRecord {
    std::string name;
    int value = 0;
    bool operator==(const PlainRecord&) const = default;
};
// This macro throws on a missing member instead of keeping the default, so a document for this
// record needs both name and value.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PlainRecord, name, value)

}  // namespace storage_test

namespace {

using engine::test_support::LogCapture;
using engine::test_support::OrdinaryUser;
using engine::test_support::TempFolder;
using nuvel::NuvelUtil;
using nuvel::StorageError;
using storage_test::PlainRecord;
using storage_test::Position;
using storage_test::UserRecord;

// Three bytes, none of them zero, so size() is 3 and can be used to cut the mark off a file's
// text.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A file that cannot be opened gives an empty string, the same as an empty file. A test that must
// tell the two apart has to check for the file itself.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    // The stream closes when the function returns, so the bytes are in the file before the next
    // read. Writing by length keeps zero bytes too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(std::string_view bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned because a plain char may be negative and would then index
    // before the digits. Byte 0xEF gives 14 and 15, so "ef".
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Runs a program without a shell; its exit status, or -1 when it could not start.
int RunProgram(const std::vector<std::string>& arguments) {
    // The pointers refer to the strings in arguments, which outlive the call. The cast only
    // satisfies the signature of posix_spawnp, and the null pointer marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The tool's own chatter stays out of the test output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected, so what a program writes to its error stream still shows.
    // The mode 0 has no effect because no file is created.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // The program is looked up in PATH. The error comes back as the return value, not in errno; a
    // program that cannot be executed may instead show up as a child that exits with 127.
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and counts as -1, so a comparison with 0 fails
    // for it as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing program gives -1 or 127, neither of them 0, so the tests that need it are skipped
// rather than failed.
bool HaveOpenssl() { return RunProgram({"openssl", "version"}) == 0; }

// Listens to the three switch notifications and keeps (name, body) in order.
class SwitchListener : public nuvel::bus::Mediator {
public:
    SwitchListener() : Mediator("LocalStorageTestSwitchListener") {}
    std::vector<std::string> ListNotificationInterests() override {
        return {NuvelUtil::MSG_SWITCH_SOUND, NuvelUtil::MSG_SWITCH_MUSIC, NuvelUtil::MSG_SWITCH_VIBRATION};
    }
    void HandleNotification(const nuvel::bus::INotification& notification) override {
        // The pointer form of any_cast gives null for a body of another type instead of throwing.
        // Such a notification is still recorded, with false as its body, and bodiesWereBool tells
        // it apart from a real false.
        const bool* body = std::any_cast<bool>(&notification.Body());
        heard.push_back({notification.Name(), body != nullptr && *body});
        types.push_back(notification.Type());
        bodiesWereBool = bodiesWereBool && body != nullptr;
    }
    struct Heard {
        std::string name;
        bool body;
        bool operator==(const Heard&) const = default;
    };
    // Grows in step with types, one entry for each notification. Some tests clear only this list
    // between steps, and from then on the indexes of the two no longer match.
    std::vector<Heard> heard;
    std::vector<std::string> types;
    // Once a body of another type has arrived this stays false, so one check at the end covers all
    // notifications.
    bool bodiesWereBool = true;
};

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is set before anything is read or written. The caches belong to the shared
        // instance, so values from an earlier test's folder would still answer here without the
        // clearing.
        engine::Files::SetDataFolder(folder.path());
        util().ClearCachesForTests();
    }
    void TearDown() override {
        util().ClearCachesForTests();
        // Back to the default, which is made only when someone asks for it.
        engine::Files::SetDataFolder({});
    }

    static NuvelUtil& util() { return NuvelUtil::Instance(); }
    // Key "k" lives in ls_k.json. Tests that write an item's file directly must use the same
    // prefix and ending to reach the item.
    std::filesystem::path ItemPath(const std::string& key) const { return folder / ("ls_" + key + ".json"); }
    // The item file's JSON document, deciphered by hand.
    std::string Document(const std::string& key) const {
        std::string text = ReadBytes(ItemPath(key));
        // An expectation does not stop the function, so the mark is removed only when it is there
        // and a file without one is still deciphered. The failure then shows the missing mark and
        // the content.
        EXPECT_TRUE(std::string_view(text).starts_with(kBom)) << key << " has no byte-order mark";
        if (std::string_view(text).starts_with(kBom)) text.erase(0, kBom.size());
        const auto cipher = engine::Crypto::Base64Decode(text);
        // A step that fails gives a readable text in place of the document, so the caller's
        // comparison fails and names the step.
        if (!cipher) return "<not Base64>";
        const auto plain = engine::Crypto::AesDecrypt(*cipher, NuvelUtil::Crypto::Key());
        return plain ? *plain : "<does not decipher>";
    }
    // Puts the file that storing value under donor gives in place of key's file, without touching the
    // cache of key: a way to see whether a read goes to the file or the cache.
    template <class T> void PlantFile(const std::string& key, const T& value) {
        // Going through SetItem gives a properly enciphered file. The donor key is never read, so
        // it does not enter the cache, and key's own cache entry is not involved.
        util().SetItem("planted_donor", value);
        // Without the overwrite option copy_file fails when key already has a file, which is the
        // usual case here.
        std::filesystem::copy_file(ItemPath("planted_donor"), ItemPath(key),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Both members exist before SetUp and are destroyed after TearDown, in reverse order. The data
    // folder is therefore reset before its temporary folder goes, and the log captures until after
    // that.
    LogCapture log;
    TempFolder folder;
};

// --- Typed items ---

TEST_F(LocalStorageTest, TypedItemsRoundTripThroughTheirFiles) {
    using Value = std::variant<std::string, int, double, bool>;
    struct Case {
        std::string key;
        Value value;
        std::string document;
    };
    // The values sit at the edges of their types: both ends of int, the smallest positive double
    // and the most negative finite one. The number text must be the shortest that reads back the
    // same, so 0.1 is stored as 0.1 and not as a longer decimal.
    const std::vector<Case> cases = {
        {"text", std::string("text"), R"({"data":"text"})"},
        {"empty_text", std::string(), R"({"data":""})"},
        {"non_ascii", std::string("Grüße, 東京 🎲 \"quoted\"\n"), "{\"data\":\"Grüße, 東京 🎲 \\\"quoted\\\"\\n\"}"},
        {"answer", 42, R"({"data":42})"},
        {"negative", -7, R"({"data":-7})"},
        {"largest", INT_MAX, R"({"data":2147483647})"},
        {"smallest", INT_MIN, R"({"data":-2147483648})"},
        {"half", 0.5, R"({"data":0.5})"},
        {"tenth", 0.1, R"({"data":0.1})"},
        {"tiny", 5e-324, R"({"data":5e-324})"},
        {"huge", -1.7976931348623157e308, R"({"data":-1.7976931348623157e+308})"},
        {"on", true, R"({"data":true})"},
        {"off", false, R"({"data":false})"},
    };
    for (const Case& c : cases) std::visit([&](const auto& v) { util().SetItem(c.key, v); }, c.value);
    // From here on the values have to come from the files.
    util().ClearCachesForTests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Document(c.key), c.document);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The default passed to the read must differ from the stored value, or a read that
                // fell back to it would pass unnoticed: 42 is read with 1, 0.5 with 2.5, true with
                // false.
                T other{};
                if constexpr (std::is_same_v<T, bool>) other = !v;
                if constexpr (std::is_same_v<T, std::string>) other = "default";
                if constexpr (std::is_same_v<T, int>) other = 1;
                if constexpr (std::is_same_v<T, double>) other = 2.5;
                EXPECT_EQ(util().GetItem(c.key, other), v);
            },
            c.value);
    }
    // Files are replaced through temporaries that never stay behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("ls_") && name.ends_with(".json")) << name;
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(LocalStorageTest, AFreshItemStoresItsDefault) {
    // The read itself creates the file, so asking for an item is also a write the first time.
    EXPECT_TRUE(util().GetItem("sound_switch", true));
    EXPECT_EQ(Document("sound_switch"), R"({"data":true})");
    EXPECT_EQ(util().GetItem("nickname", "player"), "player");
    EXPECT_EQ(Document("nickname"), R"({"data":"player"})");
    // The stored default wins over a later, different default.
    util().ClearCachesForTests();
    // With the cache empty, this answer can only come from the file that the first read wrote.
    EXPECT_EQ(util().GetItem("nickname", "someone else"), "player");
}

TEST_F(LocalStorageTest, SetItemUpdatesOnlyKeysAlreadyInTheCache) {
    // Never read: SetItem writes the file and leaves the cache alone, so the next read goes to the file.
    util().SetItem("k", 5);
    PlantFile("k", 9);
    // A 5 here would mean that SetItem had put the value into the cache.
    EXPECT_EQ(util().GetItem("k", 0), 9);
    // Now cached: reads no longer look at the file...
    PlantFile("k", 11);
    // An 11 here would mean that the read went back to the file.
    EXPECT_EQ(util().GetItem("k", 0), 9);
    // ...and SetItem replaces the cached value as well as the file.
    util().SetItem("k", 12);
    EXPECT_EQ(Document("k"), R"({"data":12})");
    PlantFile("k", 13);
    // Three values are possible: 9 from a cache that SetItem left stale, 13 from the file, and 12
    // from the cache entry that SetItem replaced.
    EXPECT_EQ(util().GetItem("k", 0), 12);
}

TEST_F(LocalStorageTest, TypedReadsOfAnotherTypeFailWithoutTouchingTheFile) {
    util().SetItem("name", "text");
    const std::string before = ReadBytes(ItemPath("name"));
    // A type mismatch is an error and not a missing item. Were it treated as missing, the default
    // 0 would be stored and the text lost, which the comparison of the bytes below rules out.
    EXPECT_THROW(util().GetItem("name", 0), StorageError);
    EXPECT_THROW(util().GetItem("name", true), StorageError);
    EXPECT_EQ(ReadBytes(ItemPath("name")), before);
    EXPECT_EQ(util().GetItem("name", "x"), "text");
    // An integer item reads as a number too, from the file and from the cache alike.
    util().SetItem("count", 3);
    // This first read takes the value from the file. The next two ask for the cached value as an
    // integer and again as a double, so the type of the first reader must not decide what later
    // ones may ask for.
    EXPECT_EQ(util().GetItem("count", 0.0), 3.0);
    EXPECT_EQ(util().GetItem("count", 0), 3);
    EXPECT_EQ(util().GetItem("count", 0.0), 3.0);
    // A number with a fraction or out of range is no 32-bit integer.
    util().SetItem("fraction", 2.5);
    EXPECT_THROW(util().GetItem("fraction", 0), StorageError);
    // 4294967296 is 2^32, whose low 32 bits are all zero. A plain cut to int would give 0, the
    // same as the default, so the range has to be checked before the conversion.
    util().WriteToPersistentData("ls_wide.json", nlohmann::json{{"data", 4294967296LL}});
    EXPECT_THROW(util().GetItem("wide", 0), StorageError);
    // This value does not fit a signed 64-bit integer either. Read as one it would become -1 and
    // seem to be in range, so unsigned numbers need a check of their own.
    util().WriteToPersistentData("ls_widest.json", nlohmann::json{{"data", UINT64_MAX}});
    EXPECT_THROW(util().GetItem("widest", 0), StorageError);
}

TEST_F(LocalStorageTest, ARecordWithoutDataHoldsTheTypesDefault) {
    util().WriteToPersistentData("ls_bare.json", nlohmann::json::object());
    // The caller's 7 is for an item without a file. Here the file exists, so the answer is the int
    // default 0, and the second read must agree with the first.
    EXPECT_EQ(util().GetItem("bare", 7), 0);
    EXPECT_EQ(util().GetItem("bare", 7), 0);
}

TEST_F(LocalStorageTest, ValuesJsonCannotHoldAreRefused) {
    // JSON has no text for NaN or infinity, and its strings must be valid UTF-8, which the bytes
    // FF FE are not. Without a check the JSON library would write null for the two numbers.
    EXPECT_THROW(util().SetItem("nan", std::nan("")), StorageError);
    EXPECT_THROW(util().SetItem("inf", std::numeric_limits<double>::infinity()), StorageError);
    EXPECT_THROW(util().SetItem("bytes", std::string("\xff\xfe")), StorageError);
    // The refusal has to come before the file is made, or a later read would find an item that was
    // never accepted.
    EXPECT_FALSE(std::filesystem::exists(ItemPath("nan")));
    EXPECT_FALSE(std::filesystem::exists(ItemPath("bytes")));
}

TEST_F(LocalStorageTest, KeysThatCannotNameAFileAreRefused) {
    // The length 8 counts three letters, the zero byte and four more letters. Without it the
    // string would end at the zero byte and become the ordinary key "nul".
    for (const std::string& key : std::vector<std::string>{"../escape", "a/b", std::string("nul\0byte", 8)}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(util().SetItem(key, 1), StorageError);
        EXPECT_THROW(util().GetItem(key, 1), StorageError);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.json"));
}

TEST_F(LocalStorageTest, WriteFailuresReachTheCaller) {
    // A data folder that is a file cannot hold items, for root as for anyone.
    WriteBytes(folder / "not_a_folder", "x");
    engine::Files::SetDataFolder(folder / "not_a_folder");
    // A set that cannot reach the disk must throw, because the caller would otherwise believe the
    // value is kept. The read below meets the same folder but still has a usable answer, the
    // default.
    EXPECT_THROW(util().SetItem("k", 1), StorageError);
    EXPECT_THROW(util().WriteToPersistentData("record.json", Position{1, 2}), StorageError);
    // Reading a fresh item still answers with its default.
    EXPECT_EQ(util().GetItem("fresh", 4), 4);
    EXPECT_FALSE(log.errors.empty());
}

// --- Records ---

TEST_F(LocalStorageTest, RecordsRoundTripInDeclarationOrder) {
    const UserRecord record{"c0ffee", 3, 12.25, true, {10, 20, 30}, {4, 5}};
    util().SetItem("userBaseData", record);
    // A record is stored as the object itself, while a single value is wrapped in a "data" member.
    EXPECT_EQ(Document("userBaseData"),
              R"({"uuid":"c0ffee","games":3,"seconds":12.25,"signedIn":true,"scores":[10,20,30],)"
              R"("last":{"row":4,"column":5}})");
    util().ClearCachesForTests();
    EXPECT_EQ(util().GetItem("userBaseData", UserRecord{}), record);
    // Cached now: the same record again, and a copy the caller may change freely.
    UserRecord copy = util().GetItem("userBaseData", UserRecord{});
    // If the read handed out the cached record itself, this 99 would appear in the next read.
    copy.games = 99;
    EXPECT_EQ(util().GetItem("userBaseData", UserRecord{}), record);
}

TEST_F(LocalStorageTest, AFreshRecordStoresItsDefault) {
    const UserRecord fallback{"new", 0, 0, false, {}, {}};
    EXPECT_EQ(util().GetItem("fresh_record", fallback), fallback);
    // The double seconds is written as 0.0 and the integer games as 0, so the number kinds stay
    // distinct in the stored text.
    EXPECT_EQ(Document("fresh_record"),
              R"({"uuid":"new","games":0,"seconds":0.0,"signedIn":false,"scores":[],"last":{"row":0,"column":0}})");
}

TEST_F(LocalStorageTest, MissingMembersKeepTheFieldDefaultsAndUnknownOnesAreIgnored) {
    util().WriteToPersistentData("ls_partial.json",
                                 nlohmann::json{{"uuid", "abc"}, {"extra", 1}, {"last", {{"row", 2}}}});
    // The expected record starts from the type's own defaults and not from the caller's: games is
    // -1 rather than 5. The same holds inside the nested record, where row is 2 and the missing
    // column is 0.
    UserRecord expected;
    expected.uuid = "abc";
    expected.last.row = 2;
    EXPECT_EQ(util().GetItem("partial", UserRecord{"caller's default", 5, 5, true, {5}, {5, 5}}), expected);
}

TEST_F(LocalStorageTest, RecordsOfTheWrongShapeFail) {
    // A typed item is an object too: its "data" is an unknown member, so it reads as the field defaults.
    util().SetItem("typed", 5);
    EXPECT_EQ(util().GetItem("typed", UserRecord{"x", 1, 1, true, {}, {}}), UserRecord{});
    // An array has no members to look up, so it fails as a whole, unlike an object whose members
    // are merely unknown.
    util().WriteToPersistentData("ls_shape.json", nlohmann::json::array({1, 2}));
    EXPECT_THROW(util().GetItem("shape", UserRecord{}), StorageError);
    // A member that is present with the wrong type fails, while a missing one keeps its default.
    util().WriteToPersistentData("ls_members.json", nlohmann::json{{"games", "three"}});
    EXPECT_THROW(util().GetItem("members", UserRecord{}), StorageError);
}

TEST_F(LocalStorageTest, RecordsMappedForPlainJsonWorkToo) {
    util().SetItem("plain", PlainRecord{"sum", 8});
    util().ClearCachesForTests();
    // The parentheses around the braced record keep its comma from splitting the macro's
    // arguments.
    EXPECT_EQ(util().GetItem("plain", PlainRecord{}), (PlainRecord{"sum", 8}));
    util().WriteToPersistentData("plain_record.json", PlainRecord{"file", 1});
    EXPECT_EQ(util().ReadFromPersistentData<PlainRecord>("plain_record.json"), (PlainRecord{"file", 1}));
}

TEST_F(LocalStorageTest, WrittenRecordsReadBack) {
    util().WriteToPersistentData("picture_list.json", Position{7, 8});
    EXPECT_TRUE(util().IsFileExistInPersistentDataPath("picture_list.json"));
    EXPECT_EQ(util().ReadFromPersistentData<Position>("picture_list.json"), (Position{7, 8}));
    // This read takes no default, so a missing file has to be an error here, where GetItem would
    // store and return its fallback.
    EXPECT_THROW(util().ReadFromPersistentData<Position>("missing.json"), StorageError);
}

// --- Cipher ---

TEST_F(LocalStorageTest, EncryptAndDecryptAreInverse) {
    // AES-256 takes a key of exactly 32 bytes.
    EXPECT_EQ(NuvelUtil::Crypto::Key().size(), 32u);
    const std::string empty = NuvelUtil::Crypto::Encrypt("");
    // Padding fills a whole 16-byte block even for an empty text, and Base64 turns 16 bytes into 4
    // * 6 = 24 characters.
    EXPECT_EQ(empty.size(), 24u);  // one block of padding
    EXPECT_EQ(NuvelUtil::Crypto::Decrypt(empty), "");
    // The second text is exactly one block long, so it needs a further block of padding. The
    // others cover a short text, characters of several bytes and a text of many blocks.
    const std::vector<std::string> texts = {"a", "exactly sixteen!", "Grüße aus 東京 🎲", std::string(1000, 'z')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string cipher = NuvelUtil::Crypto::Encrypt(text);
        EXPECT_EQ(cipher.size() % 4, 0u);
        // The cipher text has to be one unbroken line.
        EXPECT_EQ(cipher.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(NuvelUtil::Crypto::Decrypt(cipher), text);
    }
    EXPECT_THROW(NuvelUtil::Crypto::Decrypt("not*base64"), StorageError);
}

// --- Damaged files ---

TEST_F(LocalStorageTest, DamagedItemFilesFailAreLoggedAndStayAsTheyAre) {
    const std::string key = NuvelUtil::Crypto::Key();
    struct Case {
        std::string name;
        std::string bytes;
    };
    // The cases break different steps of reading: the Base64 text, the cipher length (17 bytes are
    // not a multiple of 16), the key, the JSON, and a file with nothing in it, not even the mark.
    const std::vector<Case> cases = {
        {"not Base64", std::string(kBom) + "this is *not* Base64!"},
        {"not whole blocks", std::string(kBom) + engine::Crypto::Base64Encode("seventeen bytes!!")},
        {"wrong key", std::string(kBom) +
                          engine::Crypto::Base64Encode(engine::Crypto::AesEncrypt(R"({"data":true})",
                                                                                  "another key of 32 characters!!!"))},
        {"not JSON", std::string(kBom) + NuvelUtil::Crypto::Encrypt(R"({"data":tru)")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Each case must read its own file and not an answer left from the case before.
        util().ClearCachesForTests();
        WriteBytes(ItemPath("sound_switch"), c.bytes);
        EXPECT_THROW(util().GetItem("sound_switch", false), StorageError);
        // Nothing was cached: a second read fails the same way.
        EXPECT_THROW(util().GetItem("sound_switch", false), StorageError);
        // The switch answers its default without writing it over the damaged file.
        EXPECT_TRUE(util().SoundEnabled());
        // Storing the default would destroy the damaged bytes, which might still be recovered, so
        // a read leaves them exactly as they were.
        EXPECT_EQ(ReadBytes(ItemPath("sound_switch")), c.bytes);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors.back().find("ls_sound_switch.json"), std::string::npos) << log.errors.back();
        for (const std::string& line : log.errors) {
            // The messages have to name the file but must not carry the key, neither as raw text
            // nor as hex digits.
            EXPECT_EQ(line.find(key), std::string::npos) << line;
            EXPECT_EQ(line.find(Hex(key)), std::string::npos) << line;
        }
    }
    // Setting the switch is the player's choice: it replaces the damaged file.
    util().SetSoundEnabled(false);
    EXPECT_EQ(Document("sound_switch"), R"({"data":false})");
    EXPECT_FALSE(util().SoundEnabled());
}

TEST_F(LocalStorageTest, DamagedRecordFilesFailToo) {
    // The mark and the cipher are right here and only the JSON is cut short, so the failure comes
    // from the last step of reading.
    WriteBytes(ItemPath("userBaseData"), std::string(kBom) + NuvelUtil::Crypto::Encrypt("[1, 2"));
    EXPECT_THROW(util().GetItem("userBaseData", UserRecord{}), StorageError);
    WriteBytes(folder / "written.json", "%%%");
    EXPECT_THROW(util().ReadFromPersistentData<Position>("written.json"), StorageError);
    EXPECT_EQ(ReadBytes(folder / "written.json"), "%%%");
}

TEST_F(LocalStorageTest, AnItemFileThatCannotBeReadGoesAsideWhenTheItemIsSet) {
    const std::string damaged = std::string(kBom) + "this is *not* Base64!";
    const std::string locked = std::string(kBom) + NuvelUtil::Crypto::Encrypt(R"({"data":true})");
    struct Case {
        const char* name;
        // Makes the item's file unreadable in the way of the case. The matching expectAside then
        // checks that the spoiled content was moved whole.
        std::function<void()> spoil;
        bool asOrdinaryUser;
        std::function<void(const std::filesystem::path&)> expectAside;
    };
    const std::vector<Case> cases = {
        {"damaged", [&] { WriteBytes(ItemPath("sound_switch"), damaged); }, false,
         [&](const std::filesystem::path& aside) { EXPECT_EQ(ReadBytes(aside), damaged); }},
        {"a folder in its place",
         [&] {
             // The file inside makes the folder non-empty, so a new file cannot simply take its
             // place by renaming. The whole folder has to move aside with its content.
             std::filesystem::create_directory(ItemPath("sound_switch"));
             WriteBytes(ItemPath("sound_switch") / "inside", "x");
         },
         false, [&](const std::filesystem::path& aside) { EXPECT_EQ(ReadBytes(aside / "inside"), "x"); }},
        {"no permission to read",
         [&] {
             // Mode 0 does not stop root from reading, so this case must run as an ordinary user
             // to mean anything.
             WriteBytes(ItemPath("sound_switch"), locked);
             ::chmod(ItemPath("sound_switch").c_str(), 0);
         },
         true,
         [&](const std::filesystem::path& aside) {
             ::chmod(aside.c_str(), 0600);
             // The content is compared only after the mode is opened up again. It is the original
             // cipher text, which shows that the file was moved and not written anew.
             EXPECT_EQ(ReadBytes(aside), locked);
         }},
    };
    // One folder for all: each case's copy takes the next number and leaves the earlier ones be.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // From the second case on, this is the good file that the previous case wrote. It has to
        // go first, since a folder cannot be created over it; in the first case there is nothing
        // to remove, which is no error.
        std::filesystem::remove(ItemPath("sound_switch"));
        util().ClearCachesForTests();
        c.spoil();
        {
            // The inner block limits the user's lifetime to the set itself, so the object is gone
            // before the checks below read the files.
            std::optional<OrdinaryUser> user;
            if (c.asOrdinaryUser) {
                user.emplace(folder.path());
                ASSERT_TRUE(user->ready());
            }
            // The player's choice replaces the file, and what could not be read is kept beside it.
            util().SetSoundEnabled(false);
        }
        EXPECT_EQ(Document("sound_switch"), R"({"data":false})");
        util().ClearCachesForTests();
        EXPECT_FALSE(util().SoundEnabled());
    }
    // The copies are checked only after all cases have run, so one that a later case overwrote
    // would be noticed. The first case has the number 1, the third the number 3.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].expectAside(ItemPath("sound_switch").string() + ".damaged-" + std::to_string(i + 1));
    }
    // A file that reads is simply replaced.
    util().SetItem("sound_switch", true);
    // The three cases used the numbers 1 to 3, so a needless copy of this readable file would be
    // number 4.
    EXPECT_FALSE(std::filesystem::exists(ItemPath("sound_switch").string() + ".damaged-4"));
}

TEST_F(LocalStorageTest, ReadersAcceptFilesWithoutAByteOrderMark) {
    WriteBytes(ItemPath("plain_text"), NuvelUtil::Crypto::Encrypt(R"({"data":"no mark"})"));
    EXPECT_EQ(util().GetItem("plain_text", ""), "no mark");
}

// --- The format against the standard tool ---

TEST_F(LocalStorageTest, TheStandardToolDeciphersAnItemFile) {
    if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
    util().SetItem("sound_switch", true);
    std::string text = ReadBytes(ItemPath("sound_switch"));
    ASSERT_TRUE(std::string_view(text).starts_with(kBom));
    // The mark is not part of the Base64 alphabet, so the tool gets the text without it.
    text.erase(0, kBom.size());
    WriteBytes(folder / "cipher.b64", text);

    // Base64 with the tool too, so nothing of ours sits between the file and the tool's answer.
    ASSERT_EQ(RunProgram({"openssl", "base64", "-d", "-A", "-in", (folder / "cipher.b64").string(), "-out",
                   (folder / "cipher.bin").string()}),
              0);
    // The tool wants the key as hex, 64 digits for 32 bytes, and ECB takes no starting vector. It
    // also checks and removes the padding, so the comparison below covers the padding rule as
    // well.
    ASSERT_EQ(RunProgram({"openssl", "enc", "-d", "-aes-256-ecb", "-K", Hex(NuvelUtil::Crypto::Key()), "-in",
                   (folder / "cipher.bin").string(), "-out", (folder / "plain.json").string()}),
              0);
    EXPECT_EQ(ReadBytes(folder / "plain.json"), R"({"data":true})");
}

TEST_F(LocalStorageTest, AFileEncipheredByTheStandardToolReads) {
    if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
    WriteBytes(folder / "plain.json", R"({"data":"made elsewhere"})");
    ASSERT_EQ(RunProgram({"openssl", "enc", "-e", "-aes-256-ecb", "-K", Hex(NuvelUtil::Crypto::Key()), "-in",
                   (folder / "plain.json").string(), "-out", (folder / "cipher.bin").string()}),
              0);
    ASSERT_EQ(RunProgram({"openssl", "base64", "-e", "-A", "-in", (folder / "cipher.bin").string(), "-out",
                   (folder / "cipher.b64").string()}),
              0);
    // A line end that the tool may leave after the text is taken off, so the file has the same
    // one-line form as those written here.
    std::string text = ReadBytes(folder / "cipher.b64");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    WriteBytes(ItemPath("foreign"), std::string(kBom) + text);
    EXPECT_EQ(util().GetItem("foreign", ""), "made elsewhere");
}

// --- Switches ---

class SwitchTest : public LocalStorageTest {
protected:
    void SetUp() override {
        // The data folder is set up before the listener is registered, and TearDown undoes the two
        // in the opposite order.
        LocalStorageTest::SetUp();
        nuvel::bus::Facade::getInstance().RegisterMediator(&listener);
    }
    void TearDown() override {
        // The bus was given a pointer to a member of this fixture and outlives the test, so the
        // listener must be removed before the fixture is destroyed.
        nuvel::bus::Facade::getInstance().RemoveMediator(listener.MediatorName());
        LocalStorageTest::TearDown();
    }
    SwitchListener listener;
};

TEST_F(SwitchTest, AChangeIsAnnouncedWithTheNewValue) {
    EXPECT_TRUE(util().SoundEnabled());
    util().SetSoundEnabled(false);
    EXPECT_FALSE(util().SoundEnabled());
    util().SetSoundEnabled(true);
    util().SetMusicEnabled(false);
    util().SetVibrationEnabled(false);
    using H = SwitchListener::Heard;
    // Four real changes give four notifications in the order of the calls, and the reads in
    // between give none.
    EXPECT_EQ(listener.heard, (std::vector<H>{{"MSG_SWITCH_SOUND", false},
                                              {"MSG_SWITCH_SOUND", true},
                                              {"MSG_SWITCH_MUSIC", false},
                                              {"MSG_SWITCH_VIBRATION", false}}));
    EXPECT_TRUE(listener.bodiesWereBool);
    for (const std::string& type : listener.types) EXPECT_EQ(type, "");
    EXPECT_EQ(Document("sound_switch"), R"({"data":true})");
    EXPECT_EQ(Document("music_switch"), R"({"data":false})");
    EXPECT_EQ(Document("vibration_switch"), R"({"data":false})");
}

TEST_F(SwitchTest, AnUnchangedSwitchSendsAndWritesNothing) {
    struct Case {
        std::string name;
        std::string key;
        // A member pointer lets one loop drive the three setters, each paired with the key of its
        // own file.
        void (NuvelUtil::*set)(bool);
    };
    const std::vector<Case> cases = {
        {"sound", "sound_switch", &NuvelUtil::SetSoundEnabled},
        {"music", "music_switch", &NuvelUtil::SetMusicEnabled},
        {"vibration", "vibration_switch", &NuvelUtil::SetVibrationEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util().ClearCachesForTests();
        listener.heard.clear();
        // On by default: setting it on changes nothing.
        (util().*c.set)(true);
        EXPECT_TRUE(listener.heard.empty());
        (util().*c.set)(false);
        ASSERT_EQ(listener.heard.size(), 1u);
        // A file without the byte-order mark shows whether the next set rewrites it.
        const std::string marker = NuvelUtil::Crypto::Encrypt(R"({"data":false})");
        // The marker holds the value the switch already has and differs from a file written by
        // SetItem only by the missing mark. A needless rewrite would change the bytes, even though
        // the value stayed the same.
        WriteBytes(ItemPath(c.key), marker);
        (util().*c.set)(false);
        EXPECT_EQ(listener.heard.size(), 1u);
        EXPECT_EQ(ReadBytes(ItemPath(c.key)), marker);
    }
}

TEST_F(SwitchTest, EachSwitchComparesWithItsOwnValue) {
    util().SetMusicEnabled(false);
    // Turning the music off was itself a change, so its notification is dropped before the
    // sequence under test.
    listener.heard.clear();
    // Music is already off: nothing, whatever the sound switch holds.
    util().SetSoundEnabled(false);
    util().SetMusicEnabled(false);
    util().SetSoundEnabled(true);
    // Sound is on and music is off at this point. A setter that compared with the sound value
    // would see a change here and announce the music again.
    util().SetMusicEnabled(false);
    using H = SwitchListener::Heard;
    EXPECT_EQ(listener.heard, (std::vector<H>{{"MSG_SWITCH_SOUND", false}, {"MSG_SWITCH_SOUND", true}}));
}

TEST_F(SwitchTest, TheVibrateFlagIsItsOwnSilentItem) {
    EXPECT_TRUE(util().IsVibrateEnabled());
    util().SetVibrateEnabled(false);
    EXPECT_FALSE(util().IsVibrateEnabled());
    EXPECT_TRUE(util().VibrationEnabled());
    util().SetVibrationEnabled(false);
    util().SetVibrateEnabled(true);
    EXPECT_TRUE(util().IsVibrateEnabled());
    EXPECT_FALSE(util().VibrationEnabled());
    EXPECT_EQ(Document("_vibrate_"), R"({"data":true})");
    // The calls set two items with similar names, but only the one to SetVibrationEnabled is
    // announced. The two changes of the vibrate flag send nothing.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].name, "MSG_SWITCH_VIBRATION");
}

// --- Files ---

TEST_F(LocalStorageTest, RemoveFileDeletesOrLogsTheMissingOne) {
    // Removing a file that is not there is only a warning and does not throw.
    util().RemoveFile("ls_none.json");
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0], "File ls_none.json is not Exist in " + folder.path().string() + "!");

    util().SetItem("gone", 3);
    EXPECT_EQ(util().GetItem("gone", 0), 3);
    util().RemoveFile("ls_gone.json");
    EXPECT_FALSE(std::filesystem::exists(ItemPath("gone")));
    // The cache is not touched: the item still reads 3 in this run.
    EXPECT_EQ(util().GetItem("gone", 0), 3);
    // The removal that succeeded adds no warning, so the count is still the one from the missing
    // file.
    EXPECT_EQ(log.warnings.size(), 1u);
}

TEST_F(LocalStorageTest, FolderPaths) {
    const std::string separator(1, std::filesystem::path::preferred_separator);
    EXPECT_EQ(util().persistentDataPath(), folder.path().string());
    EXPECT_EQ(util().GetFilePathOfPersistentDataPath("a.json"), folder.path().string() + separator + "a.json");
    // Asset paths start in the config folder below the assets folder, so the names given to the
    // asset reads are relative to that.
    const std::string config = (engine::Files::AssetsFolder() / "config").string();
    EXPECT_EQ(util().streamingAssetsPath(), config);
    EXPECT_EQ(util().GetFilePathOfStreamingAssetsPath("b.json"), config + separator + "b.json");
    const std::string info = util().GetPathsInfo();
    EXPECT_EQ(info.find('\n'), std::string::npos);
    EXPECT_NE(info.find(config), std::string::npos);
    EXPECT_NE(info.find(folder.path().string()), std::string::npos);
}

// --- Asset reads ---

class AssetReadTest : public LocalStorageTest {
protected:
    void SetUp() override {
        LocalStorageTest::SetUp();
        // The base SetUp sets only the data folder. This second folder keeps the asset tests away
        // from the real assets, and its config folder must exist before a test writes into it.
        engine::Files::SetAssetsFolder(assets.path());
        std::filesystem::create_directories(assets / "config");
    }
    void TearDown() override {
        // The override is cleared while the temporary folder still exists; the folder goes only
        // when the fixture is destroyed.
        engine::Files::SetAssetsFolder({});
        LocalStorageTest::TearDown();
    }
    TempFolder assets;
};

TEST_F(AssetReadTest, GetConfigReadsTheFileOncePerKey) {
    WriteBytes(assets / "config" / "place.json", R"({"row": 3, "column": 4, "other": true})");
    // GetConfig returns a reference to the record it keeps. The second call must give the same
    // address and leave the values alone, although the file says row 9 by then.
    Position& first = util().GetConfig<Position>("place.json", "place");
    EXPECT_EQ(first, (Position{3, 4}));
    WriteBytes(assets / "config" / "place.json", R"({"row": 9})");
    EXPECT_EQ(&util().GetConfig<Position>("place.json", "place"), &first);
    EXPECT_EQ(first, (Position{3, 4}));
    // Another key reads the file again.
    EXPECT_EQ(util().GetConfig<Position>("place.json", "place again"), (Position{9, 0}));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(AssetReadTest, AnUnreadableAssetGivesNoRecord) {
    EXPECT_EQ(util().ReadStreamingAssetText("missing.json"), "");
    // The failed read is logged once, with the full path, and answers with an empty text instead
    // of throwing.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "error : " + util().GetFilePathOfStreamingAssetsPath("missing.json"));
    EXPECT_FALSE(util().ReadFromStreamAssets<Position>("missing.json").has_value());

    WriteBytes(assets / "config" / "broken.json", "{\"row\": ");
    // A file that opens but does not parse gives no record, the same answer as for a missing file.
    EXPECT_FALSE(util().ReadFromStreamAssets<Position>("broken.json").has_value());
    // GetConfig keeps an empty record and does not try again.
    EXPECT_EQ(util().GetConfig<Position>("broken.json", "broken"), Position{});
    WriteBytes(assets / "config" / "broken.json", R"({"row": 1})");
    // The file is valid by now, so a row of 1 would mean that the read was tried again.
    EXPECT_EQ(util().GetConfig<Position>("broken.json", "broken"), Position{});
}

TEST_F(AssetReadTest, AssetsArePlainJson) {
    // Assets are read as they stand, with neither mark nor cipher, unlike the files of the data
    // folder. Missing members follow the same rule as in items, so games keeps its -1.
    WriteBytes(assets / "config" / "plain.json", R"({"uuid": "asset", "scores": [1, 2]})");
    const auto record = util().ReadFromStreamAssets<UserRecord>("plain.json");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->uuid, "asset");
    EXPECT_EQ(record->scores, (std::vector<int>{1, 2}));
    EXPECT_EQ(record->games, -1);
}

}  // namespace
