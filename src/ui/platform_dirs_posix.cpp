/*
 * Finds the user's folders on Unix systems from the environment, the account database and, for the
 * launcher, a look at the file system. home_directory() feeds launcher_data_directory(), which
 * leaves the choice of folder to launcher_data_directory_under(); that one takes the home and the
 * flavour as arguments, so either flavour's rule can be run on any Unix system.
 */
#include "ui/platform_dirs_posix.hpp"
#include "ui/platform_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace pellaro::ui::platform {

std::optional<std::filesystem::path> home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    // No HOME (a service account, a stripped environment): ask the account database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system sets no limit, and the buffer is then 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An account that is not found is no error for getpwuid_r(): it returns 0 and leaves `found`
    // null, so both are tested. The strings of the entry lie in `buffer`, so the path is copied
    // out before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(found->pw_dir);
}

namespace {

// symlink_status() does not follow links, so a dangling link counts as present. A refused look
// gives another error code and counts as present too.
bool is_missing(const std::filesystem::path& path) {
    std::error_code ec;
    (void)std::filesystem::symlink_status(path, ec);
    return ec == std::errc::no_such_file_or_directory;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) && !ec;
}

}  // namespace

std::filesystem::path launcher_data_directory_under(const std::filesystem::path& home,
                                                    util::PosixFlavour flavour) {
    if (flavour == util::PosixFlavour::macos) {
        return home / "Library" / "Application Support" / "minecraft";
    }
    // The launcher packaged as a Flatpak keeps its folder inside its sandbox's home.
    std::filesystem::path classic = home / ".minecraft";
    std::filesystem::path flatpak = home / ".var" / "app" / "com.mojang.Minecraft" / ".minecraft";
    // With both folders there, or neither, the classic one is taken.
    if (is_missing(classic) && is_folder(flatpak)) {
        return flatpak;
    }
    return classic;
}

std::optional<std::filesystem::path> launcher_data_directory() {
    auto home = home_directory();
    if (!home) {
        return std::nullopt;
    }
    return launcher_data_directory_under(*home, util::k_posix_flavour);
}

std::optional<std::filesystem::path> desktop_directory() {
    return std::nullopt;
}

}  // namespace pellaro::ui::platform
