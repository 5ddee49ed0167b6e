// Leaves an HTTP request and a mail unfinished and returns from main without Http::Shutdown, as a host
// that quits abruptly would. The network worker must still stop cleanly, and at once, during static
// destruction: the test that runs this expects exit status 0, which a crash, a sanitizer report or a
// leak would change, and a worker that waits for a server ends the run only at the test's deadline.
//
// Usage: net_quit_without_shutdown STAGE, where STAGE says how far the two transfers get before main
// returns; the servers are two local sockets of this program that stop answering there:
//   submitted  at once, while they connect
//   connected  a connection waits in the listening queue, never accepted
//   greeted    the web server has read the request, the mail server has greeted and read the hello
//   data       the mail server has taken the whole message and holds back its answer
// Exit status 2 is a bad argument or set-up, 3 a transfer that never reached the stage.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/smtp.h"

namespace {

constexpr int kStageLimitMs = 10'000;

// A listening socket on a free loopback port; its port, or 0.
int Listen(int& listener) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool Readable(int socket) {
    pollfd pending{socket, POLLIN, 0};
    return ::poll(&pending, 1, kStageLimitMs) == 1;
}

int Accept(int listener) { return Readable(listener) ? ::accept(listener, nullptr, nullptr) : -1; }

// Reads from the connection until what it has read ends with the marker.
bool ReadUntil(int connection, const std::string& marker) {
    std::string seen;
    char buffer[512];
    while (seen.size() < marker.size() || seen.compare(seen.size() - marker.size(), marker.size(), marker) != 0) {
        if (!Readable(connection)) return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool Say(int connection, const std::string& line) {
    return ::send(connection, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}

// The mail server's side of a plain submission up to the end of the message, without the last answer.
bool TakeMessage(int mail) {
    return ReadUntil(mail, "\r\n") && Say(mail, "250 hello\r\n") && ReadUntil(mail, "\r\n") &&
           Say(mail, "250 sender ok\r\n") && ReadUntil(mail, "\r\n") && Say(mail, "250 recipient ok\r\n") &&
           ReadUntil(mail, "\r\n") && Say(mail, "354 go on\r\n") && ReadUntil(mail, "\r\n.\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetEcho(false);
    if (argc != 2) return 2;
    const std::string stage = argv[1];
    if (stage != "submitted" && stage != "connected" && stage != "greeted" && stage != "data") return 2;
    int webListener = -1;
    int mailListener = -1;
    const int webPort = Listen(webListener);
    const int mailPort = Listen(mailListener);
    if (webPort == 0 || mailPort == 0) return 2;

    engine::Http::Get("http://127.0.0.1:" + std::to_string(webPort) + "/never", {}, [](const engine::HttpResponse&) {});
    engine::SmtpMessage mail;
    mail.host = "127.0.0.1";
    mail.port = mailPort;
    mail.startTls = false;
    mail.from = "feedback@brevora.test";
    mail.to = {"dev@brevora.test"};
    mail.subject = "never sent";
    mail.body = "held back";
    engine::Smtp::Send(mail, [](const engine::SmtpResult&) {});

    if (stage == "connected" && !(Readable(webListener) && Readable(mailListener))) return 3;
    if (stage == "greeted" || stage == "data") {
        const int web = Accept(webListener);
        const int mailConnection = Accept(mailListener);
        if (web < 0 || mailConnection < 0) return 3;
        if (!ReadUntil(web, "\r\n\r\n")) return 3;
        if (!Say(mailConnection, "220 brevora.test ready\r\n")) return 3;
        if (stage == "greeted" && !ReadUntil(mailConnection, "\r\n")) return 3;
        if (stage == "data" && !TakeMessage(mailConnection)) return 3;
    }
    engine::MainQueue::Post([] {});
    return 0;
}
