/*
 * Deletes one version folder, but only after a new inspect() lists it with no registry entry
 * attached. Doubt of any kind answers false, while a failed inspection or deletion is returned as
 * an error.
 */
#include "actions/client/prune.hpp"

#include <algorithm>

#include "actions/client/inspect.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {

Result<bool> remove_unused_version(const std::filesystem::path& dir, const std::string& id) {
    TRY_ASSIGN(const LauncherInstalls installs, inspect(dir));
    // Without a readable registry nobody can tell whether an entry still starts the folder.
    if (!installs.registry || installs.registry_problem) {
        return false;
    }
    const auto found = std::ranges::find(installs.versions, id, &VersionInstall::id);
    // An id that inspect() does not list is left alone, even when a folder of that name exists.
    if (found == installs.versions.end() || !found->profiles.empty()) {
        return false;
    }
    const std::filesystem::path folder = dir / "versions" / util::path_from_utf8(id);
    if (const std::error_code ec = util::remove_tree(folder)) {
        return fail(InstallerError::io(ec, folder));
    }
    return true;
}

}  // namespace pellaro::actions::client
