#pragma once
// The few file operations whose system calls differ between platforms. Paths go to the system in
// its own encoding (UTF-16 on Windows), so any name the user or a service gives works. Safe from
// any thread.

#include <cstdio>
#include <filesystem>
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

// Removes `path` and, when it is a folder, everything in it, as std::filesystem::remove_all does:
// a link (a junction on Windows) is removed, never what it points to; a missing path is no
// error. On Windows at any path length: std::filesystem lists a folder through the C runtime,
// which cannot open one whose full path passes 260 characters.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace pellaro::util
