#include "platform/prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <limits>

#include "platform/files.h"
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

bool IsWriteRefusal(int resultCode) {
    const int primary = resultCode & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_PERM;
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

// Every row into values, also when a later row fails; counts the rows of unknown form.
int ReadRows(sqlite3* db, PrefMap& values, int& skipped) {
    int resultCode = SQLITE_OK;
    Statement select = Prepare(db, "SELECT key, type, ivalue, fvalue, svalue FROM prefs", resultCode);
    if (resultCode != SQLITE_OK) return resultCode;
    while ((resultCode = sqlite3_step(select.get())) == SQLITE_ROW) {
        std::optional<PrefValue> value = ReadRowValue(select.get());
        if (!value || sqlite3_column_type(select.get(), 0) == SQLITE_NULL) {
            ++skipped;
            continue;
        }
        values.insert_or_assign(ColumnString(select.get(), 0), std::move(*value));
    }
    return resultCode == SQLITE_DONE ? SQLITE_OK : resultCode;
}

// Reads the file as it stands on disk, taking no lock and making no "-shm": all a folder that takes no
// writes allows. What a "-wal" holds beyond the main file is not seen.
void ReadUnchanged(const std::filesystem::path& path, PrefMap& values) {
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0f];
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    const int resultCode =
        sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    const Connection connection(raw);
    int skipped = 0;
    if (resultCode == SQLITE_OK) ReadRows(raw, values, skipped);
}

// Equal when a write would store nothing new: the same type and, for floats, the same bits, so that a
// NaN written again counts as unchanged and what this run reads back is always what it last wrote.
bool SameValue(const PrefValue& stored, const PrefValue& value) {
    if (stored.index() != value.index()) return false;
    if (const auto* f = std::get_if<float>(&value)) return std::memcmp(f, &std::get<float>(stored), sizeof *f) == 0;
    return stored == value;
}

// Runs a statement prepared once to its end: SQLITE_OK, or the error.
int StepToEnd(sqlite3_stmt* statement) {
    int resultCode = sqlite3_step(statement);
    if (resultCode == SQLITE_DONE || resultCode == SQLITE_ROW) resultCode = SQLITE_OK;
    sqlite3_reset(statement);
    return resultCode;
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

// The statements of a commit are prepared once at open, not at every frame.
struct SqlitePrefs::Database {
    Connection connection;
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
    Statement remove;
    Statement removeAll;
};

SqlitePrefs::SqlitePrefs(std::filesystem::path path) : path_(std::move(path)) {
    const std::string name = path_.string();
    std::string reason;
    const OpenResult first = Open(reason);
    if (first == OpenResult::Opened) return;
    if (first == OpenResult::Unavailable) {
        Log::Error("Preferences: cannot open " + name + " (" + reason + "); keeping preferences in memory for this run");
        return;
    }
    const std::string problem = (first == OpenResult::Damaged ? " is damaged (" : " cannot be written (") + reason + ")";
    std::string moveError;
    const std::optional<std::filesystem::path> aside = Files::MoveAside(path_, {"-wal", "-shm", "-journal"}, &moveError);
    if (!aside) {
        // A folder that takes no writes: the file may still read as it stands, so the saved game shows.
        if (values_.empty()) ReadUnchanged(path_, values_);
        Log::Error("Preferences: " + name + problem + " and cannot be moved aside (" + moveError +
                   "); playing from memory with the " + std::to_string(values_.size()) +
                   " values read, nothing of this run is kept");
        return;
    }
    Log::Error("Preferences: " + name + problem + "; kept as " + aside->string() + ", starting a new file");
    if (Open(reason) != OpenResult::Opened) {
        Log::Error("Preferences: cannot start a new " + name + " (" + reason + "); keeping preferences in memory");
        return;
    }
    // A broken "-wal" stops even reading through the normal way; the main file may still hold everything.
    if (values_.empty() && first == OpenResult::Unwritable) ReadUnchanged(*aside, values_);
    if (values_.empty()) return;
    // Whatever could still be read goes into the new file.
    for (const auto& [key, value] : values_) pending_.insert_or_assign(key, value);
    Log::Warning("Preferences: kept " + std::to_string(values_.size()) + " values that could still be read");
    Commit();
}

SqlitePrefs::~SqlitePrefs() { Commit(); }

SqlitePrefs::OpenResult SqlitePrefs::Open(std::string& reason) {
    const std::string name = path_.string();
    sqlite3* raw = nullptr;
    int resultCode = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                             SQLITE_OPEN_NOMUTEX, nullptr);
    auto database = std::make_unique<Database>();
    database->connection.reset(raw);
    const auto fail = [&] {
        reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(resultCode);
        if (IsDamage(resultCode)) return OpenResult::Damaged;
        // A folder, a link to nowhere or a broken "-wal" in the way; nothing there to be opened at all
        // is the folder's fault, not the file's.
        if (IsWriteRefusal(resultCode) || ((resultCode & 0xff) == SQLITE_CANTOPEN && Files::Exists(path_))) {
            return OpenResult::Unwritable;
        }
        return OpenResult::Unavailable;
    };
    if (resultCode != SQLITE_OK) return fail();
    sqlite3_extended_result_codes(raw, 1);
    // Another copy of the program may hold the file for a moment; waiting beats failing the frame.
    sqlite3_busy_timeout(raw, 2000);

    // A new file holds nothing to lose yet, so its switch to WAL need not wait on the disk; the first
    // commit after it, in WAL with the setting below, makes the file and its WAL last.
    std::string pages;
    if ((resultCode = Run(raw, "PRAGMA page_count", &pages)) != SQLITE_OK) return fail();
    if (pages == "0" && (resultCode = Run(raw, "PRAGMA synchronous=OFF")) != SQLITE_OK) return fail();
    std::string journalMode;
    if ((resultCode = Run(raw, "PRAGMA journal_mode=WAL", &journalMode)) != SQLITE_OK) return fail();
    if (journalMode != "wal") Log::Warning("Preferences: " + name + " runs without WAL (" + journalMode + ")");
    // With WAL, NORMAL: a commit is in the WAL file when it returns, so a killed or crashed program loses
    // nothing committed; the WAL is synced only at checkpoints, so a power cut can lose the last frames'
    // commits but never leaves half of one, and no saving frame waits on the disk. A rollback journal
    // needs FULL for the same promise.
    const char* synchronous = journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if ((resultCode = Run(raw, synchronous)) != SQLITE_OK) return fail();
    resultCode = Run(raw,
                     "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, "
                     "ivalue INTEGER, fvalue REAL, svalue TEXT)");
    if (resultCode != SQLITE_OK) return fail();

    int skipped = 0;
    if ((resultCode = ReadRows(raw, values_, skipped)) != SQLITE_OK) return fail();
    if (skipped > 0) {
        Log::Warning("Preferences: ignored " + std::to_string(skipped) + " rows of unknown form in " + name);
    }
    // A damaged index or free page does not show in the scan but would fail a later write.
    std::string check;
    if ((resultCode = Run(raw, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail();
    if (check != "ok") {
        reason = check;
        return OpenResult::Damaged;
    }

    const std::pair<Statement*, const char*> statements[] = {
        {&database->begin, "BEGIN IMMEDIATE"},
        {&database->commit, "COMMIT"},
        {&database->rollback, "ROLLBACK"},
        {&database->remove, "DELETE FROM prefs WHERE key = ?1"},
        {&database->removeAll, "DELETE FROM prefs"},
    };
    for (const auto& [statement, sql] : statements) {
        *statement = Prepare(raw, sql, resultCode);
        if (resultCode != SQLITE_OK) return fail();
    }
    // Updating the row where it is leaves its rowid, and so the key's index entry, alone: a frame's
    // commit then touches the table's pages only. A table from elsewhere without a unique key cannot
    // take that form and is replaced row by row instead.
    database->upsert = Prepare(raw,
                               "INSERT INTO prefs (key, type, ivalue, fvalue, svalue) VALUES (?1, ?2, ?3, ?4, ?5) "
                               "ON CONFLICT (key) DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
                               "fvalue = excluded.fvalue, svalue = excluded.svalue",
                               resultCode);
    if (resultCode != SQLITE_OK) {
        database->upsert = Prepare(raw,
                                   "INSERT OR REPLACE INTO prefs (key, type, ivalue, fvalue, svalue) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                                   resultCode);
        if (resultCode != SQLITE_OK) return fail();
    }

    // A file can read well and still refuse every write: a read-only file, a header that allows reading
    // only, a shared-memory file that cannot be mapped for writing. A write that is rolled back shows it
    // now instead of at every frame's commit.
    resultCode = Run(raw, "BEGIN IMMEDIATE");
    if (resultCode == SQLITE_OK) resultCode = Run(raw, "INSERT OR REPLACE INTO prefs (key, type) VALUES ('', 0)");
    const std::string refusal = resultCode != SQLITE_OK ? sqlite3_errmsg(raw) : "";
    if (sqlite3_get_autocommit(raw) == 0) Run(raw, "ROLLBACK");
    if (IsWriteRefusal(resultCode) || (resultCode & 0xff) == SQLITE_CANTOPEN) {
        reason = refusal;
        return OpenResult::Unwritable;
    }
    if (resultCode != SQLITE_OK) {
        // Another copy of the program writing, a full disk: the file is sound and the commits retry.
        Log::Warning("Preferences: " + name + " cannot take a write just now (" + refusal + "); saving will retry");
    }
    database_ = std::move(database);
    return OpenResult::Opened;
}

void SqlitePrefs::Set(std::string_view key, PrefValue value) {
    // The game saves its whole snapshot at every change, most of it as it was: a value written
    // unchanged gives the frame nothing to commit. A key deleted this frame is not in the values, so
    // setting it again always counts.
    if (const PrefValue* stored = Find(key); stored != nullptr && SameValue(*stored, value)) return;
    const auto pending = pending_.find(key);
    if (pending != pending_.end()) {
        pending->second = value;
    } else {
        pending_.emplace(std::string(key), value);
    }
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
    int resultCode = StepToEnd(database_->begin.get());
    if (resultCode == SQLITE_OK && pendingDeleteAll_) resultCode = StepToEnd(database_->removeAll.get());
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
    if (resultCode == SQLITE_OK) resultCode = StepToEnd(database_->commit.get());
    if (resultCode != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db);
        if (sqlite3_get_autocommit(db) == 0) StepToEnd(database_->rollback.get());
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
