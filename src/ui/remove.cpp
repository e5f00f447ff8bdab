/*
 * Plans what can be taken out of a folder and, once confirmed, removes it. plan() only reads and
 * fills a FolderRemoval; remove_installs() returns that as the preview or acts on it, the
 * launcher's part first and then the server's.
 */
#include "ui/remove.hpp"

#include <system_error>

#include "actions/folder_reading.hpp"
#include "actions/prism_pack/inspect.hpp"
#include "util/utf8.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// A folder that is itself an instance is the sole answer; its subfolders are inspected only when
// it is not one.
std::vector<fs::path> instance_folders(const fs::path& dir) {
    std::vector<fs::path> folders;
    if (auto own = actions::prism_pack::inspect(dir)) {
        folders.push_back(own->folder);
        return folders;
    }
    for (const auto& install : actions::prism_pack::inspect_children(dir)) {
        folders.push_back(install.folder);
    }
    return folders;
}

Result<FolderRemoval> plan(const fs::path& dir, actions::server::RemoveServerJar server_jar) {
    TRY(actions::check_folder(dir));
    FolderRemoval removal;
    removal.dir = dir;
    if (actions::client::is_launcher_folder(dir)) {
        TRY_ASSIGN(auto launcher, actions::client::plan_launcher_removal(dir));
        // Profiles or versions that are kept are worth telling the user about, so the plan stays
        // even with nothing to remove. It is left out when all three are empty.
        if (!launcher.empty() || !launcher.kept_profiles.empty() ||
            !launcher.kept_versions.empty()) {
            removal.launcher = std::move(launcher);
        }
    }
    removal.server = actions::server::plan_server_removal(dir, server_jar);
    removal.instances = instance_folders(dir);
    return removal;
}

}  // namespace

// Instances do not count, as they are only named: a folder holding nothing else has nothing to
// remove.
bool FolderRemoval::nothing_to_remove() const {
    return (!launcher || launcher->empty()) && !server;
}

Result<FolderRemoval> remove_installs(const fs::path& dir,
                                      actions::server::RemoveServerJar server_jar,
                                      Confirmed confirmed) {
    TRY_ASSIGN(FolderRemoval removal, plan(dir, server_jar));
    if (confirmed == Confirmed::no) {
        return removal;
    }
    removal.confirmed = Confirmed::yes;
    if (removal.launcher) {
        // Planned again under the registry's lock: another run may have changed it since.
        TRY_ASSIGN(removal.launcher, actions::client::remove_launcher_install(dir));
    }
    // Uses the plan made at the start, unlike the launcher's part. It is not reached when the
    // launcher's removal failed.
    if (removal.server) {
        TRY(actions::server::remove_server_install(dir, *removal.server));
    }
    return removal;
}

}  // namespace pellaro::ui
