#pragma once
// Our own game services: a local profile that signs in, leaderboards and achievements kept in SQLite
// ("game_services.db" in the data folder, tables leaderboard(id, score, time) and achievement(id,
// unlocked, time), made at the first report or unlock, so a run that reports nothing writes nothing),
// and a leaderboard screen that the UI layer draws from LeaderboardScreen().
// Every reported score goes to the EventLog as {"leaderboard": id, "score": n}. Main thread only;
// callbacks run before the call returns.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct LeaderboardRow {
    int rank = 0;  // 1 for the best
    std::string player;
    std::int64_t score = 0;
    std::string time;  // local ISO time of the report
};

struct LeaderboardScreenState {
    bool visible = false;
    std::string leaderboardId;
    std::vector<LeaderboardRow> rows;
};

class GameServices {
public:
    static constexpr const char* kFileName = "game_services.db";
    // Each board keeps this many of the player's best scores, enough for any screen.
    static constexpr int kKeptScoresPerBoard = 100;
    static constexpr int kScreenRows = 10;

    // The one the game shares; its database is in the data folder.
    static GameServices& Instance();

    // An empty path means game_services.db in the data folder at the time of first use.
    explicit GameServices(std::filesystem::path databasePath = {});
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The local profile always signs in; the callback tells whether the database is kept on disk
    // (false: the session works in memory only, logged).
    void SignIn(std::function<void(bool)> done = {});
    void SignOut();
    bool IsSignedIn() const { return signedIn_; }
    // Empty while signed out.
    std::string PlayerName() const;

    // Keeps the score among the board's best; false (and nothing kept) while signed out or when the
    // board name is empty.
    void ReportScore(const std::string& leaderboardId, std::int64_t score, std::function<void(bool)> done = {});
    // 0 when the board has no score.
    std::int64_t BestScore(const std::string& leaderboardId);
    std::vector<LeaderboardRow> TopScores(const std::string& leaderboardId, int count);

    void UnlockAchievement(const std::string& achievementId, std::function<void(bool)> done = {});
    bool IsAchievementUnlocked(const std::string& achievementId);

    void ShowLeaderboard(const std::string& leaderboardId);
    void HideLeaderboard();
    const LeaderboardScreenState& LeaderboardScreen() const { return screen_; }

    // Closes the database; the next use opens it again (tests reopen to check what was kept).
    void Close();

private:
    struct Database;
    Database* Open();

    std::filesystem::path path_;
    std::unique_ptr<Database> database_;
    bool signedIn_ = false;
    LeaderboardScreenState screen_;
};

}  // namespace engine
