/*
 * Drives two writers, one onto a directory and one into a zip archive, through create_dir and
 * write_file, with finish() as the closing step for the zip. Each test works in its own TempDir,
 * and the zip tests share a fixture whose writer aims at m_file. Calls give back a result that
 * tests false on failure and then holds a message, which the tests compare word for word. Finished
 * archives are read back with read_zip and checked entry by entry, so finish() has to succeed
 * before a test looks for the archive.
 */
#include "actions/writer.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "support/os_errors.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions {
namespace {

using testing::dos_epoch;
using testing::os_error;
using testing::OsError;
using testing::read_file;
using testing::read_zip;
using testing::TempDir;

// The number runs only from 0 to 16, so the 2000 lines repeat 17 different ones. That repetition
// is what lets deflate get far below the size limit checked later.
std::string compressible_text() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "line " + std::to_string(i % 17) + " of the instance configuration\n";
    }
    return text;
}

TEST(DirectoryWriter, CreateDirMakesEveryLevelAndMayRepeat) {
    TempDir temp;
    DirectoryWriter writer(temp.path());
    ASSERT_TRUE(writer.create_dir("a/b/c"));
    // The second call finds all three levels in place and must still succeed.
    ASSERT_TRUE(writer.create_dir("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a/b/c"));
}

TEST(DirectoryWriter, WriteFileNeedsItsParent) {
    TempDir temp;
    DirectoryWriter writer(temp.path());
    // The parent is not made on the way: the write fails and, as checked below, leaves no
    // "missing" directory behind.
    const auto missing = writer.write_file("missing/x.json", "{}");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(),
              (temp / "missing/x.json").string() + ": " + os_error(OsError::not_found));
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));

    // The same write passes once the parent exists, so the parent alone was the reason for the
    // failure.
    ASSERT_TRUE(writer.create_dir("missing"));
    ASSERT_TRUE(writer.write_file("missing/x.json", "{}"));
    EXPECT_EQ(read_file(temp / "missing/x.json"), "{}");
}

TEST(DirectoryWriter, WriteFileReplacesTheWholeContents) {
    TempDir temp;
    DirectoryWriter writer(temp.path());
    ASSERT_TRUE(writer.write_file("x.json", "a much longer first text"));
    // The explicit length 5 keeps the zero byte and "rt"; without it the string would end at "sh".
    // The text is also shorter than the first one, so a leftover tail would show.
    ASSERT_TRUE(writer.write_file("x.json", std::string("sh\0rt", 5)));
    EXPECT_EQ(read_file(temp / "x.json"), std::string("sh\0rt", 5));
    // Empty contents must still cut the file down to zero bytes, not leave the old text.
    ASSERT_TRUE(writer.write_file("x.json", ""));
    EXPECT_EQ(std::filesystem::file_size(temp / "x.json"), 0U);
}

TEST(DirectoryWriter, SomethingInTheWayFails) {
    TempDir temp;
    // A regular file takes the name that create_dir would need as a directory.
    testing::write_file(temp / "file", "x");
    DirectoryWriter writer(temp.path());
    const auto dir = writer.create_dir("file/sub");
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().message(),
              (temp / "file/sub").string() + ": " + os_error(OsError::not_a_directory));

    ASSERT_TRUE(writer.create_dir("folder"));
    // The reverse case: a directory already has the name that is to be written as a file.
    const auto file = writer.write_file("folder", "x");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message(),
              (temp / "folder").string() + ": " + os_error(OsError::directory_in_the_way));
}

class ZipArchiveWriterTest : public ::testing::Test {
  protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failure therefore gives a null pointer, and each caller has to
    // assert the writer before using it.
    std::unique_ptr<ZipArchiveWriter> open_writer() {
        auto created = ZipArchiveWriter::create(m_file);
        EXPECT_TRUE(created) << (created ? "" : created.error().message());
        return created ? std::move(*created) : nullptr;
    }

    TempDir m_temp;
    // Built from m_temp, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::filesystem::path m_file = m_temp / "instance.zip";
};

TEST_F(ZipArchiveWriterTest, EntriesInCallOrderWithFixedSettings) {
    const std::string config = compressible_text();
    {
        // The inner scope destroys the writer before the archive is read back.
        auto writer = open_writer();
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write_file("instance.cfg", config));
        ASSERT_TRUE(writer->create_dir("patches"));
        ASSERT_TRUE(writer->write_file("patches/a.json", "{\"a\":1}"));
        ASSERT_TRUE(writer->write_file("empty.txt", ""));
        ASSERT_TRUE(writer->finish());
    }
    const auto entries = read_zip(m_file);
    struct Want {
        std::string name;
        std::uint16_t method;
        std::uint32_t attributes;
    };
    // The upper 16 bits hold the Unix mode and the low bits the DOS attributes. A file is 0100644
    // (0x81A4), giving 0x81A40000; a directory is 040755 (0x41ED) with the DOS directory bit 0x10,
    // giving 0x41ED0010. The empty file is still marked as deflated, while the directory is
    // stored.
    const std::vector<Want> wants = {
        {"instance.cfg", ZIP_CM_DEFLATE, 0100644u << 16},
        {"patches/", ZIP_CM_STORE, (040755u << 16) | 0x10u},
        {"patches/a.json", ZIP_CM_DEFLATE, 0100644u << 16},
        {"empty.txt", ZIP_CM_DEFLATE, 0100644u << 16},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(entries.size(), wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(entries[i].name, wants[i].name);
        EXPECT_EQ(entries[i].method, wants[i].method);
        EXPECT_EQ(entries[i].opsys, ZIP_OPSYS_UNIX);
        EXPECT_EQ(entries[i].attributes, wants[i].attributes);
        // The time is the same fixed one for every entry, so it does not depend on when the
        // archive was made.
        EXPECT_EQ(entries[i].mtime, dos_epoch());
    }
    EXPECT_EQ(entries[0].data, config);
    EXPECT_EQ(entries[1].data, "");
    EXPECT_EQ(entries[2].data, "{\"a\":1}");
    // Shows that the data really is compressed and not just labelled so. The text is 74,820 bytes,
    // so the whole archive, headers included, has to stay below 18,705.
    EXPECT_LT(std::filesystem::file_size(m_file), config.size() / 4);
}

TEST_F(ZipArchiveWriterTest, DirectoryNamesGetOneTrailingSeparator) {
    {
        auto writer = open_writer();
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->create_dir("patches"));
        // "patches" gained a slash and "patches/" keeps its own, so both calls ask for the entry
        // "patches/". Unlike in the directory writer, the repeat is an error.
        const auto again = writer->create_dir("patches/");
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message(), "File already exists");
        ASSERT_TRUE(writer->create_dir("libraries/"));
        // A trailing backslash already counts as a separator, so no slash is added and the name
        // stays as given.
        ASSERT_TRUE(writer->create_dir("win\\"));
        ASSERT_TRUE(writer->finish());
    }
    const auto entries = read_zip(m_file);
    // Four calls, three entries: the refused repeat added nothing.
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].name, "patches/");
    EXPECT_EQ(entries[1].name, "libraries/");
    EXPECT_EQ(entries[2].name, "win\\");
}

TEST_F(ZipArchiveWriterTest, DuplicateNameFailsAndKeepsTheFirstEntry) {
    {
        auto writer = open_writer();
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write_file("mmc-pack.json", "first"));
        const auto again = writer->write_file("mmc-pack.json", "second");
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message(), "File already exists");
        // A refused duplicate does not spoil the writer: later entries and finish() still succeed.
        ASSERT_TRUE(writer->write_file("after.json", "after"));
        ASSERT_TRUE(writer->finish());
    }
    const auto entries = read_zip(m_file);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].name, "mmc-pack.json");
    EXPECT_EQ(entries[0].data, "first");
    EXPECT_EQ(entries[1].name, "after.json");
}

TEST_F(ZipArchiveWriterTest, NamesAreStoredAsGivenWithTheUtf8Flag) {
    {
        auto writer = open_writer();
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write_file("Pellaro Gen2 Fabric 1.8.9 \xc3\xa9t\xc3\xa9.txt", "x"));
        // The leading slash must come back unchanged; names are not made relative.
        ASSERT_TRUE(writer->write_file("/abs/x.txt", "y"));
        ASSERT_TRUE(writer->write_file("plain.txt", "z"));
        ASSERT_TRUE(writer->finish());
    }
    const auto entries = read_zip(m_file);
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].name, "Pellaro Gen2 Fabric 1.8.9 \xc3\xa9t\xc3\xa9.txt");
    EXPECT_EQ(entries[1].name, "/abs/x.txt");

    // General purpose flags of the first local header: bit 11 marks a UTF-8 name.
    const std::string bytes = read_file(m_file);
    ASSERT_GT(bytes.size(), 8U);
    // The flags are two bytes, low byte first, at offsets 6 and 7 of the header, so 0x0800 is bit
    // 3 of byte 7. The casts keep bytes of 0x80 and above from turning negative before they are
    // combined.
    const unsigned flags =
        static_cast<unsigned char>(bytes[6]) | (static_cast<unsigned char>(bytes[7]) << 8);
    EXPECT_NE(flags & 0x0800U, 0U);
}

TEST_F(ZipArchiveWriterTest, CreateNeverOverwritesAFile) {
    testing::write_file(m_file, "not mine");
    // The refusal comes from create() itself, before an entry is added, and the existing file
    // keeps its text.
    const auto created = ZipArchiveWriter::create(m_file);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message(), m_file.string() + ": " + os_error(OsError::exists));
    EXPECT_EQ(read_file(m_file), "not mine");
}

// The archive appears whole or not at all: nothing at the path until finish(), and nothing after
// a writer that was dropped without it (a failed install).
TEST_F(ZipArchiveWriterTest, ThePathHoldsTheArchiveOnlyOnceFinished) {
    {
        auto dropped = open_writer();
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write_file("a.txt", "a"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_file));
    // Not even a working file may be left in the directory once the writer is gone.
    EXPECT_TRUE(std::filesystem::is_empty(m_file.parent_path()));

    // A dropped writer leaves the path free for a new one.
    auto writer = open_writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write_file("a.txt", "a"));
    EXPECT_FALSE(std::filesystem::exists(m_file));
    ASSERT_TRUE(writer->finish());
    // After finish() the writer takes no more entries, and the archive keeps the one it has.
    const auto after = writer->write_file("b.txt", "b");
    EXPECT_FALSE(after);
    EXPECT_EQ(read_zip(m_file).size(), 1U);
}

// A file that took the name while the archive was being made is not overwritten either.
TEST_F(ZipArchiveWriterTest, FinishNeverOverwritesAFileThatAppeared) {
    auto writer = open_writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write_file("a.txt", "a"));
    // The file is put there after create() has succeeded, so finish() has to notice it by itself.
    testing::write_file(m_file, "not mine");
    const auto finished = writer->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message(), m_file.string() + ": " + os_error(OsError::exists));
    EXPECT_EQ(read_file(m_file), "not mine");
    // Counts what is in the directory. One entry means that only the foreign file is there and the
    // failed finish() left no working file, even though the writer still exists.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace pellaro::actions
