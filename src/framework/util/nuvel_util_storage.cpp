// NuvelUtil: the cipher, the local-storage items and their cache, and the switches.
#include <any>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/bus/facade.h"
#include "framework/util/nuvel_util.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/log.h"

#ifndef BREVORA_STORAGE_KEY
#error "BREVORA_STORAGE_KEY (the local-storage key, 32 ASCII characters) comes from the build settings"
#endif

namespace nuvel {
namespace {

// Keeps each local-storage item in its own enciphered JSON file and answers repeated reads from
// memory. A read checks the key, then asks m_Cache, then the file, and writes the default when
// there is no file. A set goes to the file first and touches the cache only once that has
// succeeded. Typed items are wrapped as {"data": value} on disk but cached bare; they share
// WriteDocument and ReadDocument with the record templates. The switches are boolean items on top
// of this, announced on the bus after a changed value is stored.
static_assert(sizeof(BREVORA_STORAGE_KEY) - 1 == 32, "BREVORA_STORAGE_KEY must be 32 ASCII characters");

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kSoundSwitch = "sound_switch";
constexpr const char* kMusicSwitch = "music_switch";
constexpr const char* kVibrationSwitch = "vibration_switch";

using Document = nlohmann::ordered_json;

// The data member of a typed item in the type the caller asked for; throws with the reason.
template <class T> T TypedValue(const Document& data) {
    if constexpr (std::is_same_v<T, bool>) {
        // The type is tested before get so that a mismatch leaves as std::invalid_argument, the
        // one exception GetTypedItem catches and turns into a StorageError.
        if (!data.is_boolean()) {
            throw std::invalid_argument("holds " + std::string(data.type_name()) + ", not a boolean");
        }
        return data.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        // Parsed non-negative numbers are unsigned while those built from an int are signed, so
        // both forms occur. Unsigned goes first because is_number_integer is true for it too:
        // 18446744073709551615 read as int64 would become -1 and pass the range test. 3000000000
        // fails against INT_MAX, and a floating value such as 5.0 is refused even though it is
        // whole.
        const bool fits = data.is_number_unsigned()  ? data.get<std::uint64_t>() <= INT_MAX
                          : data.is_number_integer() ? data.get<std::int64_t>() >= INT_MIN &&
                                                           data.get<std::int64_t>() <= INT_MAX
                                                     : false;
        // Numbers only in the message: an item of another type may hold text the log should not show.
        if (!fits) {
            throw std::invalid_argument("holds " + (data.is_number() ? data.dump() : std::string(data.type_name())) +
                                        ", not a 32-bit integer");
        }
        return static_cast<int>(data.get<std::int64_t>());
    } else if constexpr (std::is_same_v<T, double>) {
        // Integers are accepted as well, so an item stored as 5 can be read as the double 5.0; the
        // reverse read, a stored 5.0 asked for as int, throws.
        if (!data.is_number()) throw std::invalid_argument("holds " + std::string(data.type_name()) + ", not a number");
        return data.get<double>();
    } else {
        static_assert(std::is_same_v<T, std::string>);
        if (!data.is_string()) throw std::invalid_argument("holds " + std::string(data.type_name()) + ", not a text");
        return data.get<std::string>();
    }
}

// The typed items' file document, {"data": value}.
Document Wrapped(const Document& data) {
    Document wrapped = Document::object();
    wrapped["data"] = data;
    return wrapped;
}

// False for a file that is there but cannot be read, deciphered or parsed; a missing file holds nothing
// to lose.
bool HoldsReadableDocument(const engine::Files::ReadResult& file) {
    using Status = engine::Files::ReadResult::Status;
    if (file.status != Status::Read) return file.status == Status::Missing;
    try {
        // DecodeItem is used rather than ReadDocument because it does not log. Only deciphering
        // and parsing are tested: {"data": "x"} under a key used for integers counts as readable,
        // and WriteDocument replaces it without keeping a copy.
        NuvelUtil::DecodeItem(file.text);
        return true;
    } catch (const StorageError&) {
        return false;
    }
}

}  // namespace

// --- Crypto ---

const std::string& NuvelUtil::Crypto::Key() {
    // Built on the first call and then shared, so the returned reference stays valid. The
    // assertion at the top subtracts one from sizeof for the literal's closing null, which is not
    // part of the key.
    static const std::string m_Key(BREVORA_STORAGE_KEY);
    return m_Key;
}

std::string NuvelUtil::Crypto::Encrypt(std::string_view text) {
    // The cipher text is binary; Base64 makes it fit a text file. Decrypt must undo the two steps
    // in the opposite order.
    return engine::Crypto::Base64Encode(engine::Crypto::AesEncrypt(text, Key()));
}

std::string NuvelUtil::Crypto::Decrypt(std::string_view text) {
    const std::optional<std::string> cipher = engine::Crypto::Base64Decode(text);
    if (!cipher) throw StorageError("the text is not Base64");
    std::optional<std::string> plain = engine::Crypto::AesDecrypt(*cipher, Key());
    if (!plain) throw StorageError("the cipher text does not decipher");
    return std::move(*plain);
}

// --- Item files ---

void NuvelUtil::Fail(const std::string& what, const std::string& why) {
    const std::string text = what + ": " + why;
    // Logging happens here, so a caller that catches the StorageError and carries on, as
    // StoreDefault and Switch do, need not log again.
    engine::Log::Error(text);
    throw StorageError(text);
}

std::string NuvelUtil::ItemFileName(const std::string& key) {
    std::string fileName = "ls_" + key + ".json";
    // The complete name is tested, not the bare key: "sound_switch" is checked as
    // "ls_sound_switch.json".
    if (!engine::Files::IsSafeFileName(fileName)) Fail("local storage key '" + key + "'", "cannot name a file");
    return fileName;
}

void NuvelUtil::WriteDocument(const std::string& fileName, const Document& document) {
    std::string json;
    try {
        // dump throws when a string is not valid UTF-8. It runs before the path is touched, so a
        // record that cannot be written leaves the existing file as it was.
        json = document.dump();
    } catch (const nlohmann::json::exception& error) {
        Fail("writing " + fileName, std::string("the record cannot be written as JSON: ") + error.what());
    }
    const std::string text = std::string(kByteOrderMark) + Crypto::Encrypt(json);
    const std::string path = GetFilePathOfPersistentDataPath(fileName);
    // This must come before the atomic write, which would otherwise replace the damaged bytes for
    // good. A missing file passes the test, so a first write moves nothing.
    if (!HoldsReadableDocument(engine::Files::Read(path))) {
        // A file that could not be read may still hold what the player wants back: it goes aside, not under.
        std::string error;
        const std::optional<std::filesystem::path> aside = engine::Files::MoveAside(path, {}, &error);
        if (!aside) Fail("writing " + fileName, "the unreadable file there cannot be moved aside (" + error + ")");
        engine::Log::Warning("local storage: the unreadable " + fileName + " is kept as " + aside->filename().string());
    }
    if (!engine::Files::WriteAtomic(path, text)) {
        Fail("writing " + fileName, "the file could not be replaced");
    }
}

NuvelUtil::Document NuvelUtil::DecodeItem(std::string_view fileText) {
    // The mark is three bytes that are not Base64 and has to go before decoding; a text without it
    // is accepted too.
    if (fileText.starts_with(kByteOrderMark)) fileText.remove_prefix(kByteOrderMark.size());
    // With exceptions switched off, bad JSON yields a discarded value, which the next line turns
    // into the StorageError that callers expect.
    Document document = Document::parse(Crypto::Decrypt(fileText), nullptr, false);
    if (document.is_discarded()) throw StorageError("the deciphered text is not JSON");
    return document;
}

NuvelUtil::Document NuvelUtil::ReadDocument(const std::string& fileName) const {
    const std::string path = GetFilePathOfPersistentDataPath(fileName);
    const std::optional<std::string> text = engine::Files::ReadText(path);
    if (!text) Fail("reading " + fileName, "the file cannot be read");
    try {
        return DecodeItem(*text);
    } catch (const StorageError& error) {
        // Throws again under the file's name, since DecodeItem knows only the text and its reason.
        Fail("damaged file " + fileName, error.what());
    }
}

// --- Cache ---

const NuvelUtil::Document* NuvelUtil::Cached(const std::string& key) const {
    auto it = m_Cache.find(key);
    // The pointer leads into the map: adding other keys leaves it valid, but clearing the cache
    // does not, and a write to the same key changes what it shows.
    return it == m_Cache.end() ? nullptr : &it->second;
}

void NuvelUtil::Remember(const std::string& key, Document document) { m_Cache[key] = std::move(document); }

void NuvelUtil::ReplaceCached(const std::string& key, const Document& document) {
    // A key that was never read stays out of the cache: its next GetItem reads the file.
    if (auto it = m_Cache.find(key); it != m_Cache.end()) it->second = document;
}

void NuvelUtil::StoreDefault(const std::string& key, const Document& fileDocument, Document cached) {
    try {
        WriteDocument(ItemFileName(key), fileDocument);
    } catch (const StorageError&) {
        // Already logged; the default still answers this run and the next SetItem tries the file again.
    }
    // Placed after the try so that it also runs when the write failed; later reads then find the
    // default in memory and do not attempt the write again.
    Remember(key, std::move(cached));
}

// --- Typed items ---

template <class T> T NuvelUtil::GetTypedItem(const std::string& key, const T& defaultValue) {
    // Runs before the cache lookup, so an unusable key throws at once, before any default could be
    // cached under it.
    const std::string fileName = ItemFileName(key);
    if (const Document* cached = Cached(key)) {
        try {
            return TypedValue<T>(*cached);
        } catch (const std::invalid_argument& error) {
            Fail("local storage item '" + key + "'", error.what());
        }
    }
    if (!IsFileExistInPersistentDataPath(fileName)) {
        // The file gets {"data": 7} for a default of 7, while the cache gets the bare 7 that
        // TypedValue expects.
        StoreDefault(key, Wrapped(Document(defaultValue)), Document(defaultValue));
        return defaultValue;
    }
    const Document document = ReadDocument(fileName);
    if (!document.is_object()) Fail("damaged file " + fileName, "the document is not a record");
    // A record without "data" holds the type's own default, as a missing member does in any record.
    const auto member = document.find("data");
    // The fallback is the type's empty value, not the caller's default: a file holding {} read
    // with GetItem(key, 5) gives 0.
    Document data = member != document.end() ? *member : Document(LocalStorageTypeData<T>{}.data);
    T value{};
    try {
        value = TypedValue<T>(data);
    } catch (const std::invalid_argument& error) {
        Fail("local storage file " + fileName, error.what());
    }
    // Reached only after the type check has passed, so a file with the wrong type is read afresh,
    // and fails afresh, on each call.
    Remember(key, std::move(data));
    return value;
}

template <class T> void NuvelUtil::SetTypedItem(const std::string& key, const T& value) {
    const std::string fileName = ItemFileName(key);
    const Document data(value);
    WriteDocument(fileName, Wrapped(data));
    // A failed write throws before this line, so the cache keeps the value that was there before.
    ReplaceCached(key, data);
}

std::string NuvelUtil::GetItem(const std::string& key, const std::string& defaultValue) {
    return GetTypedItem<std::string>(key, defaultValue);
}
// Without this overload a string literal would pick the bool version, because a pointer converts
// to bool more readily than to std::string. Null is taken as the empty text.
std::string NuvelUtil::GetItem(const std::string& key, const char* defaultValue) {
    return GetTypedItem<std::string>(key, std::string(defaultValue ? defaultValue : ""));
}
int NuvelUtil::GetItem(const std::string& key, int defaultValue) { return GetTypedItem<int>(key, defaultValue); }
double NuvelUtil::GetItem(const std::string& key, double defaultValue) {
    return GetTypedItem<double>(key, defaultValue);
}
bool NuvelUtil::GetItem(const std::string& key, bool defaultValue) { return GetTypedItem<bool>(key, defaultValue); }

void NuvelUtil::SetItem(const std::string& key, const std::string& value) { SetTypedItem<std::string>(key, value); }
void NuvelUtil::SetItem(const std::string& key, const char* value) {
    SetTypedItem<std::string>(key, std::string(value ? value : ""));
}
void NuvelUtil::SetItem(const std::string& key, int value) { SetTypedItem<int>(key, value); }
void NuvelUtil::SetItem(const std::string& key, double value) {
    // JSON has no NaN or infinity: the file would read back as null.
    if (!std::isfinite(value)) Fail("local storage item '" + key + "'", "NaN and infinities cannot be stored");
    SetTypedItem<double>(key, value);
}
void NuvelUtil::SetItem(const std::string& key, bool value) { SetTypedItem<bool>(key, value); }

// --- Switches ---

bool NuvelUtil::Switch(const char* key) {
    try {
        return GetItem(key, true);
    } catch (const StorageError&) {
        // Logged by the read. On is the switch's default, and the damaged file stays until the player
        // sets the switch.
        return true;
    }
}

void NuvelUtil::SetSwitch(const char* key, const char* notification, bool enabled) {
    std::optional<bool> current;
    try {
        // For a switch never stored, this read also creates its file with true, so turning it on
        // for the first time ends at the comparison below without a notification.
        current = GetItem(key, true);
    } catch (const StorageError&) {
        // Damaged: the player's choice replaces the file and counts as a change.
    }
    // An empty optional equals neither true nor false, so a damaged item always goes on to be
    // rewritten and announced.
    if (current == enabled) return;
    // Stored before the notification, so a listener that asks for the switch sees the new value;
    // if storing throws, nothing is announced.
    SetItem(key, enabled);
    bus::Facade::getInstance().SendNotification(notification, std::any(enabled));
}

bool NuvelUtil::SoundEnabled() { return Switch(kSoundSwitch); }
void NuvelUtil::SetSoundEnabled(bool enabled) { SetSwitch(kSoundSwitch, MSG_SWITCH_SOUND, enabled); }
bool NuvelUtil::MusicEnabled() { return Switch(kMusicSwitch); }
void NuvelUtil::SetMusicEnabled(bool enabled) { SetSwitch(kMusicSwitch, MSG_SWITCH_MUSIC, enabled); }
bool NuvelUtil::VibrationEnabled() { return Switch(kVibrationSwitch); }
void NuvelUtil::SetVibrationEnabled(bool enabled) { SetSwitch(kVibrationSwitch, MSG_SWITCH_VIBRATION, enabled); }

bool NuvelUtil::IsVibrateEnabled() {
    try {
        // The literal true selects the bool overload and is the default written on a first read; a
        // damaged item reads as on, as in Switch.
        return GetItem(KEY_VIBRATE, true);
    } catch (const StorageError&) {
        return true;
    }
}
// Writes without comparing with the current value, and a StorageError reaches the caller.
void NuvelUtil::SetVibrateEnabled(bool enabled) { SetItem(KEY_VIBRATE, enabled); }

}  // namespace nuvel
