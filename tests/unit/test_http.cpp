#include "platform/http.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/main_queue.h"
#include "net_support.h"

extern char** environ;

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_support::DrainUntil;
using test_support::RefusingPort;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// What one callback saw, and on which thread.
struct Outcome {
    std::optional<HttpResponse> response;
    std::thread::id thread;

    HttpCallback Callback() {
        return [this](const HttpResponse& received) {
            response = received;
            thread = std::this_thread::get_id();
        };
    }
    bool Arrived() const { return response.has_value(); }
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        MainQueue::Clear();
        logToken_ = Log::Subscribe([this](const LogMessage& message) {
            std::lock_guard lock(mutex_);
            logLines_.push_back(message.text);
        });
        AddRoutes();
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        serverThread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(DrainUntil([this] { return server_.is_running(); })) << "the local web server did not start";
    }

    void TearDown() override {
        ReleaseSlow();
        // Closing the client's kept-alive connections first lets the server stop at once.
        Http::Shutdown();
        server_.stop();
        if (serverThread_.joinable()) serverThread_.join();
        Http::SetObserver({});
        Http::SetNetworkEnabled(true);
        Http::SetTimeouts(Http::kDefaultConnectTimeout, Http::kDefaultTotalTimeout);
        MainQueue::Clear();
        Log::Unsubscribe(logToken_);
    }

    void AddRoutes() {
        server_.set_keep_alive_max_count(1);
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        server_.Get("/headers", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            seenHeaders_ = request.headers;
            response.set_content("seen", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, request.get_header_value("Content-Type").c_str());
        });
        server_.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            seenHeaders_ = request.headers;
            seenFields_ = request.params;
            response.set_content(request.body, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        server_.Get("/redirect-to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        server_.Get("/redirect-to-hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/hello");
        });
        // Answers only when the test lets it (or after ten seconds, so a broken test still ends).
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            slowEntered_ = true;
            slowChanged_.notify_all();
            slowChanged_.wait_for(lock, 10s, [this] { return slowReleased_; });
            response.set_content("late", "text/plain");
        });
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    bool WaitUntilSlowEntered() {
        std::unique_lock lock(mutex_);
        return slowChanged_.wait_for(lock, 10s, [this] { return slowEntered_; });
    }
    void ReleaseSlow() {
        std::lock_guard lock(mutex_);
        slowReleased_ = true;
        slowChanged_.notify_all();
    }

    std::vector<std::string> LogLines() {
        std::lock_guard lock(mutex_);
        return logLines_;
    }

    HttpResponse Fetch(const std::string& url, const HttpHeaders& headers = {}) {
        Outcome outcome;
        Http::Get(url, headers, outcome.Callback());
        EXPECT_TRUE(DrainUntil([&] { return outcome.Arrived(); })) << "no answer for " << url;
        return outcome.response.value_or(HttpResponse{});
    }

    httplib::Server server_;
    std::thread serverThread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable slowChanged_;
    bool slowEntered_ = false;
    bool slowReleased_ = false;
    httplib::Headers seenHeaders_;
    httplib::Params seenFields_;
    std::vector<std::string> logLines_;
    int logToken_ = 0;
    const std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(HttpTest, GetSendsHeadersAndCannotBeMadeToAddOne) {
    const HttpResponse response = Fetch(Url("/headers"), {{"X-Token", "abc123"},
                                                          {"X-Note", "one\r\nX-Injected: yes"},
                                                          {"Bad Name", "dropped"}});
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "seen");
    EXPECT_THAT(response.error, IsEmpty());

    std::lock_guard lock(mutex_);
    EXPECT_EQ(seenHeaders_.count("X-Token"), 1u);
    EXPECT_EQ(seenHeaders_.find("X-Token")->second, "abc123");
    ASSERT_EQ(seenHeaders_.count("X-Note"), 1u);
    EXPECT_EQ(seenHeaders_.find("X-Note")->second, "oneX-Injected: yes");
    EXPECT_EQ(seenHeaders_.count("X-Injected"), 0u);
    EXPECT_EQ(seenHeaders_.count("Bad Name"), 0u);
}

TEST_F(HttpTest, PostSendsTheRawBodyWithItsType) {
    const std::string body("binary\0bytes \xff\xfe and text", 25);
    Outcome outcome;
    Http::Post(Url("/echo"), body, "application/octet-stream", {}, outcome.Callback());
    ASSERT_TRUE(DrainUntil([&] { return outcome.Arrived(); }));
    EXPECT_TRUE(outcome.response->ok) << outcome.response->error;
    EXPECT_EQ(outcome.response->body, body);

    Outcome json;
    Http::Post(Url("/echo"), R"({"event":"start"})", "application/json", {{"Content-Type", "text/ignored"}},
               json.Callback());
    ASSERT_TRUE(DrainUntil([&] { return json.Arrived(); }));
    EXPECT_EQ(json.response->body, R"({"event":"start"})");
}

TEST_F(HttpTest, PostFormEscapesEveryNameAndValue) {
    const HttpFields fields = {{"name", "a&b=c d"}, {"k=e&y", "plain"}, {"word", "Grüße ✓ 100%+"}, {"empty", ""}};
    Outcome outcome;
    Http::PostForm(Url("/form"), fields, {}, outcome.Callback());
    ASSERT_TRUE(DrainUntil([&] { return outcome.Arrived(); }));
    ASSERT_TRUE(outcome.response->ok) << outcome.response->error;

    EXPECT_EQ(outcome.response->body, Http::EncodeForm(fields));
    EXPECT_THAT(outcome.response->body, Not(HasSubstr(" ")));
    std::lock_guard lock(mutex_);
    EXPECT_EQ(seenHeaders_.find("Content-Type")->second, "application/x-www-form-urlencoded");
    std::map<std::string, std::string> decoded(seenFields_.begin(), seenFields_.end());
    EXPECT_EQ(decoded, (std::map<std::string, std::string>(fields.begin(), fields.end())));
}

TEST_F(HttpTest, EncodeFormKeepsOnlyUnreservedCharactersAsTheyAre) {
    EXPECT_EQ(Http::EncodeForm({{"a b", "c&d"}, {"é", "=-._~"}}), "a%20b=c%26d&%C3%A9=%3D-._~");
    EXPECT_EQ(Http::EncodeForm({}), "");
}

TEST_F(HttpTest, ErrorStatusFailsButKeepsStatusAndBody) {
    const HttpResponse response = Fetch(Url("/missing"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "no such thing");
    EXPECT_THAT(response.error, HasSubstr("404"));
    EXPECT_THAT(LogLines(), Contains(HasSubstr("404")));
}

TEST_F(HttpTest, RefusedConnectionFails) {
    const RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const HttpResponse response = Fetch("http://127.0.0.1:" + std::to_string(refusing.port()) + "/");
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_THAT(response.error, Not(IsEmpty()));
}

TEST_F(HttpTest, OnlyHttpAndHttpsAddressesAreFetched) {
    const std::string port = std::to_string(port_);
    const std::vector<std::string> refused = {
        "ftp://127.0.0.1:" + port + "/hello", "file:///etc/passwd", "gopher://127.0.0.1:" + port + "/",
        "127.0.0.1:" + port + "/hello",      "",                    "http://",
        "javascript:alert(1)",               "http://127.0.0.1:" + port + "/he llo"};
    for (const std::string& url : refused) {
        Outcome outcome;
        Http::Get(url, {}, outcome.Callback());
        EXPECT_FALSE(outcome.Arrived()) << "answered inside the call for " << url;
        ASSERT_TRUE(DrainUntil([&] { return outcome.Arrived(); }));
        EXPECT_FALSE(outcome.response->ok) << url;
        EXPECT_THAT(outcome.response->error, Not(IsEmpty())) << url;
    }
    EXPECT_EQ(requests_.load(), 0);
    EXPECT_GE(LogLines().size(), refused.size());
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttp) {
    const HttpResponse followed = Fetch(Url("/redirect-to-hello"));
    EXPECT_TRUE(followed.ok) << followed.error;
    EXPECT_EQ(followed.body, "hello");

    const HttpResponse toFile = Fetch(Url("/redirect-to-file"));
    EXPECT_FALSE(toFile.ok);
    EXPECT_THAT(toFile.body, Not(HasSubstr("root:")));
}

TEST_F(HttpTest, CallbackRunsOnTheMainThreadAtADrainOnly) {
    Outcome outcome;
    Http::Get(Url("/hello"), {}, outcome.Callback());
    // Wait for the result to be queued without draining: it must stay there.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (MainQueue::Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(MainQueue::Pending(), 1u);
    EXPECT_FALSE(outcome.Arrived());

    MainQueue::Drain();
    ASSERT_TRUE(outcome.Arrived());
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    EXPECT_TRUE(outcome.response->ok) << outcome.response->error;
    EXPECT_EQ(outcome.response->body, "hello");
}

TEST_F(HttpTest, NetworkOffFailsEveryRequestWithoutSendingIt) {
    Http::SetNetworkEnabled(false);
    std::vector<Outcome> outcomes(3);
    Http::Get(Url("/hello"), {}, outcomes[0].Callback());
    Http::Post(Url("/echo"), "x", "text/plain", {}, outcomes[1].Callback());
    Http::PostForm(Url("/form"), {{"a", "b"}}, {}, outcomes[2].Callback());
    EXPECT_EQ(MainQueue::Pending(), 3u);
    for (const Outcome& outcome : outcomes) EXPECT_FALSE(outcome.Arrived());

    MainQueue::Drain();
    for (const Outcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.Arrived());
        EXPECT_FALSE(outcome.response->ok);
        EXPECT_EQ(outcome.response->error, "network off");
    }
    EXPECT_EQ(requests_.load(), 0);

    Http::SetNetworkEnabled(true);
    EXPECT_TRUE(Fetch(Url("/hello")).ok);
}

TEST_F(HttpTest, ObserverSeesEveryRequestWhenItIsMade) {
    std::vector<std::pair<std::string, std::string>> seen;
    Http::SetObserver([&](const std::string& method, const std::string& url) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread_);
        seen.emplace_back(method, url);
    });
    Http::Get(Url("/hello"), {}, {});
    Http::Post(Url("/echo"), "x", "text/plain", {}, {});
    Http::PostForm(Url("/form"), {{"a", "b"}}, {}, {});
    Http::Get("ftp://example.invalid/", {}, {});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"GET", Url("/hello")},
                                                                      {"POST", Url("/echo")},
                                                                      {"POST", Url("/form")},
                                                                      {"GET", "ftp://example.invalid/"}}));
    EXPECT_TRUE(DrainUntil([this] { return requests_.load() == 3; }));
}

TEST_F(HttpTest, TotalTimeoutEndsAStalledRequest) {
    Http::SetTimeouts(10s, 300ms);
    const HttpResponse response = Fetch(Url("/slow"));
    EXPECT_FALSE(response.ok);
    EXPECT_THAT(response.error, HasSubstr("timed out"));
}

TEST_F(HttpTest, AStalledRequestDoesNotHoldUpOthers) {
    Outcome slow;
    Http::Get(Url("/slow"), {}, slow.Callback());
    ASSERT_TRUE(WaitUntilSlowEntered());

    const HttpResponse quick = Fetch(Url("/hello"));
    EXPECT_TRUE(quick.ok) << quick.error;
    EXPECT_FALSE(slow.Arrived());

    ReleaseSlow();
    ASSERT_TRUE(DrainUntil([&] { return slow.Arrived(); }));
    EXPECT_EQ(slow.response->body, "late");
}

TEST_F(HttpTest, ShutdownFailsUnfinishedRequestsAndTheNextRequestStartsAgain) {
    Outcome slow;
    Http::Get(Url("/slow"), {}, slow.Callback());
    ASSERT_TRUE(WaitUntilSlowEntered());

    Http::Shutdown();
    MainQueue::Drain();
    ASSERT_TRUE(slow.Arrived());
    EXPECT_FALSE(slow.response->ok);
    EXPECT_EQ(slow.response->error, "shut down");

    ReleaseSlow();
    const HttpResponse again = Fetch(Url("/hello"));
    EXPECT_TRUE(again.ok) << again.error;
}

TEST_F(HttpTest, LogLinesLeaveOutQueryAndCredentials) {
    const RefusingPort refusing;
    Fetch("http://user:pa55word@127.0.0.1:" + std::to_string(refusing.port()) + "/path?key=s3cret");
    const std::vector<std::string> lines = LogLines();
    ASSERT_THAT(lines, Not(IsEmpty()));
    for (const std::string& line : lines) {
        EXPECT_THAT(line, Not(HasSubstr("s3cret")));
        EXPECT_THAT(line, Not(HasSubstr("pa55word")));
    }
    EXPECT_THAT(lines, Contains(HasSubstr("/path")));
}

// Each stage leaves the transfers at another point (see the helper); the runs of a wave go at once, so
// the stop lands at many different moments of curl's work. A worker that waits for a silent server ends
// a run only at the deadline; a clean stop takes milliseconds.
TEST(HttpQuit, AHostThatNeverCallsShutdownStillExitsCleanly) {
    const std::string helper = std::string(BREVORA_BINARY_DIR) + "/tests/net_quit_without_shutdown";
    constexpr int kRunsPerStage = 50;
    constexpr int kWave = 10;
    for (const char* stage : {"submitted", "connected", "greeted", "data"}) {
        for (int started = 0; started < kRunsPerStage; started += kWave) {
            std::vector<pid_t> wave;
            for (int i = 0; i < kWave; ++i) {
                char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(stage), nullptr};
                pid_t pid = -1;
                ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ), 0) << helper;
                wave.push_back(pid);
            }
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            for (const pid_t pid : wave) {
                int status = 0;
                pid_t done = 0;
                while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(1ms);
                }
                if (done == 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    ADD_FAILURE() << stage << ": the program hung at exit with transfers in flight";
                    continue;
                }
                if (!WIFEXITED(status)) {
                    ADD_FAILURE() << stage << ": ended by signal " << WTERMSIG(status);
                    continue;
                }
                EXPECT_EQ(WEXITSTATUS(status), 0) << stage << " (3: the transfers never got that far)";
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace engine
