#pragma once
// The writable data folder, the read-only assets folder and whole-file reads and atomic writes.
// The host sets both folders at start-up (--data-dir, --assets-dir, or the assets it found); without
// that the data folder is $XDG_DATA_HOME/<name> or ~/.local/share/<name>, named by the program's
// identity, and the assets folder is empty (paths in it are relative to the working folder).
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Files {
public:
    static void SetDataFolder(std::filesystem::path folder);
    // Created on first use after it was set; a folder that cannot be made is logged once.
    static const std::filesystem::path& DataFolder();
    static void SetAssetsFolder(std::filesystem::path folder);
    static const std::filesystem::path& AssetsFolder();

    // What a read found: the bytes, no file at all, or a file that is there but cannot be read (no
    // permission, a folder in its place, a failing disk). Only the last is logged.
    struct ReadResult {
        enum class Status { Read, Missing, Unreadable };
        Status status = Status::Missing;
        std::string text;  // the bytes when Read
    };
    static ReadResult Read(const std::filesystem::path& path);
    // The whole file, or nullopt when it cannot be read (logged unless it simply does not exist).
    static std::optional<std::string> ReadText(const std::filesystem::path& path);
    // What a power cut just after WriteAtomic may leave. Either way the file is whole, old or new.
    enum class AfterPowerCut {
        KeepsNewFile,   // the folder is flushed after the rename too: for what must not go back
        OldOrNewFile,   // one flush fewer: for files rebuilt anyway, or whose older copy is as good
    };
    // Replaces the file so that readers see the old bytes or the new ones, never a mix: a temporary
    // file (path + ".tmp-" and six letters or digits) in the same folder is written, flushed to disk and
    // renamed over the target. Logs failures.
    static bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes,
                            AfterPowerCut afterPowerCut = AfterPowerCut::KeepsNewFile);
    // Removes the temporary files of WriteAtomic that a killed or crashed writer left in the folder (the
    // data folder when none is given). Nothing else is touched: only regular files named as those
    // temporaries are, and only when no living writer holds them. Returns how many were removed.
    static int RemoveStaleTemporaries(const std::filesystem::path& folder = {});
    static bool Exists(const std::filesystem::path& path);
    // True when the file is gone afterwards (also when it was never there); failures are logged.
    static bool Remove(const std::filesystem::path& path);
    // Moves a file that cannot be used out of the way instead of writing over it: to path +
    // ".damaged-<n>" with the lowest n whose names are all free, so an earlier copy is never replaced.
    // Each companion (path + suffix, such as a database's "-wal") that exists goes along to the new
    // name + the same suffix. Returns the new name, or nullopt with the reason in *error when the file
    // cannot be moved (the caller logs it, knowing what the file is for).
    static std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                          std::initializer_list<const char*> companions = {},
                                                          std::string* error = nullptr);

    // For names that come from outside (servers, level lists) before they become part of a path:
    // no empty name, no "." or "..", no leading dot, no path separators or control characters, and at
    // most 255 bytes.
    static bool IsSafeFileName(std::string_view name);
};

}  // namespace engine
