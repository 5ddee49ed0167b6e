#pragma once
// The player's feedback, sent as one mail from the makers' account to their feedback mailbox, straight
// from the device: SMTP submission (port 587 unless the server setting names another) with STARTTLS
// required, a login with the account's address and password, and the server certificate checked.
//
// One mail at a time: a call while a mail is in flight is dropped, but its result actions replace the
// earlier ones, so the mail in flight reports to the newest caller. The send runs on the network
// worker; the completion and the result actions run on the main thread, at a later frame.
//
// The state dump's events show {"mail": subject} when a mail starts and {"mail_result": "sent" |
// "failed", "subject": subject (, "error": text)} when it ends or cannot start. The password is never
// logged, shown, written or put in an event; error texts that could echo it are cleaned first.
#include <cstdint>
#include <functional>
#include <string>

namespace nuvel {
struct IDConfig;
}

class FeedBack {
public:
    using SuccessAction = std::function<void()>;
    using FailAction = std::function<void(const std::string& message)>;

    static constexpr int kSubmissionPort = 587;
    // The failure text of a send before Init, as the makers' tools have always shown it.
    static constexpr const char* kNotInitialised = "请先调用Init接口!";

    // The process-wide sender, made on first use.
    static FeedBack& Instance();

    FeedBack() = default;
    FeedBack(const FeedBack&) = delete;
    FeedBack& operator=(const FeedBack&) = delete;

    // Stores the account and sets isInit; a later Init replaces the values.
    void Init(std::string sendEmail, std::string passward, std::string reciveEmail);
    // Init with the configuration's "SendEmail", its password (IDConfig::EmailPassword: the environment's
    // BREVORA_SMTP_PASSWORD first) and "ReciveEmail", and the server from "SmtpServer" ("host",
    // "host:port" or "[v6 address]:port") with the certificate authority file "SmtpCaFile" (empty: the
    // system's). What is missing is logged once here, and each send then fails with the reason.
    void Init(const nuvel::IDConfig& config);
    // The submission server; port 465 means TLS from the first byte instead of STARTTLS.
    void SetServer(std::string host, int port = kSubmissionPort, std::string caFile = {});

    // Sends one mail with subject themeName and body msg (plain UTF-8, exactly as given, may be empty)
    // and returns at once. Before Init, onFail hears kNotInitialised at once.
    void SendMail(const std::string& themeName, const std::string& msg, SuccessAction onSuccess = {},
                  FailAction onFail = {});

    bool isInit = false;
    bool mailSent = false;  // a mail is in flight

private:
    void Complete(std::uint64_t send, bool ok, std::string error);
    // Empty when the mail can go, otherwise why not.
    std::string Problem() const;
    std::string WithoutPassword(std::string text) const;

    std::string sendEmail;
    std::string passward;  // a secret: never logged or shown
    std::string reciveEmail;
    SuccessAction successCallback;
    FailAction failCallback;

    std::string host_;
    int port_ = kSubmissionPort;
    std::string caFile_;
    std::string serverProblem_;  // why the server setting cannot be used, when it cannot
    // Each started send has its number; only the newest one's completion counts.
    std::uint64_t sends_ = 0;
    std::string subjectInFlight_;
};
