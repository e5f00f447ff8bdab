#pragma once
// Where the operating system keeps the user's directories. One implementation per platform
// (platform_dirs_posix.cpp, platform_dirs_win32.cpp). Safe from any thread.

#include <filesystem>
#include <optional>

namespace pellaro::ui::platform {

// The user's home directory; nothing when the system knows none.
std::optional<std::filesystem::path> home_directory();

// The official launcher's data directory; nothing when the directory it lives under is unknown.
std::optional<std::filesystem::path> launcher_data_directory();

// The user's desktop folder as the shell keeps it; nothing where the system has no such notion
// that the programs here use (every system but Windows).
std::optional<std::filesystem::path> desktop_directory();

}  // namespace pellaro::ui::platform
