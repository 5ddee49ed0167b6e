// The board controller's start-up and quit as a player meets them: the game opens on the start screen
// under a loading cover that goes after the first frame, the challenge button shows locked until the
// challenges unlock, and every start and quit leaves its keys and analytics records. Runs of the program
// follow one another on one data folder with the SQLite store, each ended by a real quit.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "stored_runs.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Prefs;
using Json = nlohmann::ordered_json;

constexpr const char* kNewGame = "Canvas/StartPanel/StartButtons/NewGame";
constexpr const char* kChallengeButton = "Canvas/StartPanel/ChallengeButton";

// Names parameterised cases after their case.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// An analytics event as the attribution service received it.
struct Record {
    std::string name;
    Json params;
};

// Runs of the program on one data folder, each started fresh and ended by a quit.
class Runs : public StoredRuns {
protected:
    // Starts the program; the scene is loaded and woken, no frame has run yet.
    void Launch() {
        Quit();
        ASSERT_NO_FATAL_FAILURE(StoredRuns::Launch(++seed_));
        records_.clear();
    }
    // Starts the program and lets the start-up play out.
    void Start() {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(runner_->Settle());
    }
    // The quit event and the store's last commit; the run's records are kept for records().
    void Quit() {
        if (!session_) return;
        session_->Quit();
        Dump();
        Kill();
    }

    Json Dump() {
        Json dump = session_->Dump();
        for (const auto& event : dump["events"])
            if (event.contains("analytics")) records_.push_back({event["analytics"].get<std::string>(), event["params"]});
        return dump;
    }
    // The analytics records of the last run so far, named name, with the given parameter key.
    std::vector<std::string> Values(const std::string& name, const std::string& key = "value") {
        std::vector<std::string> values;
        for (const Record& record : records_)
            if (record.name == name && record.params.contains(key)) values.push_back(record.params[key].get<std::string>());
        return values;
    }
    std::vector<std::string> NamesWithValue() {
        std::vector<std::string> names;
        for (const Record& record : records_)
            if (record.params.contains("value")) names.push_back(record.name);
        return names;
    }
    // The log lines an action writes.
    std::vector<std::string> LogLinesOf(const std::function<void()>& action) {
        std::vector<std::string> lines;
        const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) { lines.push_back(m.text); });
        action();
        engine::Log::Unsubscribe(token);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    Builder& builder() { return *Builder::Instance; }
    GameObject* Find(const std::string& path) { return session_->world().Find(path); }
    // The day's gift, collected as a player does when the day's first start opened it.
    std::string GiftCollectLines() {
        const Json panels = Dump()["panels"];
        if (std::find(panels.begin(), panels.end(), "getitemsBG") == panels.end()) return "";
        return "click Canvas/GetItems/getitemsBG/Collect\nsettle";
    }
    void RunFrame() { host_->RunFrame(); }

private:
    std::uint32_t seed_ = 0;
    std::vector<Record> records_;
};

// ---- the first frame ---------------------------------------------------------------------------------

TEST_F(Runs, AStartPastTheTutorialShowsTheStartScreenOnceTheLoadingCoverHasGoneAfterTheFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(builder().startLoading, nullptr);
    EXPECT_TRUE(builder().startLoading->activeInHierarchy()) << "the cover is up before the first frame";

    RunFrame();
    EXPECT_FALSE(builder().startLoading->activeInHierarchy()) << "and gone at the end of the first frame";
    const Json dump = Dump();
    EXPECT_EQ(dump["screen"], "start");
    EXPECT_EQ(dump["mode"], "Start");
    ASSERT_EQ(builder().modetotal.size(), 3u);
    EXPECT_TRUE(builder().modetotal[0]->activeSelf());
    EXPECT_FALSE(builder().modetotal[1]->activeSelf());
    EXPECT_FALSE(builder().modetotal[2]->activeSelf());
    EXPECT_FALSE(builder().box->transform().parent()->gameObject().activeSelf()) << "the hold box is put away";
    for (const auto& slot : dump["tray"]) EXPECT_TRUE(slot.is_null()) << "nothing dealt until a game is chosen";
    EXPECT_FALSE(dump["tutorial"]["skip"].get<bool>());

    // Its new-game button opens the first game (after the day's gift, which a first start of the day opens).
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    ASSERT_NO_FATAL_FAILURE(Run(GiftCollectLines()));
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kNewGame + "\nsettle"));
    const Json game = Dump();
    EXPECT_EQ(game["screen"], "game");
    EXPECT_EQ(game["mode"], "Normal");
    EXPECT_EQ(game["tray"].size(), 3u);
    EXPECT_TRUE(builder().box->transform().parent()->gameObject().activeSelf());
}

class FreshRuns : public Runs {
protected:
    bool FreshInstall() const override { return true; }
};

TEST_F(FreshRuns, AFreshInstallSkipsTheStartScreenAndOpensTheTutorialsFirstStepWithItsSkipButton) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    RunFrame();
    EXPECT_FALSE(builder().startLoading->activeInHierarchy());
    Json dump = Dump();
    EXPECT_EQ(dump["screen"], "game") << "no start screen";
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_TRUE(dump["tutorial"]["skip"].get<bool>());
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    dump = Dump();
    EXPECT_EQ(dump["tutorial"]["guidance"], 0);
    EXPECT_EQ(dump["tray"][1]["template"], 14);
    EXPECT_EQ(dump["coin"], 0) << "a first start begins without coins";
}

TEST_F(Runs, AnUnfinishedTutorialSkipsTheStartScreenAndOpensTheGame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Dump()["screen"], "start");
    Prefs::SetInt("Guidance", 1);
    Quit();

    ASSERT_NO_FATAL_FAILURE(Start());
    const Json dump = Dump();
    EXPECT_EQ(dump["screen"], "game");
    EXPECT_EQ(dump["mode"], "Normal");
    EXPECT_FALSE(builder().startLoading->activeInHierarchy());
}

// ---- starts and quits over runs on one data folder ---------------------------------------------------

TEST_F(Runs, StartsAndQuitsLeaveTheirKeysAndRecordsOncePerRun) {
    struct RunCase {
        int run;
        double minutes;           // how long the run plays, in game minutes
        const char* exitTiming;   // where the player is when the run quits ("5": at the start screen)
        int coinAtStart;
        bool twiceLogin;          // the second start is recorded
        const char* playTime;     // the first, second or third quit's record, or none
        const char* gameMinute;   // the run's whole minutes
        const char* totalMinute;  // the whole minutes of every run so far
        std::vector<std::string> firstExit;  // the first quit's stage
        std::vector<std::string> threeExit;  // the stages of the first three quits, after the third
    };
    const std::vector<RunCase> runs = {
        {1, 0.5, "5", 0, false, "FirstGameTime", "0", "0", {"_5"}, {}},
        {2, 1.05, "3", 7, true, "SecondGameTime", "1", "1", {}, {}},
        {3, 2.2, "4", 7, false, "ThirdGameTime", "2", "3", {}, {"_5 3 4"}},
        {4, 1.5, "2", 7, false, nullptr, "1", "4", {}, {}},
        {5, 0, "5", 7, false, nullptr, "0", "4", {}, {}},
    };
    for (const RunCase& c : runs) {
        SCOPED_TRACE("run " + std::to_string(c.run));
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(Prefs::GetInt("LoginPlayer"), c.run);
        EXPECT_EQ(Prefs::GetString("FirstExitTiming"), "5") << "every start is at stage 5";
        EXPECT_EQ(Dump()["coin"], c.coinAtStart) << "the first start zeroes the coins, later ones keep them";
        // The board's record, once. (The attribution plug-in's own launch event of that name is counted by
        // its runs of the whole program; the service layer lives as long as the process.)
        EXPECT_EQ(Values("TwiceLoginPlayer"), c.twiceLogin ? std::vector<std::string>{"_"} : std::vector<std::string>{});
        Prefs::SetInt("Coin", 7);
        ASSERT_NO_FATAL_FAILURE(Run("wait " + std::to_string(c.minutes * 60)));
        Prefs::SetString("FirstExitTiming", c.exitTiming);
        Quit();

        const std::vector<std::string> noValue;
        EXPECT_EQ(Values("FirstGameTime"), c.playTime && std::string(c.playTime) == "FirstGameTime"
                                               ? std::vector<std::string>{std::string("_") + c.gameMinute}
                                               : noValue);
        EXPECT_EQ(Values("SecondGameTime"), c.playTime && std::string(c.playTime) == "SecondGameTime"
                                                ? std::vector<std::string>{std::string("_") + c.gameMinute}
                                                : noValue);
        EXPECT_EQ(Values("ThirdGameTime"), c.playTime && std::string(c.playTime) == "ThirdGameTime"
                                               ? std::vector<std::string>{std::string("_") + c.gameMinute}
                                               : noValue);
        EXPECT_EQ(Values("GameTimeNum"), std::vector<std::string>{std::string("_") + c.totalMinute});
        EXPECT_EQ(Values("FirstExitTiming"), c.firstExit);
        EXPECT_EQ(Values("ThreeExitTiming"), c.threeExit);
        // The board's records of a quit come in the order of their steps.
        std::vector<std::string> quitOrder;
        // The first run's play-time milestones (Enter30sPlayer ...) come while it is played, not at its quit.
        const auto milestone = [](const std::string& name) {
            return name.rfind("Enter", 0) == 0 && name.size() > 7 && name.compare(name.size() - 7, 7, "sPlayer") == 0;
        };
        for (const std::string& name : NamesWithValue())
            if (name != "TwiceLoginPlayer" && !milestone(name)) quitOrder.push_back(name);
        std::vector<std::string> expected;
        if (!c.firstExit.empty()) expected.push_back("FirstExitTiming");
        if (!c.threeExit.empty()) expected.push_back("ThreeExitTiming");
        if (c.playTime) expected.push_back(c.playTime);
        expected.push_back("GameTimeNum");
        EXPECT_EQ(quitOrder, expected);
    }
}

TEST_F(Runs, TheQuitStatisticsKeepTheirKeys) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Run("wait 130"));
    Prefs::SetString("FirstExitTiming", "3");
    Quit();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Prefs::GetInt("IsFirstExitTiming"), 1);
    EXPECT_EQ(Prefs::GetInt("ThreeExitTimingIndex"), 1);
    EXPECT_EQ(Prefs::GetString("ThreeExitTiming0"), "3");
    EXPECT_EQ(Prefs::GetInt("GameMinute"), 2);
    EXPECT_EQ(Prefs::GetInt("GameTime"), 1);
    EXPECT_EQ(Prefs::GetInt("GameTotalMinute"), 2);

    // Only the quits count the stages; a count the store cannot have made starts again from 0.
    Prefs::SetInt("ThreeExitTimingIndex", -4);
    Prefs::SetString("FirstExitTiming", "2");
    std::vector<std::string> lines = LogLinesOf([&] { Quit(); });
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("\"ThreeExitTimingIndex\" -4 is negative") != std::string::npos;
    }));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Prefs::GetInt("ThreeExitTimingIndex"), 1);
    EXPECT_EQ(Prefs::GetString("ThreeExitTiming0"), "2");
    EXPECT_EQ(Prefs::GetInt("GameTime"), 2);
    EXPECT_EQ(Prefs::GetInt("GameTotalMinute"), 2);
}

// ---- the challenge button ----------------------------------------------------------------------------

struct ChallengeCase {
    const char* name;
    int unlock;
    int score;
};

void PrintTo(const ChallengeCase& c, std::ostream* os) { *os << c.name; }

class ChallengeButton : public Runs, public ::testing::WithParamInterface<ChallengeCase> {};

TEST_P(ChallengeButton, ShowsItsFaceByTheUnlockAndTheScoreTowardsUnlocking) {
    const ChallengeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(builder().unlockScore, nullptr);
    EXPECT_EQ(builder().unlockScore->text, "0/1000") << "a first start";
    Prefs::SetInt("UnLock", c.unlock);
    Prefs::SetInt("Score", c.score);
    Quit();

    ASSERT_NO_FATAL_FAILURE(Start());
    const bool locked = c.unlock == 0;
    GameObject* button = Find(kChallengeButton);
    ASSERT_EQ(button, builder().challengebtn);
    auto* image = button->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    if (locked) {
        EXPECT_EQ(image->color, engine::Color::white());
    }
    EXPECT_EQ(image->raycastTarget, !locked) << "a locked button takes no touches";
    EXPECT_EQ(button->transform().GetChild(0)->gameObject().activeSelf(), !locked);
    ASSERT_NE(builder().startchallengebtn, nullptr);
    ASSERT_NE(builder().startchallengebtnUnlock, nullptr);
    EXPECT_EQ(builder().startchallengebtn->activeInHierarchy(), !locked);
    EXPECT_EQ(builder().startchallengebtnUnlock->activeInHierarchy(), locked);
    EXPECT_EQ(builder().unlockScore->text, std::to_string(c.score) + "/1000");

    // A finger on the button: only an unlocked one opens the challenge page, over the start screen.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kChallengeButton + "\nsettle"));
    const auto panels = Dump()["panels"];
    EXPECT_EQ(std::find(panels.begin(), panels.end(), "puzzlechallenge") != panels.end(), !locked);
    EXPECT_EQ(Dump()["screen"], "start");
}

INSTANTIATE_TEST_SUITE_P(Unlock, ChallengeButton,
                         ::testing::Values(ChallengeCase{"Locked", 0, 640}, ChallengeCase{"Unlocked", 1, 1200},
                                           ChallengeCase{"LockedAtZero", 0, 0}),
                         CaseName());

}  // namespace
}  // namespace brevora::scenario
