#pragma once
// The preference store: typed values (32-bit int, float, string) by key. A key holds one type at a
// time; setting another type replaces the value, and reading with the wrong type gives the default.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace engine {

using PrefValue = std::variant<std::int32_t, float, std::string>;

class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;

    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    // The value with its type, for tools that do not know it (scripts, the state dump).
    virtual std::optional<PrefValue> GetValue(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes the writes since the last commit durable, all of them or none.
    virtual void Commit() = 0;
};

// Lets the value maps look keys up by string_view without building a std::string per read.
struct PrefKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using PrefMap = std::unordered_map<std::string, PrefValue, PrefKeyHash, std::equal_to<>>;

// Everything in memory; the store tests and headless runs use when nothing is to be kept.
class MemoryPrefs : public PrefsBackend {
public:
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    void SetInt(std::string_view key, std::int32_t value) override { Set(key, value); }
    void SetFloat(std::string_view key, float value) override { Set(key, value); }
    void SetString(std::string_view key, std::string_view value) override { Set(key, std::string(value)); }
    bool HasKey(std::string_view key) const override;
    std::optional<PrefValue> GetValue(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Commit() override {}

protected:
    virtual void Set(std::string_view key, PrefValue value);
    const PrefValue* Find(std::string_view key) const;
    PrefMap values_;
};

// One SQLite database file in WAL mode, table prefs(key TEXT PRIMARY KEY, type INTEGER, ivalue, fvalue,
// svalue) with type 1 = int, 2 = float, 3 = string. The whole table is loaded at open and reads are
// served from memory; writes are collected and written in one transaction by Commit(), which the host
// calls at the end of every frame, on pause and on quit. Setting a key to the value (and type) it
// already holds is no write, so a frame that only repeats stored values commits nothing. Opening proves that the file takes a write (a
// write in a transaction that is rolled back), since a file can be read and still refuse every save.
// A damaged file, or one that cannot be written, is moved aside to path + ".damaged-<n>" (the lowest
// free n, with its "-wal" and "-shm") and the store starts a new file holding what could be read. When
// that is impossible too (a folder that takes no writes) the store works in memory only, with what it
// read. Each case is one log line.
class SqlitePrefs : public MemoryPrefs {
public:
    explicit SqlitePrefs(std::filesystem::path path);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Commit() override;

    // False when the store fell back to memory only.
    bool persistent() const { return database_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

private:
    struct Database;
    // Unwritable: the file opens and may read, but takes no write.
    enum class OpenResult { Opened, Damaged, Unwritable, Unavailable };

    void Set(std::string_view key, PrefValue value) override;
    // Loads what it can read into the values; on failure says why in reason and leaves no connection.
    OpenResult Open(std::string& reason);

    std::filesystem::path path_;
    std::unique_ptr<Database> database_;
    // nullopt marks a key deleted this frame.
    std::unordered_map<std::string, std::optional<PrefValue>, PrefKeyHash, std::equal_to<>> pending_;
    bool pendingDeleteAll_ = false;
    // A failing disk is reported once, not every frame, until a commit succeeds again.
    bool commitFailureReported_ = false;
};

// The store the game calls. With no backend installed it uses a MemoryPrefs.
class Prefs {
public:
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) {
        return Backend().GetInt(key, defaultValue);
    }
    static void SetInt(std::string_view key, std::int32_t value) { Backend().SetInt(key, value); }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Backend().GetFloat(key, defaultValue);
    }
    static void SetFloat(std::string_view key, float value) { Backend().SetFloat(key, value); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
        return Backend().GetString(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) { Backend().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Backend().HasKey(key); }
    static std::optional<PrefValue> GetValue(std::string_view key) { return Backend().GetValue(key); }
    static void DeleteKey(std::string_view key) { Backend().DeleteKey(key); }
    static void DeleteAll() { Backend().DeleteAll(); }
    static void Commit() { Backend().Commit(); }

    // Replaces the backend (the old one commits and closes); nullptr installs a fresh MemoryPrefs.
    // The host installs nullptr before it exits, so the last commit happens while the log still lives.
    static void Install(std::unique_ptr<PrefsBackend> backend);
    static PrefsBackend& Backend();

private:
    static inline std::unique_ptr<PrefsBackend> backend_;
};

}  // namespace engine
