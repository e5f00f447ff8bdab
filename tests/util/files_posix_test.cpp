// Ownership under sudo: what a run as root makes in a user's folder goes to that user, a file that
// replaces another keeps its owner, group and mode, and a root-owned folder changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ownership.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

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

template <typename T>
std::error_code error_of(const std::expected<T, std::error_code>& result) {
    return result ? std::error_code() : result.error();
}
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

// A link that the folder's owner planted, in place of a folder on the way or of the file itself:
// root neither writes nor removes nor reads what it points to, and names the link it refused.
TEST_F(RootOwnership, NoOperationFollowsALinkOfTheFoldersOwner) {
    const fs::path folder = m_temp / "user";
    const fs::path outside = m_temp / "root-only";
    fs::create_directories(outside / "old");
    write_file(outside / "old" / "kept", "root's");
    write_file(outside / "secret", "root's");
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), k_user, k_group), 0);
    for (const auto& [target, name] :
         {std::pair{outside, "dir"}, std::pair{outside / "secret", "file"}}) {
        fs::create_symlink(target, folder / name);
        ASSERT_EQ(::lchown((folder / name).c_str(), k_user, k_group), 0);
    }
    struct Case {
        std::string name;
        std::function<std::error_code()> run;
        fs::path link;
    };
    const std::vector<Case> cases = {
        {"make_directories", [&] { return make_directories(folder / "dir" / "new" / "deeper"); },
         folder / "dir"},
        {"write_whole_file", [&] { return write_whole_file(folder / "dir" / "new.json", "{}"); },
         folder / "dir"},
        {"remove_tree", [&] { return remove_tree(folder / "dir" / "old"); }, folder / "dir"},
        {"FileLock", [&] { return error_of(FileLock::acquire(folder / "file", [] {})); },
         folder / "file"},
        {"read_regular_file", [&] { return error_of(read_regular_file(folder / "file")); },
         folder / "file"},
        {"open_regular_file",
         [&] { return error_of(open_regular_file(folder / "dir" / "secret", "r+b")); },
         folder / "dir"},
        {"real_path", [&] { return error_of(real_path(folder / "file")); }, folder / "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), FileError::untrusted_link);
        EXPECT_EQ(last_untrusted_link().link, c.link);
        EXPECT_EQ(last_untrusted_link().owner, k_user);
    }
    EXPECT_EQ(testing::read_file(outside / "old" / "kept"), "root's");
    EXPECT_EQ(testing::read_file(outside / "secret"), "root's");
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_FALSE(fs::exists(outside / "new.json"));
}

// Links that root may follow: its own, also in a user's folder, and a user's in a folder of
// root's that nobody else may write to; in a shared folder such as /tmp (sticky, writable by
// all) a user's link is not followed, as the kernel's rule for protected links has it.
TEST_F(RootOwnership, LinksOfRootAndInRootsOwnFoldersAreFollowed) {
    struct Case {
        std::string name;
        uid_t folder_owner;
        mode_t folder_mode;
        uid_t link_owner;
        bool followed;
    };
    const std::vector<Case> cases = {
        {"root's link in a user's folder", k_user, 0755, 0, true},
        {"user's link in root's folder", 0, 0755, k_user, true},
        {"user's link in a shared folder of root's", 0, 01777, k_user, false},
        {"user's link in the user's folder", k_user, 0755, k_user, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_temp / c.name;
        const fs::path target = m_temp / (c.name + " target");
        fs::create_directory(folder);
        fs::create_directory(target);
        ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        fs::create_symlink(target, folder / "link");
        ASSERT_EQ(::lchown((folder / "link").c_str(), c.link_owner, c.link_owner), 0);

        const std::error_code ec = write_whole_file(folder / "link" / "file", "new");
        EXPECT_EQ(!ec, c.followed) << ec.message();
        EXPECT_EQ(fs::exists(target / "file"), c.followed);
    }
}

// The new file takes nothing from a link it replaces, and no set-id bit from a file it replaces.
TEST_F(RootOwnership, AReplacedFileHandsOnNoSetIdBitAndALinkNothing) {
    const fs::path folder = m_temp / "user";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), k_user, k_group), 0);
    write_file(m_temp / "tool", "root's");
    ASSERT_EQ(::chmod((m_temp / "tool").c_str(), 04755), 0);
    fs::create_symlink(m_temp / "tool", folder / "server.jar");
    ASSERT_EQ(::lchown((folder / "server.jar").c_str(), k_user, k_group), 0);
    write_file(folder / "own-tool", "user's");
    ASSERT_EQ(::chown((folder / "own-tool").c_str(), k_user, k_group), 0);
    ASSERT_EQ(::chmod((folder / "own-tool").c_str(), 06755), 0);

    ASSERT_FALSE(write_whole_file(folder / "server.jar", "from the network"));
    ASSERT_FALSE(write_whole_file(folder / "own-tool", "from the network"));

    EXPECT_FALSE(fs::is_symlink(folder / "server.jar"));
    EXPECT_EQ(owner_of(folder / "server.jar"), (Owner{k_user, k_group, masked(0666)}));
    EXPECT_EQ(owner_of(folder / "own-tool"), (Owner{k_user, k_group, 0755}));
    EXPECT_EQ(owner_of(m_temp / "tool"), (Owner{0, 0, 04755}));
    EXPECT_EQ(testing::read_file(m_temp / "tool"), "root's");
}

// A FIFO (or anything but a regular file) as a lock or a file to read fails at once, for every
// user: an open that waits for a writer would hang the install without a word.
TEST(NonRegularFiles, AreRefusedWithoutWaiting) {
    TempDir temp;
    const fs::path fifo = temp / "launcher_profiles.json.lock";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(FileLock::acquire(fifo, [] {})), FileError::not_a_regular_file);
    EXPECT_EQ(error_of(read_regular_file(fifo)), FileError::not_a_regular_file);
    EXPECT_EQ(error_of(open_regular_file(temp.path(), "rb")), FileError::not_a_regular_file);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A target whose name leaves no room for the temporary name's tag and digits still gets one of
// at most 255 bytes, cut at a character's start; the next run finds it as its own leftover.
TEST(ReplacementFileNames, StayWithinTheLongestNameAndAreFoundAgain) {
    TempDir temp;
    std::string accented(121, 'a');  // the cut falls inside an "é"
    for (int i = 0; i < 64; ++i) {
        accented += "\xc3\xa9";
    }
    for (const std::string& text : {std::string(250, 'p'), accented + "x"}) {
        SCOPED_TRACE(text.size());
        const fs::path target = temp / text;
        auto first = ReplacementFile::create(target, ".part-");
        ASSERT_TRUE(first) << first.error().message();
        const std::string temporary = first->path().filename().string();
        EXPECT_LE(temporary.size(), 255U);
        EXPECT_TRUE(temporary.ends_with(".part-" + temporary.substr(temporary.size() - 16)));
        EXPECT_TRUE(is_valid_utf8(temporary));
        const fs::path left = first->path().parent_path() /
                              (temporary.substr(0, temporary.size() - 16) + "0123456789abcdef");
        write_file(left, "left by a killed run");
        auto second = ReplacementFile::create(target, ".part-");
        ASSERT_TRUE(second) << second.error().message();
        EXPECT_FALSE(fs::exists(left));
        ASSERT_FALSE(second->write("whole"));
        ASSERT_FALSE(second->commit());
        EXPECT_EQ(testing::read_file(target), "whole");
    }
}

}  // namespace
}  // namespace pellaro::util
