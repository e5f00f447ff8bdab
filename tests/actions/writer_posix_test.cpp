// What the writers leave on a POSIX system: permission bits from the process's mask, and an
// archive that Info-ZIP's tools accept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "actions/writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The mask can only be read by setting it, so it is 0 for a moment and then put back; a file made
// by another thread in between would escape it. With mask 022, 0777 becomes 0755 and 0666 becomes
// 0644.
fs::perms after_umask(unsigned mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(mode & ~mask);
}

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions();
}

// One create_dir() call makes the parents too, so the outermost folder is checked as well as the
// innermost.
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
    // An owner-only file, as mkstemp() makes, would fail here under the common mask 022.
    EXPECT_EQ(mode_of(temp / "instance.zip"), after_umask(0666));
}

TEST(ZipArchiveWriter, InfoZipToolsAcceptTheArchive) {
    TempDir temp;
    const fs::path archive = temp / "instance.zip";
    {
        // The block destroys the writer before other programs open the archive.
        auto created = ZipArchiveWriter::create(archive);
        ASSERT_TRUE(created) << created.error().message();
        auto& writer = *created;
        ASSERT_TRUE(writer->write_file("instance.cfg", "InstanceType=OneSix\n"));
        ASSERT_TRUE(writer->create_dir("patches"));
        ASSERT_TRUE(writer->write_file("patches/a.json", "{}"));
        ASSERT_TRUE(writer->finish());
    }
    // With -t, unzip unpacks each entry in memory and compares its checksum, writing no files.
    const auto test = testing::run_process("/usr/bin/unzip", {"-t", archive.string()});
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

    const auto info = testing::run_process("/usr/bin/zipinfo", {archive.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    // These modes are stored inside the archive and expected as fixed text, whatever the process's
    // mask is.
    for (const std::string line : {"-rw-r--r--", "drwxr-xr-x"}) {
        EXPECT_NE(info.out.find(line), std::string::npos) << info.out;
    }
    // "defN" marks deflated data and "stor" an uncompressed entry, here the empty folder. 1
    // January 1980 is the earliest date a zip entry's DOS time can hold, so the text does not
    // depend on the day of the run. The folder counts among the "3 files".
    for (const std::string line :
         {" defN 80-Jan-01 00:00 instance.cfg\n", " stor 80-Jan-01 00:00 patches/\n",
          " defN 80-Jan-01 00:00 patches/a.json\n", "3 files"}) {
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    }
}

}  // namespace
}  // namespace pellaro::actions
