#include "platform/vendor/game_services.h"

#include <sqlite3.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/log.h"

namespace engine {
namespace {

constexpr const char* kPlayerName = "Player";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS leaderboard(id TEXT NOT NULL, score INTEGER NOT NULL, time TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS leaderboard_best ON leaderboard(id, score DESC);"
    "CREATE TABLE IF NOT EXISTS achievement(id TEXT PRIMARY KEY, unlocked INTEGER NOT NULL, time TEXT NOT NULL);";

// A prepared statement that finalizes itself; values only ever go in through Bind.
class Statement {
public:
    Statement(sqlite3* database, const char* sql) : database_(database) {
        if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    Statement& Bind(int index, const std::string& text) {
        if (statement_) sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        if (statement_) sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text) : std::string();
    }
    std::string Error() const { return sqlite3_errmsg(database_); }

private:
    sqlite3* database_;
    sqlite3_stmt* statement_ = nullptr;
};

enum class OpenResult { Opened, Damaged, Unavailable };

OpenResult Failure(int result) {
    return (result & 0xff) == SQLITE_NOTADB || (result & 0xff) == SQLITE_CORRUPT ? OpenResult::Damaged
                                                                                  : OpenResult::Unavailable;
}

int FirstColumn(void* into, int columns, char** values, char** /*names*/) {
    if (columns > 0 && values[0] != nullptr) *static_cast<std::string*>(into) = values[0];
    return 0;
}

// Runs SQL that takes no values. On failure the reason goes to *error and a transaction left open is
// rolled back.
int Execute(sqlite3* handle, const char* sql, std::string* error = nullptr) {
    const int result = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return result;
    if (error != nullptr) *error = sqlite3_errmsg(handle);
    if (sqlite3_get_autocommit(handle) == 0) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

// Makes a file ready for reports: WAL with synchronous=NORMAL and the tables. With WAL, NORMAL: a
// report is in the WAL file when it returns, so a killed program keeps it, and no report waits on the
// disk; a power cut can lose the last reports but never tears one. A file that cannot change its mode
// (a folder that takes no writes) goes on as it is, synced fully. A new file holds nothing to lose
// yet, so its switch to WAL need not wait on the disk; the set-up's commit after it makes the file and
// its WAL last.
int SetUp(sqlite3* handle, bool newFile, std::string& error) {
    int result = SQLITE_OK;
    if (newFile && (result = Execute(handle, "PRAGMA synchronous=OFF", &error)) != SQLITE_OK) return result;
    std::string journalMode;
    result = sqlite3_exec(handle, "PRAGMA journal_mode=WAL", FirstColumn, &journalMode, nullptr);
    if (result != SQLITE_OK && Failure(result) == OpenResult::Damaged) {
        error = sqlite3_errmsg(handle);
        return result;
    }
    const char* synchronous = journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if ((result = Execute(handle, synchronous, &error)) != SQLITE_OK) return result;
    // One transaction: a new file is set up with one commit instead of one per table.
    return Execute(handle, (std::string("BEGIN;") + kSchema + "COMMIT;").c_str(), &error);
}

// Opens the file; one with data is set up at once, an empty or new one (*ready false) only at its
// first report, so a run that reports nothing leaves nothing to flush.
OpenResult TryOpen(const std::filesystem::path& path, sqlite3** handle, bool* ready, std::string& error) {
    *handle = nullptr;
    *ready = false;
    if (sqlite3_open_v2(path.c_str(), handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = *handle ? sqlite3_errmsg(*handle) : "out of memory";
        sqlite3_close_v2(*handle);
        *handle = nullptr;
        return OpenResult::Unavailable;
    }
    sqlite3_busy_timeout(*handle, 1000);
    const auto fail = [&](int result) {
        sqlite3_close_v2(*handle);
        *handle = nullptr;
        return Failure(result);
    };
    std::string pages;
    int result = sqlite3_exec(*handle, "PRAGMA page_count", FirstColumn, &pages, nullptr);
    if (result != SQLITE_OK) {
        error = sqlite3_errmsg(*handle);
        return fail(result);
    }
    if (pages == "0") return OpenResult::Opened;
    if ((result = SetUp(*handle, false, error)) != SQLITE_OK) return fail(result);
    *ready = true;
    return OpenResult::Opened;
}

// Keeps a damaged file for whoever wants to look at it instead of writing over it.
bool MoveAside(const std::filesystem::path& path) {
    std::string error;
    const std::optional<std::filesystem::path> aside = Files::MoveAside(path, {"-journal", "-wal", "-shm"}, &error);
    if (!aside) {
        Log::Error("GameServices: " + path.string() + " is damaged and cannot be moved aside (" + error + ")");
        return false;
    }
    Log::Error("GameServices: " + path.string() + " was damaged; kept as " + aside->string() + ", starting afresh");
    return true;
}

}  // namespace

struct GameServices::Database {
    sqlite3* handle = nullptr;
    bool persistent = false;
    bool ready = false;  // the tables exist; until then every board and achievement reads as empty

    // Sets up a new file before its first write; false (logged) when it cannot be.
    bool MakeReady() {
        if (ready) return true;
        std::string error;
        if (SetUp(handle, true, error) != SQLITE_OK) {
            Log::Error("GameServices: cannot set up the database (" + error + ")");
            return false;
        }
        ready = true;
        return true;
    }

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { sqlite3_close_v2(handle); }
};

GameServices& GameServices::Instance() {
    static GameServices services;
    return services;
}

GameServices::GameServices(std::filesystem::path databasePath) : path_(std::move(databasePath)) {}

GameServices::~GameServices() = default;

GameServices::Database* GameServices::Open() {
    if (database_) return database_.get();
    const std::filesystem::path path = path_.empty() ? Files::DataFolder() / kFileName : path_;
    auto database = std::make_unique<Database>();
    std::string error;
    OpenResult result = TryOpen(path, &database->handle, &database->ready, error);
    if (result == OpenResult::Damaged && MoveAside(path))
        result = TryOpen(path, &database->handle, &database->ready, error);
    if (result == OpenResult::Opened) {
        database->persistent = true;
    } else {
        // Scores of this session still count on screen; they are just not kept.
        Log::Error("GameServices: cannot use " + path.string() + " (" + error + "); keeping scores in memory");
        if (TryOpen(":memory:", &database->handle, &database->ready, error) != OpenResult::Opened) {
            Log::Error("GameServices: no database at all (" + error + ")");
            return nullptr;
        }
    }
    database_ = std::move(database);
    return database_.get();
}

void GameServices::Close() { database_.reset(); }

void GameServices::SignIn(std::function<void(bool)> done) {
    Database* database = Open();
    signedIn_ = true;
    Log::Info(std::string("GameServices: signed in as ") + kPlayerName);
    if (done) done(database != nullptr && database->persistent);
}

void GameServices::SignOut() {
    signedIn_ = false;
    HideLeaderboard();
}

std::string GameServices::PlayerName() const { return signedIn_ ? kPlayerName : ""; }

void GameServices::ReportScore(const std::string& leaderboardId, std::int64_t score, std::function<void(bool)> done) {
    auto finish = [&](bool ok) {
        if (done) done(ok);
    };
    if (!signedIn_ || leaderboardId.empty()) {
        Log::Warning("GameServices: score for '" + leaderboardId + "' not kept (" +
                     (signedIn_ ? "no leaderboard id" : "not signed in") + ")");
        return finish(false);
    }
    Database* database = Open();
    if (database == nullptr || !database->MakeReady()) return finish(false);
    // The new score and the trim of the board go in one commit.
    std::string error;
    if (Execute(database->handle, "BEGIN IMMEDIATE", &error) != SQLITE_OK) {
        Log::Error("GameServices: cannot keep score for '" + leaderboardId + "': " + error);
        return finish(false);
    }
    {
        Statement insert(database->handle, "INSERT INTO leaderboard(id, score, time) VALUES(?1, ?2, ?3)");
        if (insert.Bind(1, leaderboardId).Bind(2, score).Bind(3, Clock::ToIso(Clock::Now())).Step() != SQLITE_DONE) {
            Log::Error("GameServices: cannot keep score for '" + leaderboardId + "': " + insert.Error());
            Execute(database->handle, "ROLLBACK");
            return finish(false);
        }
        Statement prune(database->handle,
                        "DELETE FROM leaderboard WHERE id = ?1 AND rowid NOT IN "
                        "(SELECT rowid FROM leaderboard WHERE id = ?1 ORDER BY score DESC, rowid ASC LIMIT ?2)");
        if (prune.Bind(1, leaderboardId).Bind(2, std::int64_t{kKeptScoresPerBoard}).Step() != SQLITE_DONE)
            Log::Warning("GameServices: cannot trim leaderboard '" + leaderboardId + "': " + prune.Error());
    }
    if (Execute(database->handle, "COMMIT", &error) != SQLITE_OK) {
        Log::Error("GameServices: cannot keep score for '" + leaderboardId + "': " + error);
        return finish(false);
    }
    EventLog::Push({{"leaderboard", leaderboardId}, {"score", score}});
    if (screen_.visible && screen_.leaderboardId == leaderboardId) screen_.rows = TopScores(leaderboardId, kScreenRows);
    finish(true);
}

std::int64_t GameServices::BestScore(const std::string& leaderboardId) {
    Database* database = Open();
    if (database == nullptr || !database->ready) return 0;
    Statement best(database->handle, "SELECT MAX(score) FROM leaderboard WHERE id = ?1");
    return best.Bind(1, leaderboardId).Step() == SQLITE_ROW ? best.Int(0) : 0;
}

std::vector<LeaderboardRow> GameServices::TopScores(const std::string& leaderboardId, int count) {
    std::vector<LeaderboardRow> rows;
    Database* database = Open();
    if (database == nullptr || !database->ready || count <= 0) return rows;
    Statement top(database->handle,
                  "SELECT score, time FROM leaderboard WHERE id = ?1 ORDER BY score DESC, rowid ASC LIMIT ?2");
    top.Bind(1, leaderboardId).Bind(2, std::int64_t{count});
    while (top.Step() == SQLITE_ROW)
        rows.push_back({static_cast<int>(rows.size()) + 1, kPlayerName, top.Int(0), top.Text(1)});
    return rows;
}

void GameServices::UnlockAchievement(const std::string& achievementId, std::function<void(bool)> done) {
    auto finish = [&](bool ok) {
        if (done) done(ok);
    };
    if (!signedIn_ || achievementId.empty()) {
        Log::Warning("GameServices: achievement '" + achievementId + "' not unlocked (" +
                     (signedIn_ ? "no achievement id" : "not signed in") + ")");
        return finish(false);
    }
    Database* database = Open();
    if (database == nullptr || !database->MakeReady()) return finish(false);
    // The first unlock's time is the one kept.
    Statement unlock(database->handle,
                     "INSERT INTO achievement(id, unlocked, time) VALUES(?1, 1, ?2) ON CONFLICT(id) DO UPDATE "
                     "SET unlocked = 1, time = CASE WHEN unlocked = 1 THEN time ELSE excluded.time END");
    if (unlock.Bind(1, achievementId).Bind(2, Clock::ToIso(Clock::Now())).Step() != SQLITE_DONE) {
        Log::Error("GameServices: cannot unlock '" + achievementId + "': " + unlock.Error());
        return finish(false);
    }
    Log::Info("GameServices: achievement '" + achievementId + "' unlocked");
    finish(true);
}

bool GameServices::IsAchievementUnlocked(const std::string& achievementId) {
    Database* database = Open();
    if (database == nullptr || !database->ready) return false;
    Statement query(database->handle, "SELECT unlocked FROM achievement WHERE id = ?1");
    return query.Bind(1, achievementId).Step() == SQLITE_ROW && query.Int(0) != 0;
}

void GameServices::ShowLeaderboard(const std::string& leaderboardId) {
    screen_ = {true, leaderboardId, TopScores(leaderboardId, kScreenRows)};
}

void GameServices::HideLeaderboard() { screen_ = {}; }

}  // namespace engine
