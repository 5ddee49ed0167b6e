#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct FolderState {
    fs::path data;
    bool dataReady = false;
    fs::path assets;
};

FolderState& State() {
    static FolderState state;
    return state;
}

fs::path DefaultDataFolder() {
    // Relative values are to be ignored, as the XDG base directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "brevora";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / "brevora";
    Log::Warning("Files: no home folder; keeping data in ./brevora-data");
    return fs::path("brevora-data");
}

fs::path DefaultAssetsFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path programFolder = error ? fs::current_path(error) : program.parent_path();
    const fs::path candidates[] = {programFolder / "assets", programFolder / ".." / "share" / "brevora" / "assets"};
    for (const fs::path& candidate : candidates) {
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
    }
    Log::Warning("Files: no assets folder beside the program; expected " + candidates[0].string());
    return candidates[0];
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes a finished rename survive a power cut.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void Files::SetDataFolder(fs::path folder) {
    State().data = std::move(folder);
    State().dataReady = false;
}

const fs::path& Files::DataFolder() {
    FolderState& state = State();
    if (state.data.empty()) state.data = DefaultDataFolder();
    if (!state.dataReady) {
        state.dataReady = true;
        std::error_code error;
        fs::create_directories(state.data, error);
        if (error) Log::Error("Files: cannot create the data folder " + state.data.string() + ": " + error.message());
    }
    return state.data;
}

void Files::SetAssetsFolder(fs::path folder) { State().assets = std::move(folder); }

const fs::path& Files::AssetsFolder() {
    FolderState& state = State();
    if (state.assets.empty()) state.assets = DefaultAssetsFolder();
    return state.assets;
}

std::optional<std::string> Files::ReadText(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) Log::Error("Files: cannot read " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Error("Files: cannot read " + path.string() + ": " + std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool Files::WriteAtomic(const fs::path& path, std::string_view bytes) {
    std::string temporary = path.string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Log::Error("Files: cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        Log::Error("Files: cannot write " + path.string() + ": " + std::strerror(written ? errno : writeError));
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::Error("Files: cannot replace " + path.string() + ": " + std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool Files::Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool Files::Remove(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error) {
        Log::Error("Files: cannot remove " + path.string() + ": " + error.message());
        return false;
    }
    return true;
}

bool Files::IsSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace engine
