/*
 * Reads, changes and checks file ownership through gtest, so failures are recorded in the running
 * test. Links are handled as themselves throughout, and expect_tree_owned_by() builds on
 * owner_of().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "support/ownership.hpp"

namespace pellaro::testing {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
    return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

Owner owner_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
    return {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
}

void chown_tree(const fs::path& root, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(root.c_str(), uid, gid), 0) << root;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
}

mode_t masked(mode_t mode) {
    // umask() can only be read by setting it, so the old mask is put back at once. With mask 022,
    // 0777 gives 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~mask;
}

void expect_tree_owned_by(const fs::path& root, uid_t uid, gid_t gid) {
    // The iterator does not yield the root itself.
    std::vector<fs::path> paths = {root};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.push_back(entry.path());
    }
    for (const fs::path& path : paths) {
        const Owner owner = owner_of(path);
        EXPECT_EQ(owner.uid, uid) << path;
        EXPECT_EQ(owner.gid, gid) << path;
    }
}

}  // namespace pellaro::testing
