/*
 * Finds the data and assets folders and reads, replaces, sweeps and sets aside files with POSIX
 * calls. The folder paths live in one process-wide state, and the data folder is created and
 * probed on its first use, not when it is set. A write goes to a temporary beside its target and
 * is then renamed over it, so a reader meets the old file or the new one. The sweep recognises
 * temporaries by the name pattern the writer uses, so the two must change together.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/log.h"
#include "platform/program_identity.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct FolderState {
    fs::path data;
    bool dataReady = false;
    fs::path assets;
};

// Built on the first call, so code that runs during static initialisation can use it too.
FolderState& State() {
    static FolderState state;
    return state;
}

// Tries an absolute XDG_DATA_HOME, then HOME, then the password entry, then the working directory.
// With the name "game", XDG_DATA_HOME=/data gives /data/game, while HOME=/home/u alone gives
// /home/u/.local/share/game.
fs::path DefaultDataFolder() {
    const std::string& name = Program::Identity().folderName;
    // Relative values are to be ignored, as the XDG base directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / name;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / name;
    Log::Warning("Files: no home folder; keeping data in ./" + name + "-data");
    return fs::path(name + "-data");
}

// On false, errno still holds the cause, which WriteAtomic reports.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part of the bytes: if 4 of 10 are accepted, the loop goes round
        // again with the last 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;  // what mkostemp puts in place of "XXXXXX"

bool IsTemporaryName(std::string_view name) {
    // At least one character must come before the marker: "a.tmp-Ab12Cd" has 12 and goes on, the
    // bare ".tmp-Ab12Cd" has 11 and is refused.
    if (name.size() <= kTemporaryMarker.size() + kTemporaryLetters) return false;
    const std::string_view letters = name.substr(name.size() - kTemporaryLetters);
    const std::string_view marker = name.substr(name.size() - kTemporaryLetters - kTemporaryMarker.size(),
                                                kTemporaryMarker.size());
    if (marker != kTemporaryMarker) return false;
    for (const char c : letters) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// A dangling link or a folder takes a name as much as a file does.
bool NameTaken(const fs::path& path) {
    // symlink_status looks at the link itself, where status would follow it and find nothing
    // behind a dangling one.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// On false, errno tells the caller why; EEXIST means that the target name is taken.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a file system that cannot refuse to replace falls through; the name was free a moment ago.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Why nothing can be created in the folder, or nullopt when a file can be.
std::optional<std::string> WriteProbeFails(const fs::path& folder) {
    // Creating a real file also catches a read-only mount or a full disk, which permission bits
    // would not show. mkostemp writes the chosen letters into this string, so the unlink below
    // gets the real name.
    std::string probe = (folder / ".write-probe.tmp-XXXXXX").string();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

// Makes a finished rename survive a power cut.
void SyncFolder(const fs::path& folder) {
    // The parent path of a bare file name is empty and stands for the working directory.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void Files::SetDataFolder(fs::path folder) {
    State().data = std::move(folder);
    // The next DataFolder call must create and probe the new folder, even if the old one was
    // ready.
    State().dataReady = false;
}

const fs::path& Files::DataFolder() {
    FolderState& state = State();
    if (state.data.empty()) state.data = DefaultDataFolder();
    if (!state.dataReady) {
        // Set before the attempt, so a failure is logged once and not retried until SetDataFolder
        // is called. The path is returned either way, and callers must expect their writes to
        // fail.
        state.dataReady = true;
        std::error_code error;
        fs::create_directories(state.data, error);
        if (error) {
            Log::Error("Files: cannot create the data folder " + state.data.string() + ": " + error.message());
        } else if (const std::optional<std::string> reason = WriteProbeFails(state.data)) {
            // Said once here; each store then keeps what it can in memory.
            Log::Error("Files: the data folder " + state.data.string() + " cannot be written (" + *reason +
                       "); the game plays on, but nothing of this run is kept");
        }
    }
    return state.data;
}

void Files::SetAssetsFolder(fs::path folder) { State().assets = std::move(folder); }

const fs::path& Files::AssetsFolder() { return State().assets; }

Files::ReadResult Files::Read(const fs::path& path) {
    ReadResult result;
    // Reads errno, so it has to run before any other call can change it. Text already read is
    // dropped, so a caller never takes half a file for a whole one.
    const auto unreadable = [&] {
        Log::Error("Files: cannot read " + path.string() + ": " + std::strerror(errno));
        result.status = ReadResult::Status::Unreadable;
        result.text.clear();
        return result;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that does not exist is an ordinary answer: the result goes back as constructed, with
    // nothing logged.
    if (fd < 0) return errno == ENOENT ? result : unreadable();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, which unreadable is about to report.
            const int readError = errno;
            ::close(fd);
            errno = readError;
            return unreadable();
        }
        result.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    result.status = ReadResult::Status::Read;
    return result;
}

std::optional<std::string> Files::ReadText(const fs::path& path) {
    ReadResult result = Read(path);
    // A missing file and an unreadable one both become nullopt here; an empty file gives an empty
    // string. Callers that must tell the first two apart use Read.
    if (result.status != ReadResult::Status::Read) return std::nullopt;
    return std::move(result.text);
}

bool Files::WriteAtomic(const fs::path& path, std::string_view bytes, AfterPowerCut afterPowerCut) {
    // The temporary sits in the target's own folder because rename cannot cross file systems.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Log::Error("Files: cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    // Held until the rename: a temporary whose lock is free belongs to a writer that died.
    ::flock(fd, LOCK_EX);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept because close may change errno. When the writing went well and close itself failed,
    // errno is the one to report.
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
    // The temporary's bytes are on disk before its name changes, so without this flush a power cut
    // can only undo the rename, never tear the file.
    if (afterPowerCut == AfterPowerCut::KeepsNewFile) SyncFolder(path.parent_path());
    return true;
}

int Files::RemoveStaleTemporaries(const fs::path& folder) {
    // An empty argument means the data folder, which this call may create and probe first.
    const fs::path& where = folder.empty() ? DataFolder() : folder;
    std::error_code error;
    fs::directory_iterator entries(where, error);
    // A folder that cannot be opened counts as having nothing to remove.
    if (error) return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : entries) {
        if (!IsTemporaryName(entry.path().filename().string())) continue;
        // Only regular files are candidates; a link or a folder that happens to match the pattern
        // stays.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // LOCK_NB makes this fail at once instead of waiting while another writer holds its lock;
        // that file is left alone. The lock taken here goes with the close below.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(entry.path().c_str()) == 0) {
                ++removed;
            } else {
                Log::Warning("Files: cannot remove the stale temporary " + entry.path().string() + ": " +
                             std::strerror(errno));
            }
        }
        ::close(fd);
    }
    if (removed > 0) {
        Log::Info("Files: removed " + std::to_string(removed) + " temporary files an interrupted run left in " +
                  where.string());
    }
    return removed;
}

bool Files::Exists(const fs::path& path) {
    std::error_code error;
    // Follows links, so a dangling one does not exist here though NameTaken counts it. An error
    // also gives false.
    return fs::exists(path, error);
}

bool Files::Remove(const fs::path& path) {
    std::error_code error;
    // Removing a file that is not there is no error, so the result is then true.
    fs::remove(path, error);
    if (error) {
        Log::Error("Files: cannot remove " + path.string() + ": " + error.message());
        return false;
    }
    return true;
}

// Renames the file and its companions to the first number free for all of them, so the set stays
// together. For "a.db" with companion "-wal", an existing "a.db.damaged-1-wal" rules out 1 even if
// "a.db.damaged-1" is free, and both move to number 2. On nullopt the file keeps its name and
// error, when given, holds the reason.
std::optional<fs::path> Files::MoveAside(const fs::path& path, std::initializer_list<const char*> companions,
                                         std::string* error) {
    constexpr int kMostCopies = 1000;
    const auto withSuffix = [](fs::path base, const char* suffix) { return base += suffix; };
    for (int n = 1; n <= kMostCopies; ++n) {
        fs::path aside = path;
        aside += ".damaged-" + std::to_string(n);
        bool taken = NameTaken(aside);
        for (const char* suffix : companions) taken = taken || NameTaken(withSuffix(aside, suffix));
        if (taken) continue;
        if (!RenameWithoutReplacing(path, aside)) {
            if (errno == EEXIST) continue;  // taken since the look
            if (error != nullptr) *error = std::strerror(errno);
            return std::nullopt;
        }
        for (const char* suffix : companions) {
            const fs::path side = withSuffix(path, suffix);
            // Companions are optional; one that is not there is passed over.
            if (!NameTaken(side)) continue;
            // The main file has already moved, so a companion that cannot follow is only logged
            // and the new path is still returned.
            if (!RenameWithoutReplacing(side, withSuffix(aside, suffix))) {
                Log::Warning("Files: cannot move " + side.string() + " beside " + aside.string() + ": " +
                             std::strerror(errno));
            }
        }
        SyncFolder(path.parent_path());
        return aside;
    }
    if (error != nullptr) *error = "every name up to .damaged-" + std::to_string(kMostCopies) + " is taken";
    return std::nullopt;
}

bool Files::IsSafeFileName(std::string_view name) {
    // The limit is in bytes, so a name in UTF-8 may have fewer characters. Refusing a leading dot
    // rules out "." and ".." along with hidden files.
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace engine
