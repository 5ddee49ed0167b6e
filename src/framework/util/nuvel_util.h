#pragma once
// The framework's utility singleton, mediator "NuvelUtil":
// - local storage: one enciphered file "ls_<key>.json" per key in the data folder, with a process-wide
//   cache; typed items (string, int, double, bool) are stored as {"data": value}, records as themselves;
// - JSON reads from the assets folder's "config" subfolder (with a per-key cache, GetConfig) and
//   enciphered JSON records written to and read from the data folder;
// - the player's sound, music and vibration switches, announced on the bus when they change;
// - network reachability, a folder description, native pop-ups drawn by the game's own UI, haptics.
//
// Item file format: UTF-8 byte-order mark, then the Base64 text (standard alphabet, "=" padding, no line
// breaks) of AES-256-ECB with PKCS#7 of the compact JSON document. Files are replaced atomically.
//
// Local storage throws StorageError when an item file is damaged (not Base64, does not decipher, not
// JSON, or not of the asked type), when a key cannot name a file, and when a write fails. A damaged
// item is logged, not cached and its file is left as it is. Main thread only.
#include <any>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/scene/singleton.h"
#include "framework/util/json_record.h"
#include "framework/util/native_types.h"
#include "platform/log.h"

namespace nuvel {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The wrapper the typed items are stored in.
template <class T> struct LocalStorageTypeData {
    T data{};
};

// Records for GetItem<T> / SetItem<T>: anything with a JSON mapping that is not a single typed value.
template <class T>
concept StorageRecord = !std::is_arithmetic_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
                        (std::is_constructible_v<nlohmann::ordered_json, const T&> ||
                         std::is_constructible_v<nlohmann::json, const T&>);

class NuvelUtil : public Singleton<NuvelUtil>, public INativePopups, public INativeUrl, public IVibrate {
    friend class Singleton<NuvelUtil>;

public:
    static constexpr const char* MSG_SWITCH_SOUND = "MSG_SWITCH_SOUND";
    static constexpr const char* MSG_SWITCH_MUSIC = "MSG_SWITCH_MUSIC";
    static constexpr const char* MSG_SWITCH_VIBRATION = "MSG_SWITCH_VIBRATION";
    static constexpr const char* KEY_VIBRATE = "_vibrate_";

    // The cipher of the item files. The key text is the build setting BREVORA_STORAGE_KEY (32 ASCII
    // characters); its bytes are the key.
    class Crypto {
    public:
        // UTF-8 bytes, AES-256-ECB with PKCS#7, Base64.
        static std::string Encrypt(std::string_view text);
        // The reverse; throws StorageError when the text is not Base64 or does not decipher.
        static std::string Decrypt(std::string_view text);
        // m_Key: the 32 key bytes.
        static const std::string& Key();
    };

    // An item file's text (byte-order mark, Base64, cipher text, JSON) as its document; throws
    // StorageError with the reason when it is damaged. No file, cache or log is touched.
    static nlohmann::ordered_json DecodeItem(std::string_view fileText);

    std::string SingletonName() const override { return "NuvelUtil"; }
    void OnSingletonInit() override {}

    // --- Local storage ---
    std::string GetItem(const std::string& key, const std::string& defaultValue);
    std::string GetItem(const std::string& key, const char* defaultValue);
    int GetItem(const std::string& key, int defaultValue);
    double GetItem(const std::string& key, double defaultValue);
    bool GetItem(const std::string& key, bool defaultValue);
    void SetItem(const std::string& key, const std::string& value);
    void SetItem(const std::string& key, const char* value);
    void SetItem(const std::string& key, int value);
    // Throws StorageError for NaN and infinities, which JSON cannot hold.
    void SetItem(const std::string& key, double value);
    void SetItem(const std::string& key, bool value);

    // Records. The cache keeps the record's JSON, so a later GetItem returns a fresh copy: changes to a
    // returned record reach the cache and the file through SetItem only.
    template <StorageRecord T> T GetItem(const std::string& key, T defaultValue);
    template <StorageRecord T> void SetItem(const std::string& key, const T& value);

    // --- Files ---
    // The assets folder's "config" subfolder (read only) and the data folder (writable).
    std::string streamingAssetsPath() const;
    std::string persistentDataPath() const;
    std::string GetFilePathOfStreamingAssetsPath(const std::string& filePath) const;
    std::string GetFilePathOfPersistentDataPath(const std::string& filePath) const;

    // The asset file's text; the empty text (and the log line "error : " + location) when it cannot be read.
    std::string ReadStreamingAssetText(const std::string& filePath) const;
    // The asset file parsed as plain JSON; nothing (logged) when it cannot be read or parsed.
    template <class T> std::optional<T> ReadFromStreamAssets(const std::string& jsonFilePath) const;
    // The parsed asset file, read at most once per key for the life of the process. A file that cannot
    // be read or parsed leaves a default record under the key (the failure is logged once).
    template <class T> T& GetConfig(const std::string& path, const std::string& key);

    // Writes data as an enciphered JSON file (the item format) into the data folder, replacing the whole
    // file atomically; throws StorageError when it cannot.
    template <class T> void WriteToPersistentData(const std::string& jsonFilePath, const T& data);
    // Reads such a file back; throws StorageError when it is missing or damaged.
    template <class T> T ReadFromPersistentData(const std::string& jsonFilePath) const;
    bool IsFileExistInPersistentDataPath(const std::string& filePath) const;
    // Deletes a file of the data folder; a missing one is only logged. The item cache is not touched.
    void RemoveFile(const std::string& jsonFilePath);
    // One line naming the assets' config folder, the data folder and the assets folder.
    std::string GetPathsInfo() const;

    // --- Switches (local storage, default true) ---
    // A damaged switch item reads as on (logged; the file stays for inspection); setting it rewrites it.
    bool SoundEnabled();
    void SetSoundEnabled(bool enabled);
    bool MusicEnabled();
    void SetMusicEnabled(bool enabled);
    bool VibrationEnabled();
    void SetVibrationEnabled(bool enabled);
    // The separate "_vibrate_" item; no notification.
    bool IsVibrateEnabled() override;
    void SetVibrateEnabled(bool enabled) override;

    // True when the device reports the network reachable.
    bool IsNetworkReachability() const;

    // --- Native pop-ups (drawn from the templates "Prefabs/Popups/Popups*View") ---
    void ShowMessage(const std::string& title, const std::string& message, const std::string& ok = "OK",
                     NativeAnswer callback = {}) override;
    void ShowDialog(const std::string& title, const std::string& message, const std::string& yes = "Yes",
                    const std::string& no = "No", NativeAnswer callback = {}) override;
    void ShowRateUs(const std::string& title, const std::string& message, const std::string& rate,
                    const std::string& remind, const std::string& declined, NativeAnswer callback = {}) override;

    // --- Haptics and addresses ---
    // Forwarded to the device's vibrator; the switches are the callers' business.
    void Vibrate(long milliseconds);
    // Alternating off/on durations in milliseconds; repeat is the index to loop from, -1 for none.
    void Vibrate(const std::vector<long>& pattern, int repeat);
    void CancelVibrate();
    // Not available on this platform: nothing happens.
    void Vibrate(VibrateType type) override;
    void TapEngineNotification(TapEngineNotificationType type);
    void TapEngineSelection();
    void TapEngineImpact(TapEngineImpactType type);
    bool IsSupportTapEngine() const { return false; }
    // The store address is opened by the screen controller through the device layer, not here.
    void OpenURL(const std::string& url) override;

    // For tests only, which share one process: forgets the item cache and the configuration cache.
    void ClearCachesForTests();

private:
    NuvelUtil() = default;

    using Document = nlohmann::ordered_json;

    template <class T> static Document ToDocument(const T& value);
    template <class T> static T FromDocument(const Document& document);

    // Logs "<what>: <why>" and throws StorageError with the same text.
    [[noreturn]] static void Fail(const std::string& what, const std::string& why);
    // "ls_" + key + ".json"; throws StorageError when the key cannot be part of a file name.
    static std::string ItemFileName(const std::string& key);
    // Compact JSON, enciphered, with the byte-order mark; throws StorageError.
    void WriteDocument(const std::string& fileName, const Document& document);
    // Reads, deciphers and parses; throws StorageError (the file is never changed).
    Document ReadDocument(const std::string& fileName) const;

    // The cached JSON of an item, or null.
    const Document* Cached(const std::string& key) const;
    // Stores the default as the item's file (a failed write is logged; the default is still used) and
    // caches it.
    void StoreDefault(const std::string& key, const Document& fileDocument, Document cached);
    void Remember(const std::string& key, Document document);
    void ReplaceCached(const std::string& key, const Document& document);

    // The typed forms: the data member's JSON for key, read through the cache or the file.
    template <class T> T GetTypedItem(const std::string& key, const T& defaultValue);
    template <class T> void SetTypedItem(const std::string& key, const T& value);

    bool Switch(const char* key);
    void SetSwitch(const char* key, const char* notification, bool enabled);

    // m_Cache: local-storage key -> the item's JSON (the data member for typed items).
    std::map<std::string, Document> m_Cache;
    // m_ConfigDataDictionary: configuration key -> parsed record (std::any holding the T of GetConfig).
    std::map<std::string, std::any> m_ConfigDataDictionary;
};

// --- Templates ---

template <class T> NuvelUtil::Document NuvelUtil::ToDocument(const T& value) {
    if constexpr (std::is_constructible_v<Document, const T&>) {
        return Document(value);
    } else {
        // A record mapped for nlohmann::json only: its members come out in name order.
        return Document::parse(nlohmann::json(value).dump());
    }
}

template <class T> T NuvelUtil::FromDocument(const Document& document) {
    if constexpr (requires { document.template get<T>(); }) {
        return document.template get<T>();
    } else {
        return nlohmann::json::parse(document.dump()).template get<T>();
    }
}

template <StorageRecord T> T NuvelUtil::GetItem(const std::string& key, T defaultValue) {
    const std::string fileName = ItemFileName(key);
    if (const Document* cached = Cached(key)) {
        try {
            return FromDocument<T>(*cached);
        } catch (const nlohmann::json::exception& error) {
            Fail("local storage item '" + key + "'", std::string("does not hold the asked record: ") + error.what());
        }
    }
    if (!IsFileExistInPersistentDataPath(fileName)) {
        const Document document = ToDocument(defaultValue);
        StoreDefault(key, document, document);
        return defaultValue;
    }
    Document document = ReadDocument(fileName);
    T value{};
    try {
        value = FromDocument<T>(document);
    } catch (const nlohmann::json::exception& error) {
        Fail("local storage file " + fileName, std::string("does not hold the asked record: ") + error.what());
    }
    Remember(key, std::move(document));
    return value;
}

template <StorageRecord T> void NuvelUtil::SetItem(const std::string& key, const T& value) {
    const std::string fileName = ItemFileName(key);
    const Document document = ToDocument(value);
    WriteDocument(fileName, document);
    ReplaceCached(key, document);
}

template <class T> std::optional<T> NuvelUtil::ReadFromStreamAssets(const std::string& jsonFilePath) const {
    const std::string text = ReadStreamingAssetText(jsonFilePath);
    if (text.empty()) return std::nullopt;
    const Document document = Document::parse(text, nullptr, false);
    if (document.is_discarded()) {
        engine::Log::Error("asset " + jsonFilePath + " is not JSON");
        return std::nullopt;
    }
    try {
        return FromDocument<T>(document);
    } catch (const nlohmann::json::exception& error) {
        engine::Log::Error("asset " + jsonFilePath + " does not fit its record: " + error.what());
        return std::nullopt;
    }
}

template <class T> T& NuvelUtil::GetConfig(const std::string& path, const std::string& key) {
    auto it = m_ConfigDataDictionary.find(key);
    if (it == m_ConfigDataDictionary.end()) {
        std::optional<T> record = ReadFromStreamAssets<T>(path);
        it = m_ConfigDataDictionary.emplace(key, std::any(record ? std::move(*record) : T{})).first;
    }
    T* record = std::any_cast<T>(&it->second);
    if (!record) throw std::logic_error("configuration '" + key + "' was read as another record type");
    return *record;
}

template <class T> void NuvelUtil::WriteToPersistentData(const std::string& jsonFilePath, const T& data) {
    WriteDocument(jsonFilePath, ToDocument(data));
}

template <class T> T NuvelUtil::ReadFromPersistentData(const std::string& jsonFilePath) const {
    const Document document = ReadDocument(jsonFilePath);
    try {
        return FromDocument<T>(document);
    } catch (const nlohmann::json::exception& error) {
        Fail("file " + jsonFilePath, std::string("does not hold the asked record: ") + error.what());
    }
}

}  // namespace nuvel
