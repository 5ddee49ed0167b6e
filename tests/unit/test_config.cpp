/*
 * Checks how the deployment's configuration file becomes an IDConfig record and how Config::ID
 * hands that record out. The file is read on first use and then kept in two places, in NuvelUtil's
 * cache and in Config itself, so the fixture has to clear both around each test. Most tests write
 * a small JSON file into a temporary assets folder, ask for the record and count the captured
 * errors. Others fill an IDConfig by hand to test lookups alone, and the last one reads the real
 * file from the source tree.
 */
#include "framework/util/config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "framework/util/nuvel_util.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using engine::test_support::LogCapture;
using engine::test_support::ScopedEnv;
using engine::test_support::TempFolder;
using nuvel::Config;
using nuvel::IDConfig;
using nuvel::NuvelUtil;

// Creates the parent folders first, because a file stream does not. The temporary stream closes at
// the end of the statement, so the text is in the file before the caller reads it, and a second
// call replaces the old contents.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Each test starts from an empty configuration and assets and data folders of its own (a deployment's
// local configuration file in the data folder must not reach a test).
class ConfigTest : public ::testing::Test {
protected:
    // The caches are dropped after the folders are switched, so the first Config::ID call in a
    // test has to look in the new, empty folders.
    void SetUp() override {
        engine::Files::SetAssetsFolder(assets.path());
        engine::Files::SetDataFolder(data.path());
        Forget();
    }
    // Forget comes before Use, since forgetting afterwards would drop the empty record that is
    // meant to stay behind for later tests. The empty paths keep the folder settings from naming
    // this test's folders.
    void TearDown() override {
        Forget();
        Config::Use(IDConfig{});
        engine::Files::SetAssetsFolder({});
        engine::Files::SetDataFolder({});
    }
    // Both layers have to go. With only Config forgotten, the next read would still get the record
    // NuvelUtil has cached, as TheFileLoadsOnceOnFirstUse shows.
    static void Forget() {
        NuvelUtil::Instance().ClearCachesForTests();
        Config::ForgetForTests();
    }
    // Only changes the file. A record that is already loaded stays as it is until Forget is
    // called.
    void WriteConfig(const std::string& text) { WriteText(assets / "config" / Config::IDConfigFile, text); }

    LogCapture log;
    TempFolder assets;
    TempFolder data;
};

// With duplicate keys the later entry wins, even when it turns a toggle off: AppsFlyerAdvanced is
// listed as true and then false, and reads false.
TEST_F(ConfigTest, LookupsTakeTheLastExactMatch) {
    IDConfig config;
    config.kv = {{"HighScore", "first"}, {"AppUrl", "market://x"}, {"HighScore", "second"}, {"Empty", ""},
                 {"highscore", "lower"}};
    config.toggle = {{"Push", true}, {"AppsFlyerAdvanced", true}, {"AppsFlyerAdvanced", false}};
    struct ValueCase {
        std::string key;
        // Optional, so that a missing key can be told from a key whose value is empty.
        std::optional<std::string> value;
    };
    const std::vector<ValueCase> values = {
        {"HighScore", "second"},  // the second of two entries
        {"highscore", "lower"},   // case counts
        {"HIGHSCORE", std::nullopt},
        {"AppUrl", "market://x"},
        {"Empty", ""},            // an empty value is a value
        {"Missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const ValueCase& c : values) EXPECT_EQ(config.GetValue(c.key), c.value) << c.key;
    struct ToggleCase {
        std::string name;
        bool on;
    };
    const std::vector<ToggleCase> toggles = {
        {"Push", true}, {"push", false}, {"AppsFlyerAdvanced", false}, {"Missing", false},
    };
    // A toggle has no such third state: an unknown name reads as false, just like one that is
    // switched off.
    for (const ToggleCase& c : toggles) EXPECT_EQ(config.GetToggle(c.name), c.on) << c.name;
}

TEST_F(ConfigTest, TheFileLoadsOnceOnFirstUse) {
    WriteConfig(R"({"kv": [{"key": "HighScore", "value": "board"}], "toggle": [{"name": "Push", "on": true}],
                    "unknown": {"ignored": 1}})");
    const IDConfig& id = Config::ID();
    EXPECT_EQ(id.GetValue("HighScore"), "board");
    EXPECT_TRUE(id.GetToggle("Push"));
    EXPECT_TRUE(id.push.empty());
    EXPECT_TRUE(id.android_push.empty());

    // The file changes on disk after the first read, and the old value must remain.
    WriteConfig(R"({"kv": [{"key": "HighScore", "value": "changed"}]})");
    EXPECT_EQ(Config::ID().GetValue("HighScore"), "board");
    // The address is compared as well, since callers may hold on to the reference.
    EXPECT_EQ(&Config::ID(), &id);
    // Even a fresh Config reads through the same cached record: the file is parsed once per process.
    Config::ForgetForTests();
    EXPECT_EQ(Config::ID().GetValue("HighScore"), "board");
    // Create goes through the same cache, so it too returns the first contents and not the
    // rewritten file.
    EXPECT_EQ(IDConfig::Create(Config::IDConfigFile).GetValue("HighScore"), "board");
    // The unknown member in the first file was skipped without an error.
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(ConfigTest, RemindersAndPushItemsRead) {
    // The second reminder has only a time, and the file has no kv or toggle list at all, which
    // shows that any of these may be left out.
    WriteConfig(R"({"push": [{"Name": "n", "Toggle": true, "Type": "t", "Date": "d", "Text": "x"}],
                    "android_push": [{"needPush": true, "title": ["a", "b"], "message": ["A", "B"], "pushTime": "08:15"},
                                     {"pushTime": "21:00"}]})");
    const IDConfig& id = Config::ID();
    ASSERT_EQ(id.push.size(), 1u);
    EXPECT_EQ(id.push[0].Name, "n");
    EXPECT_TRUE(id.push[0].Toggle);
    EXPECT_EQ(id.push[0].Text, "x");
    ASSERT_EQ(id.android_push.size(), 2u);
    EXPECT_TRUE(id.android_push[0].needPush);
    EXPECT_EQ(id.android_push[0].title, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(id.android_push[0].message, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(id.android_push[0].pushTime, "08:15");
    // Missing members: no push, empty lists.
    EXPECT_FALSE(id.android_push[1].needPush);
    EXPECT_TRUE(id.android_push[1].title.empty());
    EXPECT_TRUE(id.kv.empty());
    EXPECT_FALSE(id.GetToggle("Push"));
}

TEST_F(ConfigTest, AMissingOrBrokenFileGivesAnEmptyRecord) {
    EXPECT_FALSE(Config::ID().GetValue("HighScore").has_value());
    EXPECT_FALSE(Config::ID().GetToggle("Push"));
    // Two lookups but one error: the failed load is remembered as an empty record and is not tried
    // again.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              "error : " + NuvelUtil::Instance().GetFilePathOfStreamingAssetsPath(Config::IDConfigFile));

    // Without Forget the empty record from the first part would be returned and the new file never
    // read. Clearing the log makes the count below cover this load alone.
    Forget();
    log.Clear();
    WriteConfig(R"({"kv": [{"key": "HighScore", "value": )");
    EXPECT_TRUE(Config::ID().kv.empty());
    EXPECT_EQ(log.errors.size(), 1u);

    Forget();
    log.Clear();
    // This is valid JSON, but kv is an object where a list is expected. That is handled like a
    // syntax error, with an empty record and one log line.
    WriteConfig(R"({"kv": {"key": "not a list"}})");
    EXPECT_TRUE(Config::ID().kv.empty());
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(ConfigTest, UseReplacesTheLoadedRecord) {
    WriteConfig(R"({"kv": [{"key": "AppId", "value": "from file"}]})");
    // Loads the file first, so that Use has to replace a record already in place and not just fill
    // an empty slot.
    const IDConfig& id = Config::ID();
    IDConfig mine;
    mine.kv = {{"AppId", "mine"}};
    Config::Use(mine);
    EXPECT_EQ(Config::ID().GetValue("AppId"), "mine");
    // A reference taken before sees the replacement.
    EXPECT_EQ(id.GetValue("AppId"), "mine");
}

TEST_F(ConfigTest, ThePasswordPrefersTheEnvironment) {
    IDConfig config;
    // The key's spelling is part of the file format: the shipped file uses the same one, so
    // changing it in one place would lose the fallback.
    config.kv = {{"EmailPassward", "from file"}};
    {
        const ScopedEnv env(IDConfig::kPasswordVariable, "from environment");
        EXPECT_EQ(config.EmailPassword(), "from environment");
    }
    {
        // A variable that is set but empty does not hide the file's value.
        const ScopedEnv env(IDConfig::kPasswordVariable, "");
        EXPECT_EQ(config.EmailPassword(), "from file");
    }
    const ScopedEnv env(IDConfig::kPasswordVariable, nullptr);
    EXPECT_EQ(config.EmailPassword(), "from file");
    // With neither source the result is an empty string, so callers get no separate sign that a
    // password is missing.
    EXPECT_EQ(IDConfig{}.EmailPassword(), "");
}

// The file this deployment ships.
TEST_F(ConfigTest, TheShippedFileHoldsTheDeploymentsValues) {
    // Has to come before the first Config::ID call, because the record is kept once it is read.
    // The data folder stays the temporary one.
    engine::Files::SetAssetsFolder(std::filesystem::path(BREVORA_SOURCE_DIR) / "assets");
    const IDConfig& id = Config::ID();
    // The message is evaluated only when the assertion fails, and then errors[0] exists.
    ASSERT_TRUE(log.errors.empty()) << log.errors[0];

    EXPECT_EQ(id.GetValue("HighScore"), "HighScore");
    EXPECT_EQ(id.GetValue("GameTime"), "GameTime");
    for (const char* key : {"AppUrl", "AppsFlyerKey", "AppId", "IronSourceAppKey"}) {
        // value_or makes a missing key fail in the same way as an empty value.
        EXPECT_FALSE(id.GetValue(key).value_or("").empty()) << key;
    }
    EXPECT_TRUE(id.GetValue("AppUrl")->starts_with("market://") || id.GetValue("AppUrl")->starts_with("https://"));
    // The feedback mail's account and server are the deployment's; its password never ships, since
    // every device can read the assets.
    for (const char* key : {"SendEmail", "ReciveEmail"}) {
        // The whole value has to match, so there is exactly one @ and no space, with text on both
        // sides.
        EXPECT_THAT(id.GetValue(key).value_or(""), ::testing::MatchesRegex("[^@ ]+@[^@ ]+")) << key;
    }
    EXPECT_FALSE(id.GetValue("SmtpServer").value_or("").empty());
    EXPECT_EQ(id.GetValue("EmailPassward"), "");
    // The online-time and referral servers are host names: the game puts the scheme and path around them.
    for (const char* key : {"OnlineTimeServer", "ReferralServer"}) {
        // A colon or slash is outside the pattern, so a value with a scheme or path fails.
        EXPECT_THAT(id.GetValue(key).value_or(""), ::testing::MatchesRegex("[a-z0-9.-]+\\.[a-z]+")) << key;
    }
    EXPECT_FALSE(id.GetValue("ReferralAppKey").value_or("").empty());
    EXPECT_TRUE(id.GetToggle("AppsFlyerAdvanced"));
    EXPECT_TRUE(id.GetToggle("Push"));

    // ASSERT stops the test here on any other count, which keeps the indexing at the end within
    // the list.
    ASSERT_EQ(id.android_push.size(), 2u);
    // Two digits are needed for the hour, so 08:15 passes while 8:15 and 24:00 fail.
    const std::regex timeOfDay("([01][0-9]|2[0-3]):[0-5][0-9]");
    for (const nuvel::NotificationInfo& reminder : id.android_push) {
        EXPECT_TRUE(reminder.needPush);
        EXPECT_FALSE(reminder.title.empty());
        // A title without a message, or the reverse, would make the lengths differ.
        EXPECT_EQ(reminder.title.size(), reminder.message.size());
        EXPECT_TRUE(std::regex_match(reminder.pushTime, timeOfDay)) << reminder.pushTime;
    }
    EXPECT_NE(id.android_push[0].pushTime, id.android_push[1].pushTime);
}

}  // namespace
