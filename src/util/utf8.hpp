#pragma once
// UTF-8 checks for text that reaches the user or a JSON file from outside (a path as typed, a
// file read from disk). Pure functions, safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace pellaro::util {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` as it may be shown to a person: ill-formed sequences replaced by U+FFFD, and control
// characters written out as escapes: "\n", "\r", "\t", other C0 controls and DEL as "\x1b",
// C1 controls (U+0080 to U+009F) as "\u009b", the bidirectional-text controls U+202A to U+202E
// and U+2066 to U+2069 as "\u202e". Text from outside then stays on its line, cannot drive a
// terminal and cannot reorder what the line shows. Everything else, letters outside ASCII and
// backslashes included, is unchanged.
std::string printable(std::string_view text);

// The path's text as UTF-8 for messages and files, ill-formed sequences replaced.
std::string path_text(const std::filesystem::path& path);

// A path from UTF-8 text (ill-formed sequences replaced). Build every path that comes from text
// this way: a plain std::string would go through the ANSI code page on Windows.
std::filesystem::path path_from_utf8(std::string_view text);

// The path's bytes for libraries that take UTF-8 file names (libzip on Windows): UTF-8 converted
// from the system's names on Windows, the names' own bytes elsewhere. Nothing is replaced: a
// Windows name with an unpaired surrogate has no such form and throws std::system_error.
std::string path_bytes(const std::filesystem::path& path);

}  // namespace pellaro::util
