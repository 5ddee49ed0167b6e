/*
 * Sends mails through Smtp to a local mail server and checks what that server received, which
 * errors come back and what is written to the log. A test fills in a message from a working
 * template, changes what it is about, and sends it through a helper that runs the main queue until
 * the result arrives. The last tests skip the network and inspect the composed text directly. The
 * observer, the network switch, the queue and the log are global, so the fixture resets them
 * around each test.
 */
#include "platform/smtp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "mail_sink.h"
#include "net_support.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_support::DrainUntil;
using test_support::MailSink;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        MainQueue::Clear();
        // Lines are added under the same mutex that LogLines takes, so a message logged from
        // another thread cannot collide with a reader. The token is kept because the subscriber
        // holds this fixture and must be removed in TearDown.
        logToken_ = Log::Subscribe([this](const LogMessage& message) {
            std::lock_guard lock(mutex_);
            logLines_.push_back(message.text);
        });
    }

    void TearDown() override {
        // Http is shut down before the rest is reset, so the queue is cleared after that and the
        // log subscriber goes last. The network switch and the observer are put back because one
        // test turns the first off and points the second at a local vector.
        Http::Shutdown();
        Http::SetNetworkEnabled(true);
        Smtp::SetObserver({});
        MainQueue::Clear();
        Log::Unsubscribe(logToken_);
    }

    void StartSink() {
        // Start answers with an empty text on success and otherwise with the reason.
        const std::string problem = sink_.Start();
        ASSERT_THAT(problem, IsEmpty()) << "the local mail server for this test did not start";
    }

    // A message that the plain sink accepts as it stands. The port is read at the time of the
    // call, so the sink must be started first, unless the test sets a port of its own.
    SmtpMessage Message() const {
        SmtpMessage message;
        message.host = "127.0.0.1";
        message.port = sink_.port();
        message.startTls = false;
        message.from = "feedback@brevora.test";
        message.to = {"dev@brevora.test"};
        message.subject = "Feedback";
        message.body = "Hello\n";
        return message;
    }

    // Turns the asynchronous send into a plain call. The result is delivered through the main
    // queue, which runs on this thread inside DrainUntil, so it must not be there yet when
    // Smtp::Send returns, not even for a message refused outright.
    SmtpResult Send(SmtpMessage message) {
        std::optional<SmtpResult> result;
        Smtp::Send(std::move(message), [&](const SmtpResult& received) { result = received; });
        EXPECT_FALSE(result.has_value()) << "the result came inside Send";
        EXPECT_TRUE(DrainUntil([&] { return result.has_value(); })) << "no result from the mail client";
        // Without a result the test goes on with a failed one that says so, instead of reading an
        // empty optional.
        return result.value_or(SmtpResult{false, "no result"});
    }

    std::vector<std::string> LogLines() {
        std::lock_guard lock(mutex_);
        return logLines_;
    }

    int RefusedPort() { return refusing_.port(); }

    MailSink sink_;
    std::mutex mutex_;
    std::vector<std::string> logLines_;
    int logToken_ = 0;
    test_support::RefusingPort refusing_;
};

// Each header is a pair of name and value in an array, so the names come back in mail order with
// repeated ones kept.
std::vector<std::string> HeaderNames(const nlohmann::json& mail) {
    std::vector<std::string> names;
    for (const auto& header : mail["headers"]) names.push_back(header[0].get<std::string>());
    return names;
}

// Gives the first header whose name matches exactly, upper and lower case included, or an empty
// text when there is none.
std::string Header(const nlohmann::json& mail, const std::string& name) {
    for (const auto& header : mail["headers"]) {
        if (header[0] == name) return header[1].get<std::string>();
    }
    return {};
}

TEST_F(SmtpTest, DeliversAUtf8MessageToEveryRecipient) {
    StartSink();
    SmtpMessage message = Message();
    message.from = "Brevora Feedback <feedback@brevora.test>";
    // One bare address and one with a display name. The server must be told the address alone,
    // while the To header keeps the name.
    message.to = {"dev@brevora.test", "Zoë Ünïcode <qa@brevora.test>"};
    message.subject = "Rückmeldung zu Brevora — Level 12 ✓ schwierig, aber schön! 日本語の件名もあります";
    // A line holding a single dot ends a mail in SMTP, so a client that sent these lines unchanged
    // would cut the text short or lose a dot. The body also mixes LF with CRLF, and all breaks are
    // expected back as LF.
    message.body = "Hallo,\n.a line that starts with a dot\n.\nnext line after a lone dot\r\nGrüße ✓\n";

    const SmtpResult result = Send(message);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_THAT(result.error, IsEmpty());

    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), 1u);
    const nlohmann::json& mail = mails[0];
    EXPECT_EQ(mail["mail_from"], "feedback@brevora.test");
    EXPECT_THAT(mail["rcpt_tos"].get<std::vector<std::string>>(), ElementsAre("dev@brevora.test", "qa@brevora.test"));
    EXPECT_EQ(mail["subject"], message.subject);
    EXPECT_EQ(mail["body"], "Hallo,\n.a line that starts with a dot\n.\nnext line after a lone dot\nGrüße ✓\n");
    EXPECT_EQ(mail["content_type"], "text/plain");
    EXPECT_EQ(mail["charset"], "utf-8");
    EXPECT_TRUE(mail["date_parsed"].get<bool>());
    EXPECT_THAT(mail["defects"], IsEmpty());
    EXPECT_EQ(Header(mail, "From"), "Brevora Feedback <feedback@brevora.test>");
    EXPECT_EQ(Header(mail, "To"), "dev@brevora.test, Zoë Ünïcode <qa@brevora.test>");
    EXPECT_EQ(Header(mail, "MIME-Version"), "1.0");
    // Other headers and any order are allowed; just the absence of one of these fails.
    EXPECT_THAT(HeaderNames(mail), ::testing::IsSupersetOf({"Date", "From", "To", "Subject", "Message-ID",
                                                            "MIME-Version", "Content-Type",
                                                            "Content-Transfer-Encoding"}));
}

struct BodyCase {
    const char* name;
    std::string subject;
    std::string body;
    // What the reader should see, with CRLF turned into LF and a line break added at the end where
    // the body had none.
    std::string expectedBody;
    const char* encoding;
};

TEST_F(SmtpTest, EveryKindOfTextArrivesAsWritten) {
    StartSink();
    // The body alone decides the encoding: non-ASCII text or a line too long for mail, here 2000
    // characters, needs base64, and the rest stays 7bit, even with a 120-character subject. A
    // subject that already looks like an encoded word must come back literally, so it cannot be
    // sent as it stands.
    const std::vector<BodyCase> cases = {
        {"ascii", "Plain subject", "plain text\r\nsecond line", "plain text\nsecond line\n", "7bit"},
        {"non-ascii body", "Plain", "Grüße\n", "Grüße\n", "base64"},
        {"overlong line", "Long", std::string(2000, 'x'), std::string(2000, 'x') + "\n", "base64"},
        {"subject that looks encoded", "=?UTF-8?B?aGk=?= is not decoded", "x", "x\n", "7bit"},
        {"long ascii subject", std::string(120, 's'), "x", "x\n", "7bit"},
        {"empty body", "Nothing to say", "", "\n", "7bit"},
    };
    for (const BodyCase& entry : cases) {
        SmtpMessage message = Message();
        message.subject = entry.subject;
        message.body = entry.body;
        const SmtpResult result = Send(message);
        ASSERT_TRUE(result.ok) << entry.name << ": " << result.error;
    }
    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), cases.size());
    // Mails and cases can be matched by index because each send waited for its result before the
    // next one began.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(mails[i]["subject"], cases[i].subject);
        // A mail reader shows an empty body as empty; what matters is that nothing was added.
        const std::string body = mails[i]["body"];
        if (cases[i].body.empty()) {
            EXPECT_THAT(body, ::testing::AnyOf("", "\n"));
        } else {
            EXPECT_EQ(body, cases[i].expectedBody);
        }
        EXPECT_EQ(mails[i]["transfer_encoding"], cases[i].encoding);
        EXPECT_THAT(mails[i]["defects"], IsEmpty());
    }
}

TEST_F(SmtpTest, LineBreaksCannotAddHeadersOrRecipients) {
    StartSink();
    SmtpMessage message = Message();
    // A line break in a header value would start a new header. In the subject each break is
    // replaced by one space, CRLF counting as a single break, and the mail is still sent.
    message.subject = "Hello\r\nBcc: victim@evil.test\nX-Spam: yes";
    const SmtpResult delivered = Send(message);
    ASSERT_TRUE(delivered.ok) << delivered.error;

    SmtpMessage badRecipient = Message();
    // Addresses are not repaired like the subject: a line break makes the whole message fail, with
    // an error that names the recipient.
    badRecipient.to = {"dev@brevora.test\r\nBcc: victim@evil.test"};
    const SmtpResult refused = Send(badRecipient);
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.error, HasSubstr("recipient"));

    SmtpMessage badSender = Message();
    badSender.from = "feedback@brevora.test\r\nBcc: victim@evil.test";
    EXPECT_FALSE(Send(badSender).ok);

    const std::vector<nlohmann::json> mails = sink_.Messages();
    // Of the three messages just the first may arrive. The two with bad addresses must not reach
    // the server even in part.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "Hello Bcc: victim@evil.test X-Spam: yes");
    EXPECT_THAT(mails[0]["rcpt_tos"].get<std::vector<std::string>>(), ElementsAre("dev@brevora.test"));
    EXPECT_THAT(HeaderNames(mails[0]), Not(::testing::Contains("Bcc")));
    EXPECT_THAT(HeaderNames(mails[0]), Not(::testing::Contains("X-Spam")));
}

TEST_F(SmtpTest, NeverFallsBackToPlainTextAndNeverShowsThePassword) {
    StartSink();
    const std::string password = "hunter2-Very-Secret";
    // The sink offers no STARTTLS; a client that went on anyway would hand it the password in the clear.
    SmtpMessage overTls = Message();
    overTls.startTls = true;
    overTls.username = "feedback";
    overTls.password = password;
    // The client has to give up when the server does not offer the encryption asked for.
    const SmtpResult noTls = Send(overTls);
    EXPECT_FALSE(noTls.ok);

    SmtpMessage inTheClear = Message();
    inTheClear.username = "feedback";
    inTheClear.password = password;
    // Here encryption was not asked for, but a login was given. The client refuses that
    // combination itself and names TLS as the reason.
    const SmtpResult refused = Send(inTheClear);
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.error, HasSubstr("TLS"));

    EXPECT_THAT(sink_.Messages(), IsEmpty());
    for (const std::string& text : {noTls.error, refused.error}) EXPECT_THAT(text, Not(HasSubstr(password)));
    const std::vector<std::string> lines = LogLines();
    // Makes sure that something was logged at all; the loop below would pass on an empty list
    // without checking anything.
    ASSERT_THAT(lines, Not(IsEmpty()));
    for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr(password)));
}

struct TlsCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and must work on the
    // message and sink handed to them.
    void (*adjust)(SmtpMessage&, const MailSink&);
    bool delivered;
    const char* reason;  // part of the error when not delivered
};

// Over STARTTLS, with a login and the server's certificate checked against the certificate authority
// given: only the right certificate and the right password get a mail through.
TEST_F(SmtpTest, StartTlsLogsInAndChecksTheCertificate) {
    const std::string password = "pa55-Word-Of-The-Account";
    // This sink is started with its own options instead of through StartSink, so that it offers
    // STARTTLS and demands this login.
    const std::string problem = sink_.Start({.startTls = true, .user = "feedback@brevora.test", .password = password});
    ASSERT_THAT(problem, IsEmpty());
    const std::vector<TlsCase> cases = {
        {"trusted certificate", [](SmtpMessage&, const MailSink&) {}, true, ""},
        {"the system's certificates only", [](SmtpMessage& m, const MailSink&) { m.caFile.clear(); }, false, ""},
        {"no certificate file", [](SmtpMessage& m, const MailSink&) { m.caFile = "/nonexistent/ca.pem"; }, false,
         "certificate file"},
        {"wrong password", [](SmtpMessage& m, const MailSink&) { m.password = "not-it"; }, false, ""},
        {"no login", [](SmtpMessage& m, const MailSink&) { m.username.clear(); }, false, ""},
    };
    for (const TlsCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        SmtpMessage message = Message();
        message.startTls = true;
        message.caFile = sink_.CaFile();
        message.username = "feedback@brevora.test";
        message.password = password;
        // The subject carries the case name, so the one mail that arrives can be traced to its
        // case below.
        message.subject = entry.name;
        // Runs after all fields hold values that work, so each failing case differs from the
        // delivered one in a single point.
        entry.adjust(message, sink_);
        const SmtpResult result = Send(message);
        EXPECT_EQ(result.ok, entry.delivered) << result.error;
        if (!entry.delivered) {
            EXPECT_THAT(result.error, HasSubstr(entry.reason));
        }
        // Checked for delivered and failed cases alike; the log gets the same check once all cases
        // have run.
        EXPECT_THAT(result.error, Not(HasSubstr(password)));
    }
    const std::vector<nlohmann::json> mails = sink_.Messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "trusted certificate");
    EXPECT_TRUE(mails[0]["tls"].get<bool>());
    EXPECT_EQ(mails[0]["login"], "feedback@brevora.test");
    for (const std::string& line : LogLines()) EXPECT_THAT(line, Not(HasSubstr(password)));
}

TEST_F(SmtpTest, RefusedConnectionFails) {
    SmtpMessage message = Message();
    // Takes a port from the helper that refuses connections, so the failure comes from connecting
    // and not from the message.
    message.port = RefusedPort();
    ASSERT_GT(message.port, 0);
    const SmtpResult result = Send(message);
    EXPECT_FALSE(result.ok);
    // The wording is left open; just an empty reason is wrong.
    EXPECT_THAT(result.error, Not(IsEmpty()));
}

TEST_F(SmtpTest, BadMessagesFailThroughTheQueueWithAReason) {
    struct BadCase {
        const char* name;
        // Breaks one field of a message that is otherwise well formed, so the reason can be pinned
        // to that field.
        void (*spoil)(SmtpMessage&);
        const char* reason;
    };
    const std::vector<BadCase> cases = {
        {"no recipient", [](SmtpMessage& m) { m.to.clear(); }, "recipient"},
        {"recipient without @", [](SmtpMessage& m) { m.to = {"dev.brevora.test"}; }, "recipient"},
        {"recipient with a space", [](SmtpMessage& m) { m.to = {"dev @brevora.test"}; }, "recipient"},
        {"unclosed angle", [](SmtpMessage& m) { m.to = {"Dev <dev@brevora.test"}; }, "recipient"},
        {"empty sender", [](SmtpMessage& m) { m.from = ""; }, "sender"},
        {"bad server name", [](SmtpMessage& m) { m.host = "mail.test/evil?x"; }, "server"},
        {"empty server name", [](SmtpMessage& m) { m.host = ""; }, "server"},
        {"bad port", [](SmtpMessage& m) { m.port = 70000; }, "port"},
    };
    for (const BadCase& entry : cases) {
        SmtpMessage message = Message();
        // The sink is not started here, so the port is set to a valid number by hand. It must be
        // set before spoil runs, or the case with 70000, above the highest port 65535, would be
        // overwritten.
        message.port = 25;
        entry.spoil(message);
        const SmtpResult result = Send(message);
        EXPECT_FALSE(result.ok) << entry.name;
        // The reason must name the field at fault, which also tells these refusals apart from a
        // failed connection.
        EXPECT_THAT(result.error, HasSubstr(entry.reason)) << entry.name;
    }
}

TEST_F(SmtpTest, NetworkOffSendsNothingButTheObserverStillSeesTheSubject) {
    StartSink();
    std::vector<std::string> subjects;
    // The observer fills a local vector by reference; TearDown removes it, so it cannot be called
    // after this test.
    Smtp::SetObserver([&](const std::string& subject) { subjects.push_back(subject); });
    Http::SetNetworkEnabled(false);
    SmtpMessage message = Message();
    message.subject = "Offline\r\nfeedback";
    // Send also checks that this refusal arrives through the queue and not inside the call, as
    // with a real delivery.
    const SmtpResult result = Send(message);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "network off");
    EXPECT_THAT(sink_.Messages(), IsEmpty());
    // The observer is told the subject even though nothing is sent, and in its cleaned form: the
    // CRLF has become one space.
    EXPECT_THAT(subjects, ElementsAre("Offline feedback"));

    Http::SetNetworkEnabled(true);
    // Send took the message by value, so this copy is still whole and can be used again with a new
    // subject.
    message.subject = "Online";
    EXPECT_TRUE(Send(message).ok);
    EXPECT_THAT(subjects, ElementsAre("Offline feedback", "Online"));
    EXPECT_EQ(sink_.Messages().size(), 1u);
}

// Collects 6 bits per letter and gives out a byte whenever 8 are there. For "QQ==" each Q is 16,
// so bits is 16 * 64 + 16 = 1040 with count 12; count drops to 4 and 1040 >> 4 is 65, the letter
// A.
std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const auto value = kAlphabet.find(c);
        // Stops at the first character outside the alphabet, which includes the = padding; bits
        // left over by then are dropped.
        if (value == std::string::npos) break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Old bits stay in the upper part of the accumulator, and the mask keeps them out of
            // the byte.
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// True when text holds whole UTF-8 characters only: no character is cut at either end.
bool WholeUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: 0xE6 >> 4 is 14, so three bytes. A
        // continuation byte such as 0x97 fits no pattern and gives 0, which is how a text starting
        // in mid-character is caught.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // The second condition catches a character cut off at the end and keeps the loop below
        // inside the text.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            // Each following byte must have the form 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(SmtpCompose, HeaderLinesStayShortAndEndInCrlf) {
    SmtpMessage message;
    message.from = "Zoë <feedback@brevora.test>";
    message.to = {"a@brevora.test", "b@brevora.test", "c@brevora.test", "Ünïcode Person <d@brevora.test>"};
    message.subject = std::string(40, 'a') + " — " + "日本語の件名がとても長い場合でも正しく折り返されます";
    message.body = "line one\nline two";
    const std::string text = Smtp::Compose(message, 0);

    // The first empty line separates the headers from the body.
    const auto headerEnd = text.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    std::size_t start = 0;
    // Walks the header line by line. headerEnd is the break of the last header line, so that line
    // is still checked and the next start lies beyond it.
    while (start < headerEnd) {
        const auto end = text.find("\r\n", start);
        // The limit of 78 leaves out the CRLF. Long subjects and recipient lists must therefore be
        // folded, and each folded part is measured as a line of its own.
        EXPECT_LE(end - start, 78u) << text.substr(start, end - start);
        EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
        start = end + 2;
    }
    // Skips the four characters of the separator. The single LF in the body has become CRLF, and a
    // final line break has been added.
    EXPECT_EQ(text.substr(headerEnd + 4), "line one\r\nline two\r\n");


    // Goes over headers and body together, since a lone LF is wrong in either part.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
    }
}

TEST(SmtpCompose, NoEncodedWordSplitsACharacter) {
    // Three-byte characters after 0, 1 and 2 ASCII letters meet the word boundary at every offset.
    for (int pad = 0; pad < 3; ++pad) {
        SmtpMessage message;
        message.from = "feedback@brevora.test";
        message.to = {"dev@brevora.test"};
        // The letters in front shift the three-byte characters by 0, 1 or 2 bytes, so a split made
        // by counting bytes alone would cut a character for at least one pad.
        message.subject = std::string(pad, 'a') + "日本語の件名がとても長い場合でも正しく折り返されます";
        const std::string text = Smtp::Compose(message, 0);
        int words = 0;
        for (auto at = text.find("=?UTF-8?B?"); at != std::string::npos; at = text.find("=?UTF-8?B?", at + 1)) {
            // Ten is the length of the prefix searched for, so begin is the first base64 letter.
            // Base64 has no question mark, so the next "?=" is the end of this word.
            const auto begin = at + 10;
            const auto end = text.find("?=", begin);
            ASSERT_NE(end, std::string::npos);
            // Each word is decoded by itself, as a mail reader may do, so a character spread over
            // two words fails here even if the joined text would be right.
            EXPECT_TRUE(WholeUtf8(DecodeBase64(text.substr(begin, end - begin))))
                << "pad " << pad << ": " << text.substr(at, end + 2 - at);
            ++words;
        }
        // With a single word there would be no boundary, and the check above would prove nothing.
        EXPECT_GE(words, 2) << "pad " << pad;
    }
}

}  // namespace
}  // namespace engine
