/*
 * Tests the process-wide log from two sides: subscribers and flushers inside this process, and the
 * file left by a separate program that gets killed. Subscriptions outlive a scope unless their
 * token is given back, so each test unsubscribes before the locals its callbacks capture go away.
 * The last test starts a helper, waits on a pipe for its word, kills it and reads the file.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace engine {
namespace {

using engine::test_support::TempFolder;

TEST(Log, SubscribersSeeEveryLineUntilTheyLeave) {
    Log::SetEcho(false);
    std::vector<LogMessage> seen;
    const int token = Log::Subscribe([&](const LogMessage& message) { seen.push_back(message); });
    Log::Info("one");
    Log::Error("two");
    Log::Unsubscribe(token);
    Log::Warning("three");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::Info);
    EXPECT_EQ(seen[1].text, "two");
    EXPECT_EQ(seen[1].level, LogLevel::Error);
}

TEST(Log, FlushRunsTheFlushersOfThoseStillSubscribed) {
    Log::SetEcho(false);
    int flushedA = 0;
    int flushedB = 0;
    const int a = Log::Subscribe([](const LogMessage&) {}, [&] { ++flushedA; });
    const int b = Log::Subscribe([](const LogMessage&) {}, [&] {
        ++flushedB;
        // Logs while Flush is still running, so a non-recursive lock held across the flushers
        // would deadlock here.
        Log::Info("a flusher may log");
    });
    const int plain = Log::Subscribe([](const LogMessage&) {});
    Log::Flush();
    Log::Unsubscribe(a);
    Log::Flush();
    Log::Unsubscribe(b);
    Log::Unsubscribe(plain);
    Log::Flush();
    // Three flushes: a is subscribed for the first only, b for the first two.
    EXPECT_EQ(flushedA, 1);
    EXPECT_EQ(flushedB, 2);
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The file a program keeps its log in holds every line of a finished frame when the program is killed.
TEST(OutLog, AKilledProgramKeepsTheLinesOfItsFinishedFrames) {
    TempFolder folder;
    int fds[2];
    // The spawned program inherits neither original end; the copy made on its standard output
    // loses the close-on-exec flag and stays open.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = BREVORA_BINARY_DIR "/tests/log_kill_writer";
    std::string argument = folder.path().string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read below could not see end-of-file if the program
    // died early.
    close(fds[1]);

    // Waits (at most 20 s) for the program to say its frame is over.
    std::string said;
    while (said.find('\n') == std::string::npos) {
        pollfd poll{fds[0], POLLIN, 0};
        if (::poll(&poll, 1, 20000) <= 0) break;
        char buffer[64];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    // SIGKILL cannot be caught, so no exit handler or destructor gets to write buffered lines.
    // Killing and reaping come before the asserts, which return early on failure.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(said, "ready\n");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(Lines(folder / "OutLog.txt"),
              (std::vector<std::string>{"logged before the update", "logged after the update"}));
}

}  // namespace
}  // namespace engine
