/*
 * Checks the mail settings, hands one mail at a time to the SMTP sender and reports how it ended.
 * Init must come before SendMail; it stores the account and, given a configuration, the parsed
 * server or the reason it is unusable. SendMail stores the result actions, sets mailSent and
 * numbers the send. Once a send is numbered, a settings problem, an exception or the sender's
 * result all end in Complete, which clears mailSent, strips the password from the error, pushes
 * the event and runs one action.
 */
#include "services/feedback/feed_back.h"

#include <charconv>
#include <exception>
#include <optional>
#include <utility>

#include "framework/util/config.h"
#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/smtp.h"

using engine::EventLog;
using engine::Log;

namespace {

struct ServerSetting {
    std::string host;
    int port = FeedBack::kSubmissionPort;
};

// The whole text must be a number from 1 to 65535. "25" gives 25; "25x" stops before the end, ""
// has no digits and "70000" is out of range, so each gives nothing.
std::optional<int> PortNumber(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
    return port;
}

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; nothing when the text is none of these.
std::optional<ServerSetting> ParseServer(const std::string& text) {
    // The port starts at 587 and changes only when the text names one. An empty text or ":25"
    // still parses, with an empty host, so the caller has to check the host too.
    ServerSetting server;
    std::string_view rest = text;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        server.host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        // For "[::1]:25" the host is "::1" without brackets and the rest is ":25"; an empty rest
        // keeps the default port, and anything else after the bracket is refused.
        if (rest.empty()) return server;
        if (!rest.starts_with(':')) return std::nullopt;
        const std::optional<int> port = PortNumber(rest.substr(1));
        if (!port) return std::nullopt;
        server.port = *port;
        return server;
    }
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) {
        server.host = text;
        return server;
    }
    if (rest.find(':', colon + 1) != std::string_view::npos) return std::nullopt;  // a bare v6 address
    const std::optional<int> port = PortNumber(rest.substr(colon + 1));
    if (!port) return std::nullopt;
    server.host = std::string(rest.substr(0, colon));
    server.port = *port;
    return server;
}

// Pushes the error exactly as given, so a text that could hold the password must go through
// WithoutPassword first.
void PushResult(const std::string& subject, bool ok, const std::string& error) {
    nlohmann::json event = {{"mail_result", ok ? "sent" : "failed"}, {"subject", subject}};
    if (!ok) event["error"] = error;
    EventLog::Push(std::move(event));
}

}  // namespace

FeedBack& FeedBack::Instance() {
    static FeedBack instance;
    return instance;
}

// Leaves the server untouched and accepts empty values: isInit is set regardless, and Problem
// reports what is empty at each send.
void FeedBack::Init(std::string sendEmailAddress, std::string password, std::string receiveEmailAddress) {
    sendEmail = std::move(sendEmailAddress);
    passward = std::move(password);
    reciveEmail = std::move(receiveEmailAddress);
    isInit = true;
}

void FeedBack::Init(const nuvel::IDConfig& config) {
    Init(config.GetValue("SendEmail").value_or(""), config.EmailPassword(), config.GetValue("ReciveEmail").value_or(""));
    const std::string server = config.GetValue("SmtpServer").value_or("");
    const std::string caFile = config.GetValue("SmtpCaFile").value_or("");
    if (const std::optional<ServerSetting> parsed = ParseServer(server); parsed && !parsed->host.empty()) {
        SetServer(parsed->host, parsed->port, caFile);
    } else {
        // SetServer clears serverProblem_, so the reason must be stored after this call. The empty
        // host also replaces a server set earlier.
        SetServer("", kSubmissionPort, caFile);
        serverProblem_ = server.empty() ? "no mail server is configured (\"SmtpServer\")"
                                        : "the mail server setting \"SmtpServer\" is \"" + server + "\", not host or host:port";
    }
    if (const std::string problem = Problem(); !problem.empty()) {
        Log::Warning("FeedBack: feedback mails cannot be sent: " + problem);
    }
}

void FeedBack::SetServer(std::string host, int port, std::string caFile) {
    host_ = std::move(host);
    port_ = port;
    caFile_ = std::move(caFile);
    serverProblem_.clear();
}

// Returns the first obstacle found, server before account. serverProblem_ is tested before the
// empty host because it names the faulty setting, while the host is empty in both cases.
std::string FeedBack::Problem() const {
    if (!serverProblem_.empty()) return serverProblem_;
    if (host_.empty()) return "no mail server is set";
    if (sendEmail.empty()) return "no sending account is configured (\"SendEmail\")";
    if (reciveEmail.empty()) return "no feedback mailbox is configured (\"ReciveEmail\")";
    if (passward.empty()) {
        return std::string("no mail password: set ") + nuvel::IDConfig::kPasswordVariable + " or \"EmailPassward\" in " +
               nuvel::Config::kLocalFile + " in the data folder";
    }
    return {};
}

std::string FeedBack::WithoutPassword(std::string text) const {
    // An empty password would match at every position, so the text is returned unchanged.
    if (passward.empty()) return text;
    // The search resumes after the three inserted asterisks; starting at the same place would
    // never end for a password such as "*".
    for (auto at = text.find(passward); at != std::string::npos; at = text.find(passward, at + 3)) {
        text.replace(at, passward.size(), "***");
    }
    return text;
}

void FeedBack::SendMail(const std::string& themeName, const std::string& msg, SuccessAction onSuccess,
                        FailAction onFail) {
    successCallback = std::move(onSuccess);
    failCallback = std::move(onFail);
    if (!isInit) {
        Log::Warning("FeedBack: a mail was asked for before Init; nothing is sent");
        PushResult(themeName, false, kNotInitialised);
        if (failCallback) failCallback(kNotInitialised);
        return;
    }
    if (mailSent) {
        // Dropped, not queued: the mail in flight answers the actions just stored.
        Log::Info("FeedBack: \"" + subjectInFlight_ + "\" is still being sent; this mail is dropped");
        return;
    }
    mailSent = true;
    // The number travels with the completion, so a result can be matched to its own send; the
    // first send is 1.
    const std::uint64_t send = ++sends_;
    subjectInFlight_ = themeName;
    EventLog::Push({{"mail", themeName}});
    // Whatever stops the mail before the worker has it ends this send here, so the guard never stays
    // set for a mail that is not on its way.
    try {
        if (const std::string problem = Problem(); !problem.empty()) {
            Complete(send, false, problem);
            return;
        }
        engine::SmtpMessage message;
        message.host = host_;
        message.port = port_;
        message.startTls = true;
        message.verifyCertificate = true;
        message.caFile = caFile_;
        message.username = sendEmail;
        message.password = passward;
        message.from = sendEmail;
        message.to = {reciveEmail};
        message.subject = themeName;
        message.body = msg;
        Log::Info("FeedBack: sending \"" + themeName + "\" to " + reciveEmail + " through " + host_ + ":" +
                  std::to_string(port_));
        engine::Smtp::Send(std::move(message), [this, send](const engine::SmtpResult& result) {
            Complete(send, result.ok, result.error);
        });
    } catch (const std::exception& error) {
        Complete(send, false, std::string("the mail could not be started: ") + error.what());
    }
}

void FeedBack::Complete(std::uint64_t send, bool ok, std::string error) {
    // Ends each send at most once. If send 1 has already failed and send 2 is in flight, a late
    // result for 1 differs from sends_ and is ignored, leaving the guard and actions of 2 alone.
    if (!mailSent || send != sends_) return;
    mailSent = false;
    const std::string subject = std::exchange(subjectInFlight_, {});
    // Cleaned here, before the event, the log and the fail action all receive the text.
    error = WithoutPassword(std::move(error));
    PushResult(subject, ok, error);
    if (ok) {
        Log::Info("FeedBack: \"" + subject + "\" was sent");
        if (successCallback) successCallback();
    } else {
        Log::Warning("FeedBack: \"" + subject + "\" was not sent: " + error);
        if (failCallback) failCallback(error);
    }
}
