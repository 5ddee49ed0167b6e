// Leaves an HTTP request and a mail unfinished and returns from main without Http::Shutdown, as a host
// that quits abruptly would. The network worker must still stop cleanly during static destruction: the
// test that runs this expects exit status 0, which a crash, a sanitizer report or a leak would change.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/smtp.h"

int main() {
    engine::Log::SetEcho(false);
    // A listening socket that never accepts: connections complete in the backlog and then hear nothing.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 2;
    }
    const int port = ntohs(address.sin_port);

    engine::Http::Get("http://127.0.0.1:" + std::to_string(port) + "/never", {}, [](const engine::HttpResponse&) {});
    engine::SmtpMessage mail;
    mail.host = "127.0.0.1";
    mail.port = port;
    mail.startTls = false;
    mail.from = "feedback@brevora.test";
    mail.to = {"dev@brevora.test"};
    mail.subject = "never sent";
    engine::Smtp::Send(mail, [](const engine::SmtpResult&) {});

    // Wait (bounded) until the worker has connected, so both transfers are really in flight at exit.
    pollfd pending{listener, POLLIN, 0};
    if (::poll(&pending, 1, 10'000) != 1) return 3;
    engine::MainQueue::Post([] {});
    return 0;
}
