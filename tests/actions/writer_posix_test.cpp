// What the writers leave on a POSIX system: permission bits from the process's mask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "actions/writer.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

fs::perms after_umask(unsigned mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(mode & ~mask);
}

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions();
}

TEST(DirectoryWriter, FoldersAndFilesGetTheUsualPermissions) {
    TempDir temp;
    DirectoryWriter writer(temp.path());
    ASSERT_TRUE(writer.create_dir("a/b/c"));
    ASSERT_TRUE(writer.write_file("a/b/c/x.json", "{}"));
    EXPECT_EQ(mode_of(temp / "a"), after_umask(0777));
    EXPECT_EQ(mode_of(temp / "a/b/c"), after_umask(0777));
    EXPECT_EQ(mode_of(temp / "a/b/c/x.json"), after_umask(0666));
}

TEST(ZipArchiveWriter, ArchiveGetsTheUsualPermissions) {
    TempDir temp;
    auto created = ZipArchiveWriter::create(temp / "instance.zip");
    ASSERT_TRUE(created) << created.error().message();
    ASSERT_TRUE((*created)->write_file("a.txt", "a"));
    ASSERT_TRUE((*created)->finish());
    EXPECT_EQ(mode_of(temp / "instance.zip"), after_umask(0666));
}

}  // namespace
}  // namespace pellaro::actions
