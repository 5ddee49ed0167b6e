#pragma once
// Mail submission over SMTP. Sending runs on the network worker thread that HTTP uses; the result comes
// back on the main thread through the MainQueue, at a later Drain.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct SmtpMessage {
    std::string host;                // mail server name or address
    int port = 587;                  // 465 means TLS from the first byte, whatever startTls says
    bool startTls = true;            // upgrade with STARTTLS and refuse to go on in the clear
    bool verifyCertificate = true;
    std::string caFile;              // certificates to trust instead of the system's (a private CA); the
                                     // check itself stays on
    std::string username;            // empty: no login
    std::string password;            // never logged, never part of an error text
    std::string from;                // "address" or "Display Name <address>"
    std::vector<std::string> to;     // same forms as from
    std::string subject;             // UTF-8
    std::string body;                // plain text, UTF-8
};

struct SmtpResult {
    bool ok = false;
    std::string error;  // empty when ok
};

using SmtpCallback = std::function<void(const SmtpResult&)>;
using SmtpObserver = std::function<void(const std::string& subject)>;

class Smtp {
public:
    static constexpr long kConnectTimeoutMs = 10'000;
    static constexpr long kTotalTimeoutMs = 60'000;

    // Main thread. Line breaks in the subject and addresses are removed before anything else, so no
    // field can add a header. A login is only ever sent over TLS. Fails (through the queue, like every
    // result) when the network is off (Http::SetNetworkEnabled).
    static void Send(SmtpMessage message, SmtpCallback callback);

    // Sees the subject of every message when it is sent, on the main thread. Empty to remove.
    static void SetObserver(SmtpObserver observer);

    // The message text Send uploads (headers and body, CRLF line ends), dated at date.
    static std::string Compose(const SmtpMessage& message, std::time_t date);
};

}  // namespace engine
