// The feedback form as a player uses it, against a real mail server on loopback (STARTTLS with a
// throw-away certificate, the account's login required): the note shows the mail sending and then sent,
// or not sent with Try again bringing the words back; the state dump's events show each mail; and the
// password reaches no file the game writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../unit/mail_sink.h"
#include "../unit/net_support.h"
#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "screens/feedback_note.h"
#include "screens/setting.h"
#include "services/feedback/feed_back.h"

namespace brevora::scenario {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::test_support::MailSink;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kStartMenu = "Canvas/StartPanel/StartButtons/Menu";
constexpr const char* kMail = "Canvas/Menu/startpanel/Mail/Button";
constexpr const char* kSend = "Canvas/MailPanel/Form/Send";
constexpr const char* kRetry = "Canvas/MailPanel/Thanks/Retry";
constexpr const char* kDone = "Canvas/MailPanel/Thanks/Done";
constexpr const char* kAccount = "feedback@brevora.test";
constexpr const char* kMailbox = "team@brevora.test";
constexpr const char* kPassword = "Sc3nario-Mail-Secret-91d2";
constexpr const char* kPasswordVariable = "BREVORA_SMTP_PASSWORD";

// Where the password comes from in a run.
enum class PasswordFrom { Environment, LocalFile };

class Feedback : public ScenarioWorld {
protected:
    bool StaysOnStartScreen() const override { return true; }

    // Runs with the network on, and the deployment's mail settings in the data folder's local
    // configuration file, written before the game reads its configuration.
    SessionOptions Options() const override {
        SessionOptions options = ScenarioWorld::Options();
        options.network = true;
        nlohmann::json kv = nlohmann::json::array({
            {{"key", "SendEmail"}, {"value", kAccount}},
            {{"key", "ReciveEmail"}, {"value", kMailbox}},
            {{"key", "SmtpServer"}, {"value", server_}},
            {{"key", "SmtpCaFile"}, {"value", sink_.CaFile()}},
        });
        if (passwordFrom_ == PasswordFrom::LocalFile) kv.push_back({{"key", "EmailPassward"}, {"value", kPassword}});
        std::ofstream(fs::path(options.dataDir) / nuvel::Config::kLocalFile) << nlohmann::json{{"kv", kv}}.dump();
        return options;
    }

    void SetUp() override {
        const std::string problem = sink_.Start({.startTls = true, .user = kAccount, .password = kPassword});
        ASSERT_THAT(problem, IsEmpty()) << "the local mail server for this test did not start";
        if (server_.empty()) server_ = "127.0.0.1:" + std::to_string(sink_.port());
        if (passwordFrom_ == PasswordFrom::Environment) setenv(kPasswordVariable, kPassword, 1);
        Forget();
        ScenarioWorld::SetUp();
    }

    void TearDown() override {
        ASSERT_TRUE(WaitUntil([] { return !FeedBack::Instance().mailSent; })) << "a mail is still in flight";
        ScenarioWorld::TearDown();
        unsetenv(kPasswordVariable);
        Forget();
    }

    static void Forget() {
        nuvel::NuvelUtil::Instance().ClearCachesForTests();
        nuvel::Config::ForgetForTests();
    }

    void Click(const std::string& path) {
        const auto problem = Script("click " + path);
        ASSERT_FALSE(problem) << *problem;
    }

    void OpenForm() {
        ASSERT_NO_FATAL_FAILURE(Click(kStartMenu));
        ASSERT_TRUE(Settle());
        ASSERT_NO_FATAL_FAILURE(Click(kMail));
        ASSERT_TRUE(Settle());
    }

    // Frames run until done holds: the mail goes out on the network worker in real time, so the bound
    // is in seconds of the clock on the wall, not in frames.
    template <typename Done>
    bool WaitUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::yield();
        }
        return true;
    }

    GameObject* PanelPart(const std::string& path) {
        engine::Transform* found = Setting::Instance->mailpanel->transform().Find(path);
        return found ? &found->gameObject() : nullptr;
    }
    engine::InputField& Input() { return *PanelPart("Form/Input")->GetComponent<engine::InputField>(); }
    std::string NoteTitle() { return PanelPart("Thanks/Note")->GetComponent<engine::Text>()->text; }
    FeedbackNote& Note() { return *FeedbackNote::Instance; }
    bool Shown(const std::string& path) { return PanelPart(path)->activeInHierarchy(); }

    std::vector<nlohmann::ordered_json> MailEvents(std::vector<std::string>* sounds = nullptr) {
        std::vector<nlohmann::ordered_json> mail;
        for (const auto& event : TakeEvents()) {
            if (event.contains("mail") || event.contains("mail_result")) mail.push_back(event);
            if (sounds && event.contains("sound")) sounds->push_back(event["sound"]);
        }
        return mail;
    }

    // Every file in the data folder, as bytes, by its name in the folder.
    std::vector<std::pair<std::string, std::string>> DataFiles() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(engine::Files::DataFolder())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(fs::relative(entry.path(), engine::Files::DataFolder()).string(),
                               std::string(std::istreambuf_iterator<char>(in), {}));
        }
        return files;
    }

    // Sends words through the form as a player does and waits for the note to leave "sending".
    void SendThroughTheForm(const std::string& words) {
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        Input().SetText(words);
        ASSERT_NO_FATAL_FAILURE(Click(kSend));
        ASSERT_TRUE(WaitUntil([this] { return Note().state() != FeedbackNote::State::Sending; }));
    }

    mutable MailSink sink_;
    std::string server_;
    PasswordFrom passwordFrom_ = PasswordFrom::Environment;
};

TEST_F(Feedback, TheFormShowsTheMailSendingThenSentAndTheServerGetsTheWords) {
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    Input().SetText("More flower levels, please! 🌸");
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(Click(kSend));

    // At once: the note in its sending state, the form away and empty, and no second mail possible.
    EXPECT_EQ(Note().state(), FeedbackNote::State::Sending);
    EXPECT_TRUE(Shown("Thanks"));
    EXPECT_FALSE(Shown("Form"));
    EXPECT_EQ(Input().text(), "");
    EXPECT_EQ(NoteTitle(), "Sending...");
    EXPECT_FALSE(Shown("Thanks/Retry"));
    Frames(1);
    EXPECT_FALSE(PanelPart("Form/Send")->GetComponent<engine::Button>()->interactable) << "while the mail is out";

    ASSERT_TRUE(WaitUntil([this] { return Note().state() != FeedbackNote::State::Sending; }));
    EXPECT_EQ(Note().state(), FeedbackNote::State::Sent);
    EXPECT_EQ(NoteTitle(), "Thank you!");
    EXPECT_FALSE(Shown("Thanks/Retry"));
    Frames(1);
    EXPECT_TRUE(PanelPart("Form/Send")->GetComponent<engine::Button>()->interactable);

    std::vector<std::string> sounds;
    const auto events = MailEvents(&sounds);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (nlohmann::ordered_json{{"mail", "Brevora-FeedBack"}}));
    EXPECT_EQ(events[1], (nlohmann::ordered_json{{"mail_result", "sent"}, {"subject", "Brevora-FeedBack"}}));
    EXPECT_THAT(sounds, Contains("mail_sent"));

    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "Brevora-FeedBack");
    EXPECT_EQ(mails[0]["body"], "More flower levels, please! 🌸\n");
    EXPECT_EQ(mails[0]["mail_from"], kAccount);
    EXPECT_TRUE(mails[0]["tls"].get<bool>());
    EXPECT_EQ(mails[0]["login"], kAccount);

    ASSERT_NO_FATAL_FAILURE(Click(kDone));
    ASSERT_TRUE(Settle());
    EXPECT_THAT(Dump()["panels"], IsEmpty());
}

class FeedbackToADeadServer : public Feedback {
protected:
    void SetUp() override {
        server_ = "127.0.0.1:" + std::to_string(refusing_.port());
        Feedback::SetUp();
    }
    engine::test_support::RefusingPort refusing_;
};

TEST_F(FeedbackToADeadServer, AFailedMailSaysSoAndTryAgainBringsTheWordsBack) {
    const std::string words = "The bomb should cost less.";
    ASSERT_NO_FATAL_FAILURE(SendThroughTheForm(words));
    EXPECT_EQ(Note().state(), FeedbackNote::State::Failed);
    EXPECT_EQ(NoteTitle(), "Not sent");
    EXPECT_TRUE(Shown("Thanks/Retry"));
    std::vector<std::string> sounds;
    const auto events = MailEvents(&sounds);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["mail_result"], "failed");
    EXPECT_THAT(events[1]["error"].get<std::string>(), Not(IsEmpty()));
    EXPECT_THAT(sounds, Contains("mail_failed"));
    EXPECT_FALSE(FeedBack::Instance().mailSent) << "a failure leaves the sender free for the next mail";

    ASSERT_NO_FATAL_FAILURE(Click(kRetry));
    EXPECT_TRUE(Shown("Form"));
    EXPECT_FALSE(Shown("Thanks"));
    EXPECT_EQ(Input().text(), words);

    // Closed and opened again after another failure, the form still holds them.
    ASSERT_NO_FATAL_FAILURE(Click(kSend));
    ASSERT_TRUE(WaitUntil([this] { return Note().state() != FeedbackNote::State::Sending; }));
    ASSERT_EQ(Note().state(), FeedbackNote::State::Failed);
    ASSERT_NO_FATAL_FAILURE(Click(kDone));
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(OpenForm());
    EXPECT_TRUE(Shown("Form"));
    EXPECT_EQ(Input().text(), words);
    EXPECT_THAT(sink_.Messages(), IsEmpty());
}

struct SecretCase {
    const char* name;
    PasswordFrom from;
};

class FeedbackSecret : public Feedback, public ::testing::WithParamInterface<SecretCase> {
protected:
    void SetUp() override {
        passwordFrom_ = GetParam().from;
        Feedback::SetUp();
    }
    void RunAndScan();
    void Scan();
};

// After a sent mail, a failed one and a quit, no file of the data folder holds the password (the
// deployment's own configuration file aside, when that is where it came from), and neither does any
// event of the dump. The log capture keeps one OutLog.txt per process, in the data folder of the
// process's first run, so the run has a process of its own.
TEST_P(FeedbackSecret, ThePasswordIsInNoFileTheGameWrites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndScan(), ::testing::ExitedWithCode(0), "");
}

// The process of the run ends here, without destructors: what the fixture started goes first, or the
// mail server would outlive it and keep the test waiting for its end.
void FeedbackSecret::RunAndScan() {
    Scan();
    Feedback::TearDown();
    sink_.Stop();
    std::cerr.flush();
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

void FeedbackSecret::Scan() {
    ASSERT_NO_FATAL_FAILURE(SendThroughTheForm("first words"));
    ASSERT_EQ(Note().state(), FeedbackNote::State::Sent);
    ASSERT_NO_FATAL_FAILURE(Click(kDone));
    ASSERT_TRUE(Settle());
    FeedBack::Instance().Init(kAccount, "a-wrong-password", kMailbox);
    ASSERT_NO_FATAL_FAILURE(SendThroughTheForm("second words"));
    ASSERT_EQ(Note().state(), FeedbackNote::State::Failed);
    for (const auto& event : TakeEvents()) {
        if (event.dump().find(kPassword) != std::string::npos) std::cerr << "an event holds the password\n";
        EXPECT_THAT(event.dump(), Not(HasSubstr(kPassword)));
    }
    ASSERT_FALSE(Script("quit"));

    bool sawLog = false;
    for (const auto& [name, bytes] : DataFiles()) {
        if (name == nuvel::Config::kLocalFile) continue;
        if (bytes.find(kPassword) != std::string::npos) std::cerr << name << " holds the password\n";
        EXPECT_THAT(bytes, Not(HasSubstr(kPassword))) << name;
        if (name == "OutLog.txt") {
            sawLog = true;
            if (bytes.find("was not sent") == std::string::npos) std::cerr << "OutLog.txt lacks the mail's lines\n";
            EXPECT_THAT(bytes, HasSubstr("was not sent")) << "the mail's lines are in the log";
        }
    }
    if (!sawLog) std::cerr << "no OutLog.txt in the data folder\n";
    EXPECT_TRUE(sawLog) << "OutLog.txt was written";
    EXPECT_EQ(sink_.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sources, FeedbackSecret,
                         ::testing::Values(SecretCase{"Environment", PasswordFrom::Environment},
                                           SecretCase{"LocalFile", PasswordFrom::LocalFile}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace brevora::scenario
