// Replacement on Windows while another program reads the file: the reader keeps what it opened,
// and a replacement the system refuses loses nothing. Removal of a tree deeper than 260 characters.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace pellaro::util {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A reader's handle on `path`, opened with `share`.
class OpenReader {
  public:
    OpenReader(const std::filesystem::path& path, DWORD share)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenReader() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    OpenReader(const OpenReader&) = delete;
    OpenReader& operator=(const OpenReader&) = delete;

    bool is_open() const { return m_handle != INVALID_HANDLE_VALUE; }
    // What the reader reads from its handle, from the start.
    std::string read_all() const {
        SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN);
        std::string text(256, '\0');
        DWORD got = 0;
        ReadFile(m_handle, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
        text.resize(got);
        return text;
    }

  private:
    HANDLE m_handle;
};

// A rename with POSIX semantics replaces a target that is open with deletion shared; MoveFileEx's
// classic semantics (and Wine's) refuse any open target. Either way nothing may be lost.
TEST(ReplaceFileWin32, ReaderThatSharesDeletionKeepsTheOldTextAndNothingIsLost) {
    TempDir temp;
    write_file(temp / "target", "old text");
    write_file(temp / "new", "new text");
    OpenReader reader(temp / "target", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(reader.is_open());

    const std::error_code error = replace_file(temp / "new", temp / "target");

    EXPECT_EQ(reader.read_all(), "old text");
    if (error) {
        EXPECT_EQ(error.value(), ERROR_ACCESS_DENIED) << error.message();
        EXPECT_EQ(read_file(temp / "target"), "old text");
        EXPECT_EQ(read_file(temp / "new"), "new text");
        return;
    }
    EXPECT_EQ(read_file(temp / "target"), "new text");
    EXPECT_FALSE(std::filesystem::exists(temp / "new"));
}

TEST(ReplaceFileWin32, ReaderThatDoesNotShareDeletionBlocksWithoutHarm) {
    TempDir temp;
    write_file(temp / "target", "old text");
    write_file(temp / "new", "new text");
    OpenReader reader(temp / "target", FILE_SHARE_READ);
    ASSERT_TRUE(reader.is_open());

    const std::error_code error = replace_file(temp / "new", temp / "target");

    EXPECT_TRUE(error);
    EXPECT_EQ(reader.read_all(), "old text");
    EXPECT_EQ(read_file(temp / "target"), "old text");
    EXPECT_EQ(read_file(temp / "new"), "new text");
}

TEST(RemoveTreeWin32, RemovesATreeDeeperThanTheClassicPathLimit) {
    TempDir temp;
    std::filesystem::path deep = temp / "tree";
    for (char level : {'a', 'b', 'c', 'd', 'e'}) {
        deep /= std::string(60, level);
    }
    ASSERT_GT(deep.wstring().size(), 260U);
    write_file(deep / "file.txt", "x");
    write_file(temp / "tree" / "near.txt", "y");
    ASSERT_EQ(read_file(deep / "file.txt"), "x");

    EXPECT_FALSE(remove_tree(temp / "tree"));

    EXPECT_FALSE(std::filesystem::exists(temp / "tree"));
}

}  // namespace
}  // namespace pellaro::util
