#pragma once
// Small fixtures the unit tests share: a temporary folder, an environment variable set for a scope,
// and a log capture.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log.h"

namespace engine::test_support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brevora-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullptr, unsets) an environment variable and puts the old value back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Mutes the standard-error echo and keeps the warnings and errors logged while it lives.
class LogCapture {
public:
    LogCapture() {
        Log::SetEcho(false);
        token_ = Log::Subscribe([this](const LogMessage& message) {
            if (message.level == LogLevel::Error) errors.push_back(message.text);
            if (message.level == LogLevel::Warning) warnings.push_back(message.text);
        });
    }
    ~LogCapture() { Log::Unsubscribe(token_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Clear() {
        errors.clear();
        warnings.clear();
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    int token_ = 0;
};

}  // namespace engine::test_support
