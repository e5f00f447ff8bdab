#pragma once
// Owners and permission bits of files, for the tests of what a run as root (sudo) makes inside
// another user's folders. POSIX only (ownership_posix.cpp).

#include <sys/types.h>

#include <filesystem>
#include <ostream>

namespace pellaro::testing {

// Another user's ids, which need no entry in the user database.
inline constexpr uid_t k_other_user = 12345;
inline constexpr gid_t k_other_group = 12345;

struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;  // permission bits
    bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner);

// The owner, group and permission bits of `path` itself (a link, not what it points to); a
// failure is the test's.
Owner owner_of(const std::filesystem::path& path);

// Gives `root` and everything below it `uid` and `gid`; a failure is the test's.
void chown_tree(const std::filesystem::path& root, uid_t uid, gid_t gid);

// `mode` after the process's file-creation mask.
mode_t masked(mode_t mode);

// Expects `root` and everything below it to belong to `uid` and `gid`.
void expect_tree_owned_by(const std::filesystem::path& root, uid_t uid, gid_t gid);

}  // namespace pellaro::testing
