// Ownership under sudo: what a run as root makes in a user's folder goes to that user, a file that
// replaces another keeps its owner, group and mode, and a root-owned folder changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/ownership.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace pellaro::util {
namespace {

namespace fs = std::filesystem;
using testing::k_other_group;
using testing::k_other_user;
using testing::masked;
using testing::Owner;
using testing::owner_of;
using testing::TempDir;
using testing::write_file;

constexpr uid_t k_user = k_other_user;
constexpr gid_t k_group = k_other_group;

class RootOwnership : public ::testing::Test {
  protected:
    // Only root may give files to another user, so without it the chown calls in the tests would
    // fail. A skip in SetUp also keeps the test body from running.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, as under sudo";
        }
    }
    // GoogleTest builds a new fixture object for each test, so no test sees the folders or owners
    // another one set.
    TempDir m_temp;
};

TEST_F(RootOwnership, WhatIsMadeInAUsersFolderGoesToTheUser) {
    const fs::path folder = m_temp / "user";
    fs::create_directory(folder);
    // The folder starts out owned by root. It has to change hands before the calls below, since
    // its owner is what they are expected to pass on.
    ASSERT_EQ(::chown(folder.c_str(), k_user, k_group), 0);

    // A false result means success here: the calls return an error code that is set only on
    // failure.
    ASSERT_FALSE(make_directories(folder / "a" / "b"));
    ASSERT_FALSE(write_whole_file(folder / "a" / "b" / "new.json", "{}"));
    // The callback runs when the lock has to wait for another holder; there is none here, so it
    // does nothing.
    auto lock = FileLock::acquire(folder / "file.lock", [] {});
    ASSERT_TRUE(lock) << lock.error().message();

    // Both new levels are checked, because the user's ownership must reach "b" through "a", which
    // was itself just made by root.
    EXPECT_EQ(owner_of(folder / "a"), (Owner{k_user, k_group, masked(0777)}));
    EXPECT_EQ(owner_of(folder / "a" / "b"), (Owner{k_user, k_group, masked(0777)}));
    EXPECT_EQ(owner_of(folder / "a" / "b" / "new.json"), (Owner{k_user, k_group, masked(0666)}));
    EXPECT_EQ(owner_of(folder / "file.lock"), (Owner{k_user, k_group, masked(0666)}));
}

// The replaced file's own owner counts, not the folder's: here they differ.
TEST_F(RootOwnership, AReplacedFileKeepsItsOwnerGroupAndMode) {
    const fs::path folder = m_temp / "user";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), k_user, k_group), 0);
    const fs::path file = folder / "launcher_profiles.json";
    write_file(file, "old");
    // Owner and group are moved by different amounts from the folder's, so taking either one from
    // the folder would show.
    ASSERT_EQ(::chown(file.c_str(), k_user + 1, k_group + 2), 0);
    // 0640 is not what a new file gets under the common umask 022 (0644), so the mode must really
    // come from the replaced file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    ASSERT_FALSE(write_whole_file(file, "new"));
    EXPECT_EQ(testing::read_file(file), "new");
    EXPECT_EQ(owner_of(file), (Owner{k_user + 1, k_group + 2, 0640}));
}

// There is no chown here: the folder stays with root, and what is made in it must stay with user 0
// and group 0.
TEST_F(RootOwnership, InARootFolderNothingChanges) {
    const fs::path folder = m_temp / "root";
    fs::create_directory(folder);
    ASSERT_FALSE(make_directories(folder / "a"));
    ASSERT_FALSE(write_whole_file(folder / "a" / "new.json", "{}"));
    EXPECT_EQ(owner_of(folder / "a"), (Owner{0, 0, masked(0777)}));
    EXPECT_EQ(owner_of(folder / "a" / "new.json"), (Owner{0, 0, masked(0666)}));
}

}  // namespace
}  // namespace pellaro::util
