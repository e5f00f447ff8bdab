#include "ui/platform_dirs_posix.hpp"
#include "ui/platform_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pellaro::ui::platform {

std::optional<std::filesystem::path> home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    // No HOME (a service account, a stripped environment): ask the account database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(found->pw_dir);
}

std::filesystem::path launcher_data_directory_under(const std::filesystem::path& home,
                                                    util::PosixFlavour flavour) {
    if (flavour == util::PosixFlavour::macos) {
        return home / "Library" / "Application Support" / "minecraft";
    }
    return home / ".minecraft";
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
