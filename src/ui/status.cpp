/*
 * Collects what is installed in a folder and compares each install's loader with the versions the
 * metadata service lists. folder_status() runs the launcher, instance and server readers in turn
 * and hands them one LoaderLists, so installs of the same generation and loader share a single
 * request. A service failure ends up in the UpdateCheck of the install concerned and does not stop
 * the others from being reported.
 */
#include "ui/status.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "actions/folder_reading.hpp"
#include "net/meta.hpp"
#include "ui/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// The list must not be empty, since front() is read without a test; check() sees to that. With a
// list of 0.16.2, 0.16.1, an installed 0.16.2 is up to date, 0.16.1 has a newer one available, and
// 0.15.0 is unlisted.
UpdateCheck::State state_of(const std::vector<net::LoaderVersion>& list,
                            const std::string& installed) {
    if (list.front().version == installed) {
        return UpdateCheck::State::up_to_date;
    }
    const bool listed = std::ranges::any_of(
        list, [&](const net::LoaderVersion& v) { return v.version == installed; });
    return listed ? UpdateCheck::State::available : UpdateCheck::State::unlisted;
}

// The loader lists asked so far, so that each is asked once.
class LoaderLists {
  public:
    UpdateCheck check(net::Generation generation, net::LoaderType loader,
                      const std::string& installed) {
        // The reference points into m_lists and stays valid when later lists are added, because a
        // std::map does not move its elements.
        const Result<std::vector<net::LoaderVersion>>& list = fetch(generation, loader);
        if (!list) {
            return {UpdateCheck::State::failed, "", list.error().message(), ""};
        }
        // An empty list is a successful answer, but there is no newest version to compare with, so
        // it is reported as a failure before front() is used.
        if (list->empty()) {
            return {UpdateCheck::State::failed, "",
                    "The metadata service lists no " +
                        std::string(net::loader_display_name(loader)) + " Loader versions",
                    ""};
        }
        UpdateCheck update{state_of(*list, installed), list->front().version, "", ""};
        auto target = update_target(*list, installed);
        // `target` stays empty when it would be the installed version, and update_offered() relies
        // on that. It is worked out apart from the state, so the two need not agree.
        if (target && *target != installed) {
            update.target = std::move(*target);
        }
        return update;
    }

  private:
    const Result<std::vector<net::LoaderVersion>>& fetch(net::Generation generation,
                                                         net::LoaderType loader) {
        const auto key = std::make_pair(generation, loader);
        auto found = m_lists.find(key);
        // A failed fetch is stored like a good one, so a service that cannot be reached is not
        // asked again for every install with the same key.
        if (found == m_lists.end()) {
            found = m_lists.emplace(key, net::fetch_loader_versions_type(generation, loader)).first;
        }
        return found->second;
    }

    std::map<std::pair<net::Generation, net::LoaderType>, Result<std::vector<net::LoaderVersion>>>
        m_lists;
};

Result<std::optional<LauncherStatus>> launcher_status(const fs::path& dir, LoaderLists& lists) {
    if (!actions::client::is_launcher_folder(dir)) {
        return std::nullopt;
    }
    TRY_ASSIGN(actions::client::LauncherInstalls installs, actions::client::inspect(dir));
    // A launcher folder without versions or moved profiles of this program is reported like a
    // folder that is no launcher folder.
    if (installs.versions.empty() && installs.moved_profiles.empty()) {
        return std::nullopt;
    }
    LauncherStatus status{std::move(installs), {}};
    // One check is added for each version in the same order, so updates[i] belongs to
    // installs.versions[i]. The loop reads status.installs, as `installs` was moved from above.
    for (const auto& version : status.installs.versions) {
        status.updates.push_back(
            lists.check(version.generation, version.loader, version.loader_version));
    }
    return status;
}

std::vector<InstanceStatus> instance_statuses(const fs::path& dir, LoaderLists& lists) {
    std::vector<actions::prism_pack::InstanceInstall> found;
    if (auto own = actions::prism_pack::inspect(dir)) {
        found.push_back(std::move(*own));
    } else {
        found = actions::prism_pack::inspect_children(dir);
    }
    std::vector<InstanceStatus> statuses;
    for (auto& install : found) {
        // The check has to come before the install is moved into the list below, because it reads
        // the install's fields.
        UpdateCheck update =
            lists.check(install.generation, install.loader, install.loader_version);
        statuses.push_back({std::move(install), std::move(update)});
    }
    return statuses;
}

std::optional<ServerStatus> server_status(const fs::path& dir, LoaderLists& lists) {
    auto install = actions::server::inspect(dir);
    if (!install) {
        return std::nullopt;
    }
    ServerStatus status{std::move(*install), {}, ""};
    // A server folder records no generation: the service's default one is asked.
    status.update = lists.check(std::nullopt, status.install.loader, status.install.loader_version);
    // The records are fetched apart from the loader list, so either can fail alone. Without them
    // the libraries are not compared, and the reason is kept next to a status that is otherwise
    // complete.
    auto records = actions::server::fetch_library_records(status.install);
    if (records) {
        actions::server::check_libraries(dir, status.install, *records);
    } else {
        status.library_check_error = records.error().message();
    }
    return status;
}

}  // namespace

bool FolderStatus::nothing_installed() const {
    return !launcher && instances.empty() && !server;
}

// The launcher has a list of checks, one per version, while an instance and a server have one
// each. A single offer among them is enough.
bool FolderStatus::update_offered() const {
    const auto offered = [](const auto& status) { return status.update.update_offered(); };
    return (launcher && std::ranges::any_of(launcher->updates, &UpdateCheck::update_offered)) ||
           std::ranges::any_of(instances, offered) || (server && offered(*server));
}

Result<FolderStatus> folder_status(const fs::path& dir) {
    TRY(actions::check_folder(dir));
    // Lives for this call only, so the next call asks the service afresh. Two instances with the
    // same generation and loader cost one request here.
    LoaderLists lists;
    FolderStatus status;
    status.dir = dir;
    TRY_ASSIGN(status.launcher, launcher_status(dir, lists));
    status.instances = instance_statuses(dir, lists);
    status.server = server_status(dir, lists);
    return status;
}

}  // namespace pellaro::ui
