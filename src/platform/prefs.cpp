#include "platform/prefs.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>

#include "platform/log.h"

namespace engine {
namespace {

enum StoredType : int { kStoredInt = 1, kStoredFloat = 2, kStoredString = 3 };

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

bool IsDamage(int resultCode) {
    const int primary = resultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Statement Prepare(sqlite3* db, const char* sql, int& resultCode) {
    sqlite3_stmt* raw = nullptr;
    resultCode = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw);
}

// Runs a statement to its end and hands back the first column of the first row, for pragmas.
int Run(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    int resultCode = SQLITE_OK;
    Statement statement = Prepare(db, sql, resultCode);
    if (resultCode != SQLITE_OK) return resultCode;
    bool first = true;
    while ((resultCode = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (first && firstValue != nullptr) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
            *firstValue = text != nullptr ? text : "";
        }
        first = false;
    }
    return resultCode == SQLITE_DONE ? SQLITE_OK : resultCode;
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// A row from the file, or nullopt when it holds something this store never writes.
std::optional<PrefValue> ReadRowValue(sqlite3_stmt* statement) {
    switch (sqlite3_column_int(statement, 1)) {
        case kStoredInt: {
            if (sqlite3_column_type(statement, 2) != SQLITE_INTEGER) return std::nullopt;
            const sqlite3_int64 value = sqlite3_column_int64(statement, 2);
            if (value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max()) {
                return std::nullopt;
            }
            return PrefValue(static_cast<std::int32_t>(value));
        }
        case kStoredFloat:
            // SQLite stores a NaN as NULL, so a float row without a value was a NaN.
            if (sqlite3_column_type(statement, 3) == SQLITE_NULL) {
                return PrefValue(std::numeric_limits<float>::quiet_NaN());
            }
            return PrefValue(static_cast<float>(sqlite3_column_double(statement, 3)));
        case kStoredString:
            if (sqlite3_column_type(statement, 4) == SQLITE_NULL) return std::nullopt;
            return PrefValue(ColumnString(statement, 4));
        default:
            return std::nullopt;
    }
}

void BindValue(sqlite3_stmt* statement, const PrefValue& value) {
    sqlite3_bind_null(statement, 3);
    sqlite3_bind_null(statement, 4);
    sqlite3_bind_null(statement, 5);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int(statement, 2, kStoredInt);
        sqlite3_bind_int(statement, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(statement, 2, kStoredFloat);
        sqlite3_bind_double(statement, 4, static_cast<double>(*f));
    } else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_int(statement, 2, kStoredString);
        sqlite3_bind_text(statement, 5, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

}  // namespace

// ---- MemoryPrefs ----

const PrefValue* MemoryPrefs::Find(std::string_view key) const {
    const auto found = values_.find(key);
    return found != values_.end() ? &found->second : nullptr;
}

std::int32_t MemoryPrefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const PrefValue* value = Find(key);
    const auto* i = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return i != nullptr ? *i : defaultValue;
}

float MemoryPrefs::GetFloat(std::string_view key, float defaultValue) const {
    const PrefValue* value = Find(key);
    const auto* f = value != nullptr ? std::get_if<float>(value) : nullptr;
    return f != nullptr ? *f : defaultValue;
}

std::string MemoryPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const PrefValue* value = Find(key);
    const auto* s = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return s != nullptr ? *s : std::string(defaultValue);
}

bool MemoryPrefs::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::optional<PrefValue> MemoryPrefs::GetValue(std::string_view key) const {
    const PrefValue* value = Find(key);
    return value != nullptr ? std::optional<PrefValue>(*value) : std::nullopt;
}

void MemoryPrefs::DeleteKey(std::string_view key) {
    const auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
}

void MemoryPrefs::DeleteAll() { values_.clear(); }

void MemoryPrefs::Set(std::string_view key, PrefValue value) {
    const auto found = values_.find(key);
    if (found != values_.end()) {
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

// ---- SqlitePrefs ----

struct SqlitePrefs::Database {
    Connection connection;
    Statement upsert;
    Statement remove;
};

SqlitePrefs::SqlitePrefs(std::filesystem::path path) : path_(std::move(path)) {
    if (Open() != OpenResult::Damaged) return;
    if (!MoveDamagedFileAside()) {
        Log::Error("Preferences: keeping preferences in memory only for this run");
        return;
    }
    if (Open() != OpenResult::Opened) {
        database_.reset();
        Log::Error("Preferences: could not start a new database; keeping preferences in memory only");
        return;
    }
    if (values_.empty()) return;
    // Whatever could still be read before the damage goes into the new file.
    for (const auto& [key, value] : values_) pending_.insert_or_assign(key, value);
    Log::Warning("Preferences: kept " + std::to_string(values_.size()) + " values that could still be read");
    Commit();
}

SqlitePrefs::~SqlitePrefs() { Commit(); }

SqlitePrefs::OpenResult SqlitePrefs::Open() {
    const std::string name = path_.string();
    sqlite3* raw = nullptr;
    int resultCode = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                             SQLITE_OPEN_NOMUTEX, nullptr);
    auto database = std::make_unique<Database>();
    database->connection.reset(raw);
    const auto damaged = [&](const std::string& reason) {
        Log::Error("Preferences: " + name + " is damaged (" + reason + "); moving it aside and starting again");
        return OpenResult::Damaged;
    };
    const auto fail = [&](const char* what) {
        const std::string reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(resultCode);
        if (IsDamage(resultCode)) return damaged(reason);
        Log::Error("Preferences: cannot " + std::string(what) + " " + name + " (" + reason +
                   "); keeping preferences in memory");
        return OpenResult::Unavailable;
    };
    if (resultCode != SQLITE_OK) return fail("open");
    sqlite3_extended_result_codes(raw, 1);
    // Another copy of the program may hold the file for a moment; waiting beats failing the frame.
    sqlite3_busy_timeout(raw, 2000);

    std::string journalMode;
    if ((resultCode = Run(raw, "PRAGMA journal_mode=WAL", &journalMode)) != SQLITE_OK) return fail("open");
    if (journalMode != "wal") Log::Warning("Preferences: " + name + " runs without WAL (" + journalMode + ")");
    // FULL makes each frame's commit survive a power cut too, not only a crash of the program;
    // commits happen only in frames that wrote something.
    if ((resultCode = Run(raw, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("open");
    resultCode = Run(raw,
                     "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                     "ivalue INTEGER, fvalue REAL, svalue TEXT)");
    if (resultCode != SQLITE_OK) return fail("create the table in");

    Statement select = Prepare(raw, "SELECT key, type, ivalue, fvalue, svalue FROM prefs", resultCode);
    if (resultCode != SQLITE_OK) return fail("read");
    int skipped = 0;
    while ((resultCode = sqlite3_step(select.get())) == SQLITE_ROW) {
        std::optional<PrefValue> value = ReadRowValue(select.get());
        if (!value || sqlite3_column_type(select.get(), 0) == SQLITE_NULL) {
            ++skipped;
            continue;
        }
        values_.insert_or_assign(ColumnString(select.get(), 0), std::move(*value));
    }
    if (resultCode != SQLITE_DONE) return fail("read");
    select.reset();
    if (skipped > 0) {
        Log::Warning("Preferences: ignored " + std::to_string(skipped) + " rows of unknown form in " + name);
    }
    // A damaged index or free page does not show in the scan but would fail a later write.
    std::string check;
    if ((resultCode = Run(raw, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail("check");
    if (check != "ok") return damaged(check);

    database->upsert = Prepare(raw,
                               "INSERT OR REPLACE INTO prefs (key, type, ivalue, fvalue, svalue) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)",
                               resultCode);
    if (resultCode != SQLITE_OK) return fail("prepare writes for");
    database->remove = Prepare(raw, "DELETE FROM prefs WHERE key = ?1", resultCode);
    if (resultCode != SQLITE_OK) return fail("prepare writes for");
    database_ = std::move(database);
    return OpenResult::Opened;
}

bool SqlitePrefs::MoveDamagedFileAside() {
    std::error_code error;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = path_;
        aside += ".damaged-" + std::to_string(n);
        if (std::filesystem::exists(aside, error)) continue;
        std::filesystem::rename(path_, aside, error);
        if (error) {
            Log::Error("Preferences: cannot move " + path_.string() + " aside: " + error.message());
            return false;
        }
        // A leftover log of the old file must not be replayed into the new one.
        std::filesystem::path wal = path_;
        wal += "-wal";
        std::filesystem::path walAside = aside;
        walAside += "-wal";
        if (std::filesystem::exists(wal, error)) std::filesystem::rename(wal, walAside, error);
        std::filesystem::path shm = path_;
        shm += "-shm";
        std::filesystem::remove(shm, error);
        Log::Info("Preferences: the damaged file is kept as " + aside.string());
        return true;
    }
    Log::Error("Preferences: too many damaged copies beside " + path_.string());
    return false;
}

void SqlitePrefs::Set(std::string_view key, PrefValue value) {
    pending_.insert_or_assign(std::string(key), value);
    MemoryPrefs::Set(key, std::move(value));
}

void SqlitePrefs::DeleteKey(std::string_view key) {
    MemoryPrefs::DeleteKey(key);
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void SqlitePrefs::DeleteAll() {
    MemoryPrefs::DeleteAll();
    pending_.clear();
    pendingDeleteAll_ = true;
}

void SqlitePrefs::Commit() {
    if (pending_.empty() && !pendingDeleteAll_) return;
    if (database_ == nullptr) {
        pending_.clear();
        pendingDeleteAll_ = false;
        return;
    }
    sqlite3* db = database_->connection.get();
    int resultCode = Run(db, "BEGIN IMMEDIATE");
    if (resultCode == SQLITE_OK && pendingDeleteAll_) resultCode = Run(db, "DELETE FROM prefs");
    for (auto it = pending_.begin(); resultCode == SQLITE_OK && it != pending_.end(); ++it) {
        sqlite3_stmt* statement = it->second ? database_->upsert.get() : database_->remove.get();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        if (it->second) BindValue(statement, *it->second);
        resultCode = sqlite3_step(statement);
        if (resultCode == SQLITE_DONE) resultCode = SQLITE_OK;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    if (resultCode == SQLITE_OK) resultCode = Run(db, "COMMIT");
    if (resultCode != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db);
        if (sqlite3_get_autocommit(db) == 0) Run(db, "ROLLBACK");
        // The writes stay pending and go with the next commit.
        if (!commitFailureReported_) {
            Log::Error("Preferences: cannot save to " + path_.string() + " (" + reason + "); will retry");
            commitFailureReported_ = true;
        }
        return;
    }
    pending_.clear();
    pendingDeleteAll_ = false;
    if (commitFailureReported_) {
        Log::Info("Preferences: saving to " + path_.string() + " works again");
        commitFailureReported_ = false;
    }
}

// ---- Prefs ----

void Prefs::Install(std::unique_ptr<PrefsBackend> backend) {
    if (backend_) backend_->Commit();
    backend_ = backend ? std::move(backend) : std::make_unique<MemoryPrefs>();
}

PrefsBackend& Prefs::Backend() {
    if (!backend_) backend_ = std::make_unique<MemoryPrefs>();
    return *backend_;
}

}  // namespace engine
