/*
 * Reads the user's folders on Windows: the home and launcher folders from environment variables,
 * the desktop from the shell. An unset or empty value gives nothing, so callers can go on to their
 * own fallbacks.
 */
#include "ui/platform_dirs.hpp"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>

namespace pellaro::ui::platform {

std::optional<std::filesystem::path> home_directory() {
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE");
        profile != nullptr && *profile != L'\0') {
        return std::filesystem::path(profile);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> launcher_data_directory() {
    if (const wchar_t* app_data = _wgetenv(L"APPDATA"); app_data != nullptr && *app_data != L'\0') {
        return std::filesystem::path(app_data) / ".minecraft";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> desktop_directory() {
    PWSTR path = nullptr;
    std::optional<std::filesystem::path> desktop;
    // The text is looked at only after the call succeeded, as `path` may be null otherwise.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, &path)) &&
        *path != L'\0') {
        desktop = std::filesystem::path(path);
    }
    // The shell allocates the string and the caller has to free it, after the copy above. A null
    // pointer is accepted, so one call serves both outcomes.
    CoTaskMemFree(path);
    return desktop;
}

}  // namespace pellaro::ui::platform
