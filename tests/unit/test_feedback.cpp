/*
 * Sends mails through a FeedBack object to a mail server on loopback and checks three sides of the
 * result: what the caller's actions heard, what the server received, and what went into the log
 * and the event list. A test starts the server, points the sender at it, calls SendMail and then
 * waits until the answer has come back through the main queue. Queue, events, log and network
 * switch are shared by the whole process, so the base fixture resets them around each test. The
 * second fixture adds asset and data folders, so that account, password and server come from
 * configuration files and the environment.
 */
#include "services/feedback/feed_back.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "mail_sink.h"
#include "net_support.h"
#include "test_support.h"

namespace {

using engine::EventLog;
using engine::Log;
using engine::MainQueue;
using engine::test_support::DrainUntil;
using engine::test_support::MailSink;
using engine::test_support::ScopedEnv;
using engine::test_support::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Serves as the login and as the sender address: the server reports it both as "login" and as
// "mail_from".
constexpr const char* kAccount = "feedback@brevora.test";
constexpr const char* kMailbox = "team@brevora.test";
// Distinctive enough that finding it as a substring of a log line or an event can hardly be
// chance, which the checks in TearDown depend on.
constexpr const char* kPassword = "Acc0unt-Secret-7f3e";

// What a caller's result actions heard.
struct Heard {
    // A count rather than a flag, so that an action run twice for one mail fails the tests that
    // expect exactly 1.
    int successes = 0;
    std::vector<std::string> failures;
    // True as soon as either action has run; WaitForAnswer uses it as half of its end condition.
    bool Any() const { return successes > 0 || !failures.empty(); }
    // The returned action holds a pointer to this object, so a Heard has to outlive the mail it
    // was handed to. The tests therefore wait for the answer before it leaves scope.
    FeedBack::SuccessAction OnSuccess() {
        return [this] { ++successes; };
    }
    FeedBack::FailAction OnFail() {
        return [this](const std::string& message) { failures.push_back(message); };
    }
};

// A sender of the test's own against a real STARTTLS server on loopback that takes only the account's
// login; every line logged is kept, and no line may ever hold the password.
class FeedBackTest : public ::testing::Test {
protected:
    // Clears what an earlier test may have left in the process-wide queue and event list, and
    // turns the network on again because one failure case switches it off.
    void SetUp() override {
        Log::SetEcho(false);
        MainQueue::Clear();
        EventLog::Clear();
        engine::Http::SetNetworkEnabled(true);
        // The lock lets a line logged on another thread be stored while the test thread copies the
        // list in Lines().
        token_ = Log::Subscribe([this](const engine::LogMessage& message) {
            std::lock_guard lock(mutex_);
            lines_.push_back(message.text);
        });
    }

    void TearDown() override {
        // Nothing may be left in flight for a later test's queue.
        EXPECT_FALSE(sender_.mailSent);
        // Http stops before the queue is cleared, so that anything posted while it stops is
        // dropped too. The log callback holds this fixture's address and has to be unsubscribed
        // before the fixture is destroyed.
        engine::Http::Shutdown();
        MainQueue::Clear();
        Log::Unsubscribe(token_);
        for (const std::string& line : Lines()) EXPECT_THAT(line, Not(HasSubstr(kPassword)));
        for (const auto& event : EventLog::TakeAll()) EXPECT_THAT(event.dump(), Not(HasSubstr(kPassword)));
    }

    // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    void StartServer() {
        // Start answers with a description of the problem, and an empty text means the server is
        // up.
        const std::string problem = sink_.Start({.startTls = true, .user = kAccount, .password = kPassword});
        ASSERT_THAT(problem, IsEmpty()) << "the local mail server for this test did not start";
    }

    // Needs a started server, since port and certificate file are asked from the sink. Calling it
    // again puts back whatever account or server settings a failure case has changed.
    void InitForServer(const std::string& password = kPassword) {
        sender_.Init(kAccount, password, kMailbox);
        sender_.SetServer("127.0.0.1", sink_.port(), sink_.CaFile());
    }

    // Waits until the mail in flight has answered.
    void WaitForAnswer(const Heard& heard) {
        // Both halves matter. A test may send again with the same sender right after this, and a
        // guard still up would make that call replace the actions instead of starting a mail. The
        // Heard passed in must be the one whose actions are current.
        ASSERT_TRUE(DrainUntil([&] { return !sender_.mailSent && heard.Any(); })) << "no answer from the sender";
    }

    std::vector<std::string> Lines() {
        // Returns a copy made under the lock, so callers can loop over the lines while logging
        // goes on.
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Empties the event list and keeps the mail events in their order, dropping the others. A
    // second call sees just what was added since the first.
    static std::vector<nlohmann::json> MailEvents() {
        std::vector<nlohmann::json> mail;
        for (auto& event : EventLog::TakeAll())
            if (event.contains("mail") || event.contains("mail_result")) mail.push_back(event);
        return mail;
    }

    FeedBack sender_;
    MailSink sink_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    int token_ = 0;
};

// There is no wait here: the failure action has to run inside SendMail itself, and the guard must
// stay down so that a later send is not taken for a second one.
TEST_F(FeedBackTest, BeforeInitTheFailureActionHearsTheMessageAtOnce) {
    Heard heard;
    sender_.SendMail("Brevora-FeedBack", "hello", heard.OnSuccess(), heard.OnFail());
    EXPECT_THAT(heard.failures, ElementsAre(FeedBack::kNotInitialised)) << "told inside the call";
    EXPECT_EQ(heard.successes, 0);
    EXPECT_FALSE(sender_.mailSent);
    // No actions at all is fine too.
    sender_.SendMail("Brevora-FeedBack", "hello");
    EXPECT_EQ(MainQueue::Pending(), 0u) << "nothing went to the network";
}

TEST_F(FeedBackTest, TwoQuickSendsDeliverOneMailWhoseResultReachesTheSecondCallersActions) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    InitForServer();
    Heard first;
    Heard second;
    sender_.SendMail("First", "the first words", first.OnSuccess(), first.OnFail());
    EXPECT_TRUE(sender_.mailSent);
    sender_.SendMail("Second", "the second words", second.OnSuccess(), second.OnFail());
    // Waits on the second caller, because the first caller's actions are not run any more and
    // waiting on them would end in a timeout.
    ASSERT_NO_FATAL_FAILURE(WaitForAnswer(second));

    EXPECT_EQ(second.successes, 1);
    EXPECT_THAT(second.failures, IsEmpty());
    EXPECT_FALSE(first.Any()) << "the first caller's actions were replaced";
    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "First");
    // The body arrives with a line end that the caller did not write: "the first words" becomes
    // "the first words\n".
    EXPECT_EQ(mails[0]["body"], "the first words\n");
    EXPECT_EQ(mails[0]["mail_from"], kAccount);
    EXPECT_THAT(mails[0]["rcpt_tos"].get<std::vector<std::string>>(), ElementsAre(kMailbox));
    EXPECT_TRUE(mails[0]["tls"].get<bool>());
    EXPECT_EQ(mails[0]["login"], kAccount);
    // One start event and one result event for two calls: the second call leaves no trace of its
    // own in the events.
    EXPECT_THAT(MailEvents(), ElementsAre(nlohmann::json{{"mail", "First"}},
                                          nlohmann::json{{"mail_result", "sent"}, {"subject", "First"}}));
}

TEST_F(FeedBackTest, AnEmptyBodyIsSentAsAnEmptyMail) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    InitForServer();
    Heard heard;
    sender_.SendMail("Brevora-FeedBack", "", heard.OnSuccess(), heard.OnFail());
    ASSERT_NO_FATAL_FAILURE(WaitForAnswer(heard));
    EXPECT_EQ(heard.successes, 1) << (heard.failures.empty() ? "" : heard.failures[0]);
    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "Brevora-FeedBack");
    // Either form counts as empty, since a line end may be added to the body on its way.
    EXPECT_THAT(mails[0]["body"].get<std::string>(), ::testing::AnyOf("", "\n"));
}

// One way to break a sender that InitForServer has just set up. The spoil functions are plain
// function pointers and cannot capture, so sender, server and refused port are passed in.
struct FailureCase {
    const char* name;
    void (*spoil)(FeedBack&, const MailSink&, int refusedPort);
    // An empty text is found in every message and so leaves the wording open; the check for a
    // non-empty message still applies to those cases.
    const char* reason;  // part of what the failure action hears
};

// Every way a mail can fail, in building, in starting or on the wire, ends the send: the failure action
// hears why, the guard is down, and the next mail goes out as usual.
TEST_F(FeedBackTest, ASendAfterAFailureGoesOut) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    engine::test_support::RefusingPort refusing;
    const std::vector<FailureCase> cases = {
        {"sender address that cannot be built into a mail",
         [](FeedBack& f, const MailSink&, int) { f.Init("not an address", kPassword, kMailbox); }, "sender"},
        {"recipient address with a line break",
         [](FeedBack& f, const MailSink&, int) { f.Init(kAccount, kPassword, "team@brevora.test\r\nBcc: x@y.z"); },
         "recipient"},
        {"no password", [](FeedBack& f, const MailSink&, int) { f.Init(kAccount, "", kMailbox); },
         "BREVORA_SMTP_PASSWORD"},
        {"no server", [](FeedBack& f, const MailSink&, int) { f.SetServer(""); }, "server"},
        {"wrong password", [](FeedBack& f, const MailSink&, int) { f.Init(kAccount, "not-the-password", kMailbox); },
         ""},
        {"certificate nobody vouches for",
         [](FeedBack& f, const MailSink& sink, int) { f.SetServer("127.0.0.1", sink.port(), ""); }, ""},
        {"server that refuses the connection",
         [](FeedBack& f, const MailSink& sink, int port) { f.SetServer("127.0.0.1", port, sink.CaFile()); }, ""},
        {"network off",
         [](FeedBack&, const MailSink&, int) { engine::Http::SetNetworkEnabled(false); }, "network off"},
    };
    // Each round sends two mails through the same sender, a spoiled one and then a good one. A
    // guard left up by the failure would keep the second from going out.
    for (const FailureCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        InitForServer();
        entry.spoil(sender_, sink_, refusing.port());
        Heard failed;
        sender_.SendMail(entry.name, "lost words", failed.OnSuccess(), failed.OnFail());
        ASSERT_NO_FATAL_FAILURE(WaitForAnswer(failed));
        ASSERT_EQ(failed.failures.size(), 1u);
        EXPECT_EQ(failed.successes, 0);
        EXPECT_THAT(failed.failures[0], HasSubstr(entry.reason));
        EXPECT_THAT(failed.failures[0], Not(IsEmpty()));
        EXPECT_THAT(failed.failures[0], Not(HasSubstr(kPassword)));

        // InitForServer restores account and server but not the network switch, so the "network
        // off" case has to be undone here.
        engine::Http::SetNetworkEnabled(true);
        InitForServer();
        Heard after;
        // The case name in the subject ties each delivered mail to its round, which the comparison
        // by index after the loop needs.
        sender_.SendMail(std::string("after ") + entry.name, "kept words", after.OnSuccess(), after.OnFail());
        ASSERT_NO_FATAL_FAILURE(WaitForAnswer(after));
        EXPECT_EQ(after.successes, 1) << (after.failures.empty() ? "" : after.failures[0]);
    }
    const std::vector<nlohmann::json> mails = sink_.Messages();
    // Eight cases give eight delivered mails, because none of the spoiled ones may reach the
    // server's list.
    ASSERT_EQ(mails.size(), cases.size()) << "only the sends after a failure arrived";
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(mails[i]["subject"], std::string("after ") + cases[i].name);
    std::vector<std::string> results;
    for (const auto& event : MailEvents())
        if (event.contains("mail_result")) results.push_back(event["mail_result"]);
    // Two mails for each of the eight cases make 16 results, so a mail that fails before it
    // reaches the wire must still record one.
    ASSERT_EQ(results.size(), 2 * cases.size()) << "every mail that started has its result in the events";
}

// A server that offers no STARTTLS never sees the login: the mail fails rather than going in the clear.
TEST_F(FeedBackTest, AServerWithoutStartTlsIsRefused) {
    // Started directly because StartServer asks for STARTTLS. The login is the right one, so wrong
    // credentials cannot be what makes the mail fail.
    const std::string problem = sink_.Start({.startTls = false, .user = kAccount, .password = kPassword});
    ASSERT_THAT(problem, IsEmpty());
    sender_.Init(kAccount, kPassword, kMailbox);
    sender_.SetServer("127.0.0.1", sink_.port());
    Heard heard;
    sender_.SendMail("Brevora-FeedBack", "words", heard.OnSuccess(), heard.OnFail());
    ASSERT_NO_FATAL_FAILURE(WaitForAnswer(heard));
    ASSERT_EQ(heard.failures.size(), 1u);
    // Messages and logins are checked apart: a login sent in the clear would show in the second
    // list even if no mail followed it.
    EXPECT_THAT(sink_.Messages(), IsEmpty());
    EXPECT_THAT(sink_.Logins(), IsEmpty()) << "the password never went over the plain connection";
}

// ---- the account from the configuration -------------------------------------------------------------

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The shipped asset file, as the game reads it, with a data folder of the test's own.
class FeedBackConfigTest : public FeedBackTest {
protected:
    // The folders are set before Forget, so that the next read of the configuration finds this
    // test's files and not values cached from another place.
    void SetUp() override {
        FeedBackTest::SetUp();
        engine::Files::SetAssetsFolder(assets_.path());
        engine::Files::SetDataFolder(data_.path());
        Forget();
    }
    void TearDown() override {
        Forget();
        // Leaves an empty configuration in use, so that values read from this test's temporary
        // files do not reach later tests.
        nuvel::Config::Use(nuvel::IDConfig{});
        engine::Files::SetAssetsFolder({});
        FeedBackTest::TearDown();
    }
    // Drops both caches. A test has to call it after rewriting a file or changing the environment
    // and before the next Config::ID(), which could otherwise answer from the earlier read.
    static void Forget() {
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        nuvel::Config::ForgetForTests();
    }
    void WriteAsset(const std::string& text) { WriteText(assets_ / "config" / nuvel::Config::IDConfigFile, text); }
    void WriteLocal(const std::string& text) { WriteText(data_ / nuvel::Config::kLocalFile, text); }

    TempFolder assets_;
    TempFolder data_;
};

// Reads the real file in the source tree rather than a temporary asset. Counting the entries keeps
// the test from passing when the key is missing, renamed or listed twice.
TEST_F(FeedBackConfigTest, TheShippedConfigurationCarriesNoPassword) {
    const auto shipped =
        nlohmann::json::parse(std::ifstream(std::string(BREVORA_SOURCE_DIR) + "/assets/config/IDConfig_Android.json"));
    int passwords = 0;
    for (const auto& entry : shipped["kv"]) {
        if (entry["key"] != "EmailPassward") continue;
        ++passwords;
        EXPECT_EQ(entry["value"], "") << "every device can read the assets";
    }
    EXPECT_EQ(passwords, 1);
}

// A null pointer means the source is absent, while "" for the environment means the variable is
// set but empty; the cases treat these as separate inputs.
struct PasswordSource {
    const char* name;
    const char* environment;  // BREVORA_SMTP_PASSWORD, or unset
    const char* local;        // the local file's "EmailPassward", or no local file
    bool sends;
};

// The password comes from the environment first, then from the local file of the data folder; the
// asset's empty value alone sends nothing. Every source reaches the server the same way.
TEST_F(FeedBackConfigTest, ThePasswordComesFromTheEnvironmentOrTheLocalFile) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const std::string server = "127.0.0.1:" + std::to_string(sink_.port());
    // The raw string is closed and reopened around the server and the certificate path, which are
    // known only once the server runs. The password entry is present but empty.
    WriteAsset(R"({"kv": [{"key": "SendEmail", "value": "feedback@brevora.test"},
                          {"key": "EmailPassward", "value": ""},
                          {"key": "ReciveEmail", "value": "team@brevora.test"},
                          {"key": "SmtpServer", "value": ")" + server + R"("},
                          {"key": "SmtpCaFile", "value": ")" + sink_.CaFile() + R"("}]})");
    // "stale-password" would be refused by the server, so a delivered mail in that case proves
    // that the environment was asked first. An empty variable counts as not set.
    const std::vector<PasswordSource> cases = {
        {"environment", kPassword, nullptr, true},
        {"local file", nullptr, kPassword, true},
        {"environment over the local file", kPassword, "stale-password", true},
        {"empty environment falls back to the local file", "", kPassword, true},
        {"neither", nullptr, nullptr, false},
    };
    for (const PasswordSource& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Takes away the previous round's local file; removing a file that is not there is no
        // error.
        std::filesystem::remove(data_ / nuvel::Config::kLocalFile);
        if (entry.local) WriteLocal(std::string(R"({"kv": [{"key": "EmailPassward", "value": ")") + entry.local + "\"}]}");
        ScopedEnv environment(nuvel::IDConfig::kPasswordVariable, entry.environment);
        Forget();
        // Account, password, server and certificate file all come from the configuration here, so
        // no SetServer call follows.
        sender_.Init(nuvel::Config::ID());
        Heard heard;
        sender_.SendMail(entry.name, "words", heard.OnSuccess(), heard.OnFail());
        ASSERT_NO_FATAL_FAILURE(WaitForAnswer(heard));
        EXPECT_EQ(heard.successes, entry.sends ? 1 : 0) << (heard.failures.empty() ? "" : heard.failures[0]);
    }
    // Four of the five cases have a password; "neither" must not deliver anything.
    EXPECT_EQ(sink_.Messages().size(), 4u);
}

TEST_F(FeedBackConfigTest, AServerSettingThatIsNotHostOrHostAndPortFailsEachSendWithTheReason) {
    // In turn: nothing, a colon without a port, two ports, a port above 65535, a bracket left
    // open, text after the bracket, an IPv6 address without brackets, and a port that is not a
    // number.
    const std::vector<std::string> cases = {
        "", "mail.brevora.test:", "mail.brevora.test:587:1", "mail:70000", "[::1", "[::1]x", "::1",
        "mail.brevora.test:abc",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        nuvel::IDConfig config;
        // The password is filled in so that a missing one cannot be the reason for the failure. No
        // server is started, as the setting itself has to be refused.
        config.kv = {{"SendEmail", kAccount}, {"ReciveEmail", kMailbox}, {"EmailPassward", "x"}, {"SmtpServer", text}};
        sender_.Init(config);
        Heard heard;
        sender_.SendMail("Brevora-FeedBack", "words", heard.OnSuccess(), heard.OnFail());
        ASSERT_NO_FATAL_FAILURE(WaitForAnswer(heard));
        ASSERT_EQ(heard.failures.size(), 1u);
        EXPECT_THAT(heard.failures[0], HasSubstr("SmtpServer"));
    }
}

TEST_F(FeedBackConfigTest, TheLocalFileAddsToTheAssetAndADamagedOneIsLeftOut) {
    // SendEmail and the toggle stand in both files and take the local value; HighScore stands in
    // the asset alone and must survive the merge.
    WriteAsset(R"({"kv": [{"key": "SendEmail", "value": "asset@brevora.test"}, {"key": "HighScore", "value": "board"}],
                   "toggle": [{"name": "Push", "on": true}]})");
    WriteLocal(R"({"kv": [{"key": "SendEmail", "value": "deployed@brevora.test"}],
                   "toggle": [{"name": "Push", "on": false}]})");
    EXPECT_EQ(nuvel::Config::ID().GetValue("SendEmail"), "deployed@brevora.test");
    EXPECT_EQ(nuvel::Config::ID().GetValue("HighScore"), "board");
    EXPECT_FALSE(nuvel::Config::ID().GetToggle("Push"));

    // Cut short, with a secret in it: the asset's values stay and the log does not quote the file.
    WriteLocal(std::string(R"({"kv": [{"key": "EmailPassward", "value": ")") + kPassword);
    Forget();
    EXPECT_EQ(nuvel::Config::ID().GetValue("SendEmail"), "asset@brevora.test");
    // No value at all rather than an empty one: the asset has no such key, and nothing may be
    // salvaged from the damaged file.
    EXPECT_EQ(nuvel::Config::ID().GetValue("EmailPassward"), std::nullopt);
    bool logged = false;
    for (const std::string& line : Lines()) logged = logged || line.find(nuvel::Config::kLocalFile) != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
