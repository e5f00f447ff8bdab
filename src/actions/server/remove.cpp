#include "actions/server/remove.hpp"

#include <system_error>
#include <vector>

#include "actions/folder_reading.hpp"
#include "actions/server/inspect.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;

// Whether `relative` is a regular file in `dir` reached through plain folders only: no part of
// its way is a link.
bool plain_file_below(const fs::path& dir, const std::string& relative) {
    if (!util::is_valid_utf8(relative) || !util::is_safe_relative_path(relative) ||
        util::leaves_directory(relative)) {
        return false;
    }
    fs::path at = dir;
    const fs::path path = util::path_from_utf8(relative);
    for (auto part = path.begin(); part != path.end(); ++part) {
        at /= *part;
        const bool last = std::next(part) == path.end();
        if (!(last ? is_plain_file(at) : is_plain_folder(at))) {
            return false;
        }
    }
    return true;
}

bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void plan_library(const fs::path& dir, const ServerLibrary& library, ServerRemoval& plan) {
    if (library.state == LibraryState::outside) {
        plan.skipped.push_back({library.path, "it leads out of the server folder"});
        return;
    }
    if (!library.path.starts_with(k_libraries)) {
        plan.skipped.push_back({library.path, "outside the libraries folder"});
        return;
    }
    plan.library_paths.push_back(library.path);
    if (plain_file_below(dir, library.path)) {
        plan.files.push_back(library.path);
    } else if (exists_at(dir / util::path_from_utf8(library.path))) {
        plan.skipped.push_back({library.path, "not a regular file, or reached through a link"});
    }
}

std::string loader_cache(net::LoaderType loader) {
    return "." + std::string(net::loader_name(loader));
}

// The folders between a library and "libraries" that hold nothing any more, reached from
// "libraries" through plain folders only (a link on the way ends the walk), deepest first.
void remove_empty_parents(const fs::path& dir, const std::string& relative) {
    std::vector<fs::path> folders;
    fs::path at = dir;
    const fs::path parent = util::path_from_utf8(relative).parent_path();
    for (auto part = parent.begin(); part != parent.end(); ++part) {
        at /= *part;
        if (!is_plain_folder(at)) {
            break;
        }
        folders.push_back(at);
    }
    // The first is "libraries" itself, which stays.
    for (std::size_t i = folders.size(); i > 1; --i) {
        std::error_code ec;
        if (!fs::is_empty(folders[i - 1], ec) || ec || util::remove_tree(folders[i - 1])) {
            return;
        }
    }
}

}  // namespace

std::optional<ServerRemoval> plan_server_removal(const fs::path& dir, RemoveServerJar server_jar) {
    const std::optional<ServerInstall> install = inspect(dir);
    if (!install) {
        return std::nullopt;
    }
    ServerRemoval plan;
    for (const ServerLibrary& library : install->libraries) {
        plan_library(dir, library, plan);
    }
    if (const std::string cache = loader_cache(install->loader); is_plain_folder(dir / cache)) {
        plan.folders.push_back(cache);
    }
    if (server_jar == RemoveServerJar::yes && is_plain_file(dir / "server.jar")) {
        plan.files.push_back("server.jar");
    }
    // Last: while the launch jar is there, what it names can be found again.
    plan.files.push_back(util::path_text(install->launch_jar.filename()));
    return plan;
}

Status remove_server_install(const fs::path& dir, const ServerRemoval& plan) {
    for (const std::string& folder : plan.folders) {
        const fs::path path = dir / util::path_from_utf8(folder);
        if (is_plain_folder(path)) {
            if (const std::error_code ec = util::remove_tree(path)) {
                return fail(InstallerError::io(ec, path));
            }
        }
    }
    for (const std::string& file : plan.files) {
        if (!plain_file_below(dir, file)) {
            continue;
        }
        const fs::path path = dir / util::path_from_utf8(file);
        if (const std::error_code ec = util::remove_tree(path)) {
            return fail(InstallerError::io(ec, path));
        }
    }
    for (const std::string& library : plan.library_paths) {
        remove_empty_parents(dir, library);
    }
    return {};
}

}  // namespace pellaro::actions::server
