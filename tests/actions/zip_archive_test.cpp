// The owned archive handle: what dropping and closing do to an archive being written.
#include "actions/zip_archive.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {
namespace {

namespace fs = std::filesystem;
using testing::read_zip;
using testing::TempDir;

// ZIP_CREATE allows a path that does not exist yet, and ZIP_TRUNCATE ignores the contents of an
// archive already there.
Result<ZipArchive> new_archive(const fs::path& path) {
    return open_archive(util::path_bytes(path), ZIP_CREATE | ZIP_TRUNCATE);
}

TEST(ZipArchive, DroppedArchiveWritesNothingAndClosedOneIsWhole) {
    TempDir temp;
    {
        // The handle goes out of scope without close(), which must discard the added entry and
        // create no file.
        auto dropped = new_archive(temp / "dropped.zip");
        ASSERT_TRUE(dropped) << dropped.error().message();
        ASSERT_TRUE(add_file_entry(dropped->get(), "a.txt", "a"));
    }
    EXPECT_FALSE(fs::exists(temp / "dropped.zip"));

    auto closed = new_archive(temp / "closed.zip");
    ASSERT_TRUE(closed) << closed.error().message();
    ASSERT_TRUE(add_file_entry(closed->get(), "a.txt", "a"));
    ASSERT_TRUE(closed->close());
    // Closing empties the handle, so it tests false afterwards.
    EXPECT_FALSE(*closed);
    const auto entries = read_zip(temp / "closed.zip");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].data, "a");
}

TEST(ZipArchive, FailedCloseGivesLibzipsTextAndDiscards) {
    TempDir temp;
    fs::create_directories(temp / "gone");
    auto archive = new_archive(temp / "gone" / "x.zip");
    ASSERT_TRUE(archive) << archive.error().message();
    ASSERT_TRUE(add_file_entry(archive->get(), "a.txt", "a"));
    // libzip writes its output only on closing, so the directory is still empty here and
    // fs::remove can delete it. With the directory gone, close() cannot create its temporary file.
    fs::remove(temp / "gone");

    auto closed = archive->close();

    ASSERT_FALSE(closed);
    EXPECT_TRUE(closed.error().message().starts_with("Failure to create temporary file"))
        << closed.error().message();
    // A failed close also empties the handle, so the archive cannot be closed a second time
    // through it.
    EXPECT_FALSE(*archive);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace pellaro::actions
