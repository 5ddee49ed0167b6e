#pragma once
// Runs part of a test with the rights of an ordinary user. Root reads and writes whatever the
// permission bits say, so a file without read permission or a folder without write permission is one
// only for someone else: a test running as root takes the identity of "nobody" for the scope (the
// effective user id only; the real one stays root, so the old identity comes back at the end).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace engine::test_support {

class OrdinaryUser {
public:
    // folder: where the test keeps its files; it is opened to everyone so "nobody" can reach them.
    explicit OrdinaryUser(const std::filesystem::path& folder) {
        if (::geteuid() != 0) return;
        ::chmod(folder.c_str(), 0777);
        switched_ = ::seteuid(kNobody) == 0;
    }
    ~OrdinaryUser() {
        if (switched_) static_cast<void>(::seteuid(0));
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when the test runs as root and could not drop its rights: what it checks would not hold.
    bool ready() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool switched_ = false;
};

}  // namespace engine::test_support
