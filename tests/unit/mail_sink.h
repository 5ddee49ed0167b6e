#pragma once
// tests/fixtures/smtp_sink.py as a child process: a real mail server on loopback whose every accepted
// message lands in a temporary folder as JSON. With STARTTLS it makes a throw-away certificate there
// (CaFile()), which a client names as its certificate authority so that its certificate check stays on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace engine::test_support {

// Runs argv as a child process; its standard output comes back through outputFd when asked for.
inline pid_t Spawn(const std::vector<std::string>& arguments, int* outputFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd != nullptr) {
        if (::pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (outputFd != nullptr) {
        ::close(pipeFds[1]);
        *outputFd = pipeFds[0];
    }
    return pid;
}

// The system's Debian python has aiosmtpd; a python earlier on PATH may not.
inline std::optional<std::string> PythonWithAiosmtpd() {
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("BREVORA_PYTHON")) candidates.emplace_back(chosen);
    candidates.emplace_back("python3");
    candidates.emplace_back("/usr/bin/python3");
    for (const std::string& python : candidates) {
        const pid_t pid = Spawn({python, "-c", "import aiosmtpd"}, nullptr);
        if (pid < 0) continue;
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return python;
    }
    return std::nullopt;
}

class MailSink {
public:
    struct Options {
        bool startTls = false;       // offer STARTTLS with a throw-away certificate, and insist on it
        std::string user;            // with a password: the only login the server accepts, required
        std::string password;
    };

    MailSink() = default;
    MailSink(const MailSink&) = delete;
    MailSink& operator=(const MailSink&) = delete;
    ~MailSink() { Stop(); }

    // Ends the server and removes its folder; the destructor does the same. For a process that ends
    // without destructors, whose server would otherwise outlive it.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (outputFd_ >= 0) ::close(outputFd_);
        outputFd_ = -1;
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }

    // Empty on success, otherwise what went wrong.
    std::string Start() { return Start(Options{}); }
    std::string Start(const Options& options) {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        const std::optional<std::string> python = PythonWithAiosmtpd();
        if (!python) {
            return "no python3 can import aiosmtpd; scripts/install-deps installs python3-aiosmtpd "
                   "(or point BREVORA_PYTHON at a python that has it)";
        }
        std::string pattern = (fs::temp_directory_path() / "brevora-smtp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return "mkdtemp failed";
        folder_ = pattern;
        const std::string script = std::string(BREVORA_SOURCE_DIR) + "/tests/fixtures/smtp_sink.py";
        std::vector<std::string> arguments = {*python, script, folder_.string()};
        if (options.startTls) arguments.emplace_back("--starttls");
        if (!options.user.empty()) {
            arguments.insert(arguments.end(), {"--login", options.user, options.password});
        }
        pid_ = Spawn(arguments, &outputFd_);
        if (pid_ < 0) return "could not start " + script;
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "the mail sink did not report its port";
            pollfd ready{outputFd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[64];
            const ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
            if (got <= 0) return "the mail sink exited before it listened";
            line.append(buffer, static_cast<std::size_t>(got));
        }
        port_ = std::atoi(line.c_str());
        return port_ > 0 ? "" : "the mail sink printed no port: " + line;
    }

    int port() const { return port_; }
    // The throw-away certificate of a STARTTLS sink (test use only), to trust as a certificate authority.
    std::string CaFile() const { return (folder_ / "cert.pem").string(); }

    std::vector<nlohmann::json> Messages() const {
        namespace fs = std::filesystem;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            if (entry.path().extension() == ".json" && entry.path().stem() != "logins") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return std::atoi(a.stem().c_str()) < std::atoi(b.stem().c_str());
        });
        std::vector<nlohmann::json> messages;
        for (const fs::path& file : files) messages.push_back(nlohmann::json::parse(std::ifstream(file)));
        return messages;
    }

    // Every login attempt: {"user", "accepted"}.
    nlohmann::json Logins() const {
        std::ifstream file(folder_ / "logins.json");
        return file ? nlohmann::json::parse(file) : nlohmann::json::array();
    }

private:
    pid_t pid_ = -1;
    int outputFd_ = -1;
    int port_ = 0;
    std::filesystem::path folder_;
};

}  // namespace engine::test_support
