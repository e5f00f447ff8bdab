#include "actions/server/prune.hpp"

#include <algorithm>
#include <system_error>

#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;

bool named_by(const ServerInstall& install, const std::string& path) {
    return std::ranges::find(install.libraries, path, &ServerLibrary::path) !=
           install.libraries.end();
}

// Every part from the server folder down is a plain folder, and the last a regular file: a link
// anywhere would let the removal reach outside the libraries.
bool is_plain_library_file(const fs::path& dir, const std::string& path) {
    fs::path at = dir;
    const fs::path relative = util::path_from_utf8(path);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        at /= *part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        const bool last = std::next(part) == relative.end();
        if (ec || (last ? !fs::is_regular_file(status) : !fs::is_directory(status))) {
            return false;
        }
    }
    return true;
}

bool removable(const fs::path& dir, const ServerLibrary& library) {
    return library.state != LibraryState::outside && library.path.starts_with(k_libraries) &&
           util::is_safe_relative_path(library.path) && is_plain_library_file(dir, library.path);
}

}  // namespace

std::vector<std::string> remove_unnamed_libraries(const fs::path& dir, const ServerInstall& before,
                                                  const ServerInstall& after) {
    std::vector<std::string> removed;
    for (const ServerLibrary& library : before.libraries) {
        if (named_by(after, library.path) || !removable(dir, library)) {
            continue;
        }
        const fs::path file = dir / util::path_from_utf8(library.path);
        // The careful removal of the file system layer: a link that took the file's place since
        // the check is not followed, and stays.
        util::remove_files_where(file.parent_path(),
                                 [&](const fs::path& name) { return name == file.filename(); });
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file, ec))) {
            removed.push_back(library.path);
        }
    }
    return removed;
}

}  // namespace pellaro::actions::server
