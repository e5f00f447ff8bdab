#pragma once
// The few file operations whose system calls differ between platforms. Paths go to the system in
// its own encoding (UTF-16 on Windows), so any name the user or a service gives works. Safe from
// any thread.

#include <cstdio>
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pellaro::util {

enum class Exclusive { yes, no };

// Opens `path` like std::fopen with a binary `mode` ("rb", "wb", "r+b"); with Exclusive::yes
// (and a writing mode) the file must not exist yet and is created, as with "wbx". New files get
// permission 0666 before the process's mask. Returns nullptr and sets errno on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode,
                     Exclusive exclusive = Exclusive::no);

// Puts the file `from` in place of `to` in one step: a reader sees the old file or the new one,
// never neither. `to` may exist (it is replaced, never deleted first) and must not be a directory.
// On Windows the move is written through to the disk before it returns.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// A new file beside a target that takes the target's place once it is complete, so that a reader
// of the target sees the old contents or the new, never a part, and a failure leaves the old file
// as it was. Until commit() succeeds, the file is removed when this object goes. Used by one
// thread at a time.
class ReplacementFile {
  public:
    // Creates "<target><tag><16 hexadecimal digits>" exclusively (0666 before the process's mask),
    // trying other digits while a name is taken. Fails with the system's error.
    static std::expected<ReplacementFile, std::error_code> create(
        const std::filesystem::path& target, std::string_view tag);
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file's own path.
    const std::filesystem::path& path() const { return m_path; }

    // Appends `bytes`; fails with the system's error.
    std::error_code write(std::string_view bytes);
    // Closes the new file, once; later calls succeed without doing anything.
    std::error_code close();
    // Closes the new file and puts it in place of the target with replace_file().
    std::error_code commit();

  private:
    ReplacementFile(std::filesystem::path target, std::filesystem::path path, std::FILE* file);

    std::filesystem::path m_target;
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
};

// Removes `path` and, when it is a folder, everything in it, as std::filesystem::remove_all does:
// a link (a junction on Windows) is removed, never what it points to; a missing path is no
// error. On Windows at any path length: std::filesystem lists a folder through the C runtime,
// which cannot open one whose full path passes 260 characters.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace pellaro::util
