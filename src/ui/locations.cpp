#include "ui/locations.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "ui/platform_dirs.hpp"
#include "util/utf8.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// The defaults end up in help text and option values, which are UTF-8 text. A name that has no
// exact UTF-8 form would come back from its text as another path.
std::string as_text(const fs::path& path) {
    std::string text = util::path_text(path);
    return util::path_from_utf8(text) == path ? text : std::string("/");
}

std::optional<fs::path> working_directory() {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (error || cwd.empty()) {
        return std::nullopt;
    }
    return cwd;
}

fs::path current_or_fallback() {
    if (auto cwd = working_directory()) {
        return *cwd;
    }
    if (auto home = platform::home_directory()) {
        return *home;
    }
    return fs::path("/");
}

}  // namespace

std::string dot_minecraft_location() {
    if (auto launcher = platform::launcher_data_directory()) {
        return as_text(*launcher);
    }
    if (auto cwd = working_directory()) {
        return as_text(*cwd);
    }
    return "/";
}

std::string current_location() {
    return as_text(current_or_fallback());
}

std::string server_location() {
    return as_text(current_or_fallback() / "server");
}

DefaultFolders window_folders() {
    return window_folders(platform::desktop_directory());
}

DefaultFolders window_folders(const std::optional<fs::path>& desktop) {
    const std::string base = desktop ? util::path_text(*desktop) : current_location();
    return {dot_minecraft_location(), base,
            util::path_text(util::path_from_utf8(base) / "Pellaro Server")};
}

}  // namespace pellaro::ui
