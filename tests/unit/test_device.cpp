#include "platform/device.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ordinary_user.h"
#include "platform/files.h"
#include "test_support.h"

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::OrdinaryUser;
using engine::test_support::ScopedEnv;
using engine::test_support::TempFolder;

// Accepts lower-case text only, with 4 as the version digit and 8, 9, a or b opening the fourth
// group. regex_match must cover the whole string, so a trailing newline or an extra digit fails.
bool IsUuidV4(const std::string& text) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(text, form);
}

TEST(Device, TheIdentifierIsMadeOnceAndKeptInTheDataFolder) {
    TempFolder first;
    TempFolder second;
    Files::SetDataFolder(first.path());
    const std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(IsUuidV4(id)) << id;
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    // The file holds the identifier and one newline, while the returned string has no newline.
    EXPECT_EQ(Files::ReadText(first / "device_id"), id + "\n");

    // A change of data folder has to be noticed: an identifier remembered from the first folder
    // would make both strings equal here.
    Files::SetDataFolder(second.path());
    const std::string other = Device::UniqueIdentifier();
    EXPECT_TRUE(IsUuidV4(other)) << other;
    EXPECT_NE(other, id);

    // Back to the first folder: the kept identifier, not a new one.
    Files::SetDataFolder(first.path());
    EXPECT_EQ(Device::UniqueIdentifier(), id);
}

TEST(Device, AnIdentifierFileFromAnotherWriterIsReadAsItIs) {
    TempFolder folder;
    // Blanks and the CRLF around the identifier are dropped on reading, but its upper-case letters
    // stay, so the result is compared directly and not through IsUuidV4.
    std::ofstream(folder / "device_id") << "  0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0 \r\n";
    Files::SetDataFolder(folder.path());
    EXPECT_EQ(Device::UniqueIdentifier(), "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");
}

TEST(Device, ADamagedIdentifierFileIsReplaced) {
    // In order: empty, no identifier at all, one digit short in the last group, underscores for
    // hyphens, and the right length with a final g that is not a hexadecimal digit.
    const char* damaged[] = {"", "garbage", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f", "0f1e2d3c_4b5a_4968_8776_a5b4c3d2e1f0",
                             "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1fg"};
    for (const char* text : damaged) {
        TempFolder folder;
        std::ofstream(folder / "device_id") << text;
        // With number 1 already taken, the copy made now has to go to damaged-2 and leave this one
        // untouched.
        std::ofstream(folder / "device_id.damaged-1") << "an earlier damage";
        Files::SetDataFolder(folder.path());
        // Created anew for each text, so exactly one warning is expected per damaged file.
        const LogCapture log;
        const std::string id = Device::UniqueIdentifier();
        EXPECT_TRUE(IsUuidV4(id)) << text;
        EXPECT_EQ(log.warnings.size(), 1u) << text;
        EXPECT_EQ(Files::ReadText(folder / "device_id"), id + "\n");
        // The damaged file is kept beside, and the earlier copy with it.
        EXPECT_EQ(Files::ReadText(folder / "device_id.damaged-2"), text);
        EXPECT_EQ(Files::ReadText(folder / "device_id.damaged-1"), "an earlier damage");
    }
}

TEST(Device, AnIdentifierFileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        bool folderInItsPlace;
    };
    // Both cases make reading fail while something is still there. That differs from a damaged
    // file, which can be read and is therefore moved aside and replaced.
    for (const Case c : {Case{"a folder in its place", true}, Case{"no permission to read", false}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder / "device_id";
        if (c.folderInItsPlace) {
            std::filesystem::create_directory(file);
        } else {
            std::ofstream(file) << "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0\n";
            ::chmod(file.c_str(), 0);
        }
        Files::SetDataFolder(folder.path());
        {
            // Mode 0 does not stop root from reading a file, so the permission case depends on
            // running as an ordinary user. The inner block ends this object and the log capture
            // before the folder is examined below.
            const OrdinaryUser user(folder.path());
            ASSERT_TRUE(user.ready());
            const LogCapture log;
            const std::string id = Device::UniqueIdentifier();
            EXPECT_TRUE(IsUuidV4(id)) << id;
            // The kept identifier could not be read, so a new one is used for this run; getting
            // the old text would mean the file had been readable after all.
            EXPECT_NE(id, "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
            EXPECT_EQ(Device::UniqueIdentifier(), id);  // the same one for the whole run
            EXPECT_FALSE(log.errors.empty());
        }
        // Listing the whole folder also shows that no damaged copy or temporary file was left
        // beside the original.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"device_id"});
        EXPECT_EQ(std::filesystem::is_directory(file), c.folderInItsPlace);
        if (!c.folderInItsPlace) {
            ::chmod(file.c_str(), 0600);
            EXPECT_EQ(Files::ReadText(file), "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0\n");
        }
    }
}

TEST(Device, AnIdentifierThatCannotBeKeptStillWorksForTheRun) {
    TempFolder folder;
    std::ofstream(folder / "file") << "x";
    // The parent of this data folder is a regular file, so the folder cannot be created and the
    // identifier has nowhere to be written.
    Files::SetDataFolder(folder / "file" / "data");
    const LogCapture log;
    const std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(IsUuidV4(id));
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    EXPECT_FALSE(log.errors.empty());
}

TEST(Device, NetworkOverride) {
    Device::SetNetworkOverride(false);
    EXPECT_FALSE(Device::NetworkReachable());
    Device::SetNetworkOverride(true);
    EXPECT_TRUE(Device::NetworkReachable());
    // Clearing the override also keeps the forced answer from reaching later tests.
    Device::SetNetworkOverride(std::nullopt);
    // The real check: whatever this machine has, it answers without failing.
    const LogCapture log;
    Device::NetworkReachable();
    EXPECT_TRUE(log.warnings.empty());
}

// LC_ALL comes before LC_MESSAGES, and that before LANG. An empty variable counts as unset, but
// one that is set decides alone: LC_ALL=C gives US even though LANG names de_DE. The region is the
// part after the underscore without encoding or modifier, put in upper case; two letters or three
// digits are accepted, and USA, 1 or nothing falls back to US.
TEST(Device, RegionComesFromTheFirstLocaleVariableThatIsSet) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* region;
    };
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, nullptr, "US"},
        {nullptr, "de_DE@euro", "fr_FR.UTF-8", "DE"},
        {nullptr, nullptr, "fr_CA", "CA"},
        {"pt_br.utf8", nullptr, nullptr, "BR"},
        {"es_419.UTF-8", nullptr, nullptr, "419"},
        {"", "", "ja_JP.UTF-8", "JP"},
        {"C", nullptr, "de_DE.UTF-8", "US"},
        {nullptr, nullptr, "C.UTF-8", "US"},
        {nullptr, nullptr, "POSIX", "US"},
        {nullptr, nullptr, "en_USA", "US"},
        {nullptr, nullptr, "en_1", "US"},
        {nullptr, nullptr, "en_", "US"},
        {nullptr, nullptr, nullptr, "US"},
    };
    for (const Case& c : cases) {
        const ScopedEnv all("LC_ALL", c.all);
        const ScopedEnv messages("LC_MESSAGES", c.messages);
        const ScopedEnv lang("LANG", c.lang);
        // Streaming a null char pointer is not allowed, so an unset variable is printed as a dash.
        EXPECT_EQ(Device::RegionName(), c.region)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Device, ScreenOrientation) {
    struct Case {
        int width, height;
        bool portrait;
    };
    // The square 800 by 800 screen counts as portrait, so only a width greater than the height
    // makes landscape.
    const Case cases[] = {{1080, 1920, true}, {1920, 1080, false}, {800, 800, true}, {640, 1136, true}};
    for (const Case& c : cases) {
        Device::SetScreenSize(c.width, c.height);
        EXPECT_EQ(Device::ScreenWidth(), c.width);
        EXPECT_EQ(Device::ScreenHeight(), c.height);
        EXPECT_EQ(Device::IsPortrait(), c.portrait) << c.width << "x" << c.height;
    }
}

// Replaces the URL opener with one that records each address and answers with openerSucceeds, so a
// test can make opening fail. The callback captures this fixture, so TearDown has to take it out
// before the fixture is destroyed.
class DeviceUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::TakeEvents();
        Device::SetUrlOpenerForTest([this](const std::string& url) {
            handedOver.push_back(url);
            return openerSucceeds;
        });
    }
    void TearDown() override {
        Device::SetUrlOpenerForTest(nullptr);
        Device::TakeEvents();
    }

    std::vector<std::string> handedOver;
    bool openerSucceeds = true;
};

TEST_F(DeviceUrlTest, OnlyWebAndStoreAddressesAreOpened) {
    const char* accepted[] = {"https://example.org/page?a=1&b=2", "http://example.org", "market://details?id=game.brevora",
                              "HTTPS://EXAMPLE.ORG"};
    // These are std::string values because the last one contains a zero byte. Its length is given
    // as 22: 20 characters of address, the zero byte and the x; a plain C string would end at the
    // zero and look acceptable.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:someone@example.org",
        "intent://scan/#Intent;end",
        "https:",
        "://example.org",
        "example.org",
        "-https://example.org",
        " https://example.org",
        "https://example.org/a b",
        "https://example.org/\n--help",
        std::string("https://example.org/\0x", 22),
    };
    for (const char* url : accepted) EXPECT_TRUE(Device::OpenUrl(url)) << url;
    const LogCapture log;
    for (const std::string& url : refused) EXPECT_FALSE(Device::OpenUrl(url)) << url;
    EXPECT_EQ(log.warnings.size(), std::size(refused));
    // The opener received the accepted addresses unchanged and in order, and none of the refused
    // ones.
    EXPECT_EQ(handedOver, std::vector<std::string>(std::begin(accepted), std::end(accepted)));
    // One refused address contains a line break, which must not split its warning into two log
    // lines.
    for (const std::string& line : log.warnings) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST_F(DeviceUrlTest, EventsKeepTheirOrderAndAreTakenOnce) {
    Device::Vibrate(40);
    Device::OpenUrl("https://example.org/help");
    // A negative duration is still recorded as an event, with its length raised to 0.
    Device::Vibrate(-5);
    openerSucceeds = false;
    // A failed opening returns false and leaves no event, which is why three events are expected
    // from four calls.
    EXPECT_FALSE(Device::OpenUrl("https://example.org/unopened"));

    const std::vector<DeviceEvent> events = Device::TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, DeviceEvent::Kind::Vibrate);
    EXPECT_EQ(events[0].milliseconds, 40);
    EXPECT_EQ(events[1].kind, DeviceEvent::Kind::OpenUrl);
    EXPECT_EQ(events[1].url, "https://example.org/help");
    EXPECT_EQ(events[2].kind, DeviceEvent::Kind::Vibrate);
    EXPECT_EQ(events[2].milliseconds, 0);
    EXPECT_TRUE(Device::TakeEvents().empty());
}

// Nothing in the program takes these, so a long run must not keep them all.
TEST_F(DeviceUrlTest, EventsNobodyTakesKeepOnlyTheNewest) {
    const int extra = 3;
    // Each duration is the number of its call, so the ends of the queue show what was dropped:
    // calls 0, 1 and 2 are gone and the front is call 3.
    for (int i = 0; i < static_cast<int>(Device::kKeptEvents) + extra; ++i) Device::Vibrate(i);
    const std::vector<DeviceEvent> events = Device::TakeEvents();
    ASSERT_EQ(events.size(), Device::kKeptEvents);
    EXPECT_EQ(events.front().milliseconds, extra);
    EXPECT_EQ(events.back().milliseconds, static_cast<int>(Device::kKeptEvents) + extra - 1);
}

}  // namespace
}  // namespace engine
