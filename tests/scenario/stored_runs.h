#pragma once
// Runs of the real program, headless, one after another on one data folder with the SQLite store: a
// run starts from what the earlier ones left, and ends by a quit (its quit event and the store's last
// commit) or by a kill (only what its frames committed is kept).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/prefs.h"
#include "scenario_world.h"

namespace brevora::scenario {

class StoredRuns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "brevora-runs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir_ = pattern;
    }
    void TearDown() override {
        Quit();
        engine::Prefs::Install(nullptr);
        std::error_code error;
        std::filesystem::remove_all(dataDir_, error);
    }

    // A test of the first start itself starts from an empty store; every other one from a player who
    // is past the tutorial (written at the first launch only: later runs find what the earlier stored).
    virtual bool FreshInstall() const { return false; }

    // Starts a run (after quitting one that runs): the scene is loaded and woken, no frame has run.
    void Launch(std::uint32_t seed, bool network = false) {
        Quit();
        SessionOptions options;
        if (!launched_ && !FreshInstall()) options.intPrefs = PastTutorial();
        launched_ = true;
        options.dataDir = dataDir_.string();
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.seed = seed;
        options.date = "2025-03-09T10:00:00";
        options.network = network;
        session_ = std::make_unique<Session>(options);
        ASSERT_TRUE(session_->Start());
        host_ = std::make_unique<TestHost>(*session_);
        runner_ = std::make_unique<ScriptRunner>(*host_, out_);
    }
    // The run's quit event and the store's last commit, then its objects are gone.
    void Quit() {
        if (!session_) return;
        session_->Quit();
        Kill();
    }
    // Gone without its quit.
    void Kill() {
        runner_.reset();
        host_.reset();
        session_.reset();
    }
    // Runs script lines through the host, as the headless program does.
    void Run(const std::string& text) {
        std::vector<ScriptError> errors;
        const auto commands = ParseScript(text, errors);
        ASSERT_TRUE(errors.empty()) << errors.front().message;
        ScriptError error;
        ASSERT_TRUE(runner_->Run(commands, error)) << error.message;
    }

    std::unique_ptr<Session> session_;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<ScriptRunner> runner_;

private:
    std::filesystem::path dataDir_;
    std::ostringstream out_;
    bool launched_ = false;
};

}  // namespace brevora::scenario
