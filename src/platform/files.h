#pragma once
// The writable data folder, the read-only assets folder and whole-file reads and atomic writes.
// The host sets both folders at start-up (--data-dir, --assets-dir); without that the data folder is
// $XDG_DATA_HOME/brevora or ~/.local/share/brevora, and the assets folder the one beside the program.
#include <filesystem>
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

    // The whole file, or nullopt when it cannot be read (logged unless it simply does not exist).
    static std::optional<std::string> ReadText(const std::filesystem::path& path);
    // Replaces the file so that readers see the old bytes or the new ones, never a mix: a temporary
    // file in the same folder is written, flushed to disk and renamed over the target. Logs failures.
    static bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes);
    static bool Exists(const std::filesystem::path& path);
    // True when the file is gone afterwards (also when it was never there); failures are logged.
    static bool Remove(const std::filesystem::path& path);

    // For names that come from outside (servers, level lists) before they become part of a path:
    // no empty name, no "." or "..", no leading dot, no path separators or control characters, and at
    // most 255 bytes.
    static bool IsSafeFileName(std::string_view name);
};

}  // namespace engine
