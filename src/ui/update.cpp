/*
 * Brings the loader installs in one folder to a target version in two phases, planning and then
 * writing. update_folder() has plan_folder() collect launcher versions, instances and a server as
 * Planned records, each pairing a result entry with a ready install request; the three planners
 * share one TargetVersions, which answers the version to go to. The plans then run in that order,
 * and run_update() picks the follow-up work for each kind. Planning has to finish first, so that a
 * version that cannot be resolved stops the run while nothing has been installed yet.
 */
#include "ui/update.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "actions/client/inspect.hpp"
#include "actions/client/profiles.hpp"
#include "actions/client/prune.hpp"
#include "actions/folder_reading.hpp"
#include "actions/prism_pack/inspect.hpp"
#include "actions/server/inspect.hpp"
#include "actions/server/prune.hpp"
#include "i18n/i18n.hpp"
#include "net/meta.hpp"
#include "ui/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;
using actions::IncludePlix;

// The loader lists asked so far, so that each generation and loader kind is asked once.
class TargetVersions {
  public:
    explicit TargetVersions(LoaderChoice choice) : m_choice(std::move(choice)) {}

    // With an explicit choice `installed` plays no part: the choice is looked up in the list, so
    // it can also lead to an older loader, and one install whose list lacks it fails the whole
    // plan. Without a choice, update_target() weighs `installed` against the list.
    Result<std::string> target(net::Generation generation, net::LoaderType loader,
                               const std::string& installed) {
        auto found = m_lists.find({generation, loader});
        if (found == m_lists.end()) {
            found = m_lists
                        .emplace(std::make_pair(generation, loader),
                                 net::fetch_loader_versions_type(generation, loader))
                        .first;
        }
        TRY_ASSIGN(const std::vector<net::LoaderVersion>& list, found->second);
        if (m_choice) {
            TRY_ASSIGN(const net::LoaderVersion chosen, get_loader_version(*m_choice, list));
            return chosen.version;
        }
        return update_target(list, installed);
    }

  private:
    LoaderChoice m_choice;
    // Holds the whole Result and not just the list, so a failed fetch is kept as well and would be
    // returned again rather than repeated.
    std::map<std::pair<net::Generation, net::LoaderType>, Result<std::vector<net::LoaderVersion>>>
        m_lists;
};

// One install to bring up to date, with the request that does it.
struct Planned {
    InstallUpdate update;
    InstallRequest request;
    std::vector<std::string> profile_keys;  // client: the entries to switch, one install each
    // Set by plan_server() alone and read by update_server(), which needs the state from before
    // the install to tell which libraries were the old version's.
    std::optional<actions::server::ServerInstall> server_before;
};

// Fills the result entry and the request from the same values, so that what is reported and what
// is installed cannot differ. `place` only goes into the entry, while `dir` is where the request
// works. Settings particular to one kind are left to the calling planner.
Result<Planned> planned(InstallKind kind, std::string place, const fs::path& dir,
                        std::string game_version, net::LoaderType loader,
                        net::Generation generation, bool plix, std::string from,
                        TargetVersions& targets) {
    TRY_ASSIGN(std::string to, targets.target(generation, loader, from));
    Planned plan;
    // The game version is copied here and moved into the request below, so the two statements
    // cannot change places. The three empty braces are the profiles, the report and the removed
    // paths, which are filled when the update runs.
    plan.update = InstallUpdate{kind, std::move(place), game_version, loader, generation, plix,
                                from, std::move(to),    {},           {},     {}};
    plan.request.kind = kind;
    plan.request.game_version = std::move(game_version);
    plan.request.loader = loader;
    plan.request.loader_version = plan.update.to;
    plan.request.generation = generation;
    plan.request.dir = dir;
    plan.request.include_plix = plix ? IncludePlix::yes : IncludePlix::no;
    return plan;
}

Status plan_launcher(const fs::path& dir, TargetVersions& targets, std::vector<Planned>& plans) {
    if (!actions::client::is_launcher_folder(dir)) {
        return {};
    }
    TRY_ASSIGN(const actions::client::LauncherInstalls installs, actions::client::inspect(dir));
    // An unreadable registry only matters when there are versions to update, because the profiles
    // that start them would be unknown. Without versions this planner adds nothing and the next
    // ones still get their turn.
    if (installs.registry_problem && !installs.versions.empty()) {
        return fail("The launcher profiles cannot be read: " + *installs.registry_problem);
    }
    for (const auto& version : installs.versions) {
        TRY_ASSIGN(Planned plan, planned(InstallKind::client, version.id, dir, version.game_version,
                                         version.loader, version.generation, version.plix,
                                         version.loader_version, targets));
        for (const auto& profile : version.profiles) {
            plan.profile_keys.push_back(profile.key);
        }
        plan.request.client.vanilla_folder = actions::client::VanillaFolder::keep;
        // A version that no profile starts is updated without generating one, so the launcher does
        // not gain an entry it did not have.
        if (plan.profile_keys.empty()) {
            plan.request.client.generate_profile = actions::GenerateProfile::no;
        }
        plans.push_back(std::move(plan));
    }
    return {};
}

Status plan_instances(const fs::path& dir, TargetVersions& targets, std::vector<Planned>& plans) {
    std::vector<actions::prism_pack::InstanceInstall> found;
    // A folder that is itself an instance yields just that one; its children are looked at only
    // when it is not, as with the folder that holds all instances.
    if (auto own = actions::prism_pack::inspect(dir)) {
        found.push_back(std::move(*own));
    } else {
        found = actions::prism_pack::inspect_children(dir);
    }
    for (auto& instance : found) {
        TRY_ASSIGN(Planned plan,
                   planned(InstallKind::mmc, util::path_text(instance.folder), instance.folder,
                           instance.game_version, instance.loader, instance.generation,
                           instance.plix_version.has_value(), instance.loader_version, targets));
        plan.request.mmc.target = InstanceTarget::existing_instance;
        plans.push_back(std::move(plan));
    }
    return {};
}

Status plan_server(const fs::path& dir, TargetVersions& targets, std::vector<Planned>& plans) {
    auto install = actions::server::inspect(dir);
    if (!install) {
        return {};
    }
    // A server folder records no generation: the service's default one serves it.
    TRY_ASSIGN(Planned plan, planned(InstallKind::server, util::path_text(dir), dir,
                                     install->game_version, install->loader, std::nullopt,
                                     install->plix, install->loader_version, targets));
    // Moved only now, because the call above still reads the fields of `install`.
    plan.server_before = std::move(*install);
    plans.push_back(std::move(plan));
    return {};
}

// A planner that finds nothing of its kind succeeds without adding a plan, so one folder may give
// plans of several kinds. Only when all three add nothing is that an error.
Result<std::vector<Planned>> plan_folder(const fs::path& dir, const LoaderChoice& choice) {
    TRY(actions::check_folder(dir));
    TargetVersions targets(choice);
    std::vector<Planned> plans;
    TRY(plan_launcher(dir, targets, plans));
    TRY(plan_instances(dir, targets, plans));
    TRY(plan_server(dir, targets, plans));
    if (plans.empty()) {
        return fail("Nothing installed by Pellaro Installer in " + util::path_text(dir) +
                    " to update");
    }
    return plans;
}

Result<actions::InstallReport> run_request(const InstallRequest& request,
                                           const ProgressSender& progress) {
    TRY_ASSIGN(InstallOutcome outcome, install_with_report(request, progress));
    // The report is required because InstallUpdate::updated() is decided by its presence, and the
    // callers read its list of written paths without a further check.
    if (!outcome.report) {
        return fail("The update made no report of what it wrote");
    }
    return std::move(*outcome.report);
}

// The version folder that the registry entry `key` in `dir` starts now.
Result<std::string> started_by(const fs::path& dir, const std::string& key) {
    TRY_ASSIGN(const auto registry,
               actions::client::read_profiles(dir, actions::client::k_max_registry_bytes));
    std::optional<std::string> id;
    if (registry) {
        const auto& profiles = registry->document["profiles"];
        const auto entry = profiles.find(key);
        if (entry != profiles.end()) {
            id = actions::string_at(*entry, "lastVersionId");
        }
    }
    // No registry, no such entry and an entry without "lastVersionId" all end here with the same
    // message.
    if (!id) {
        return fail("The launcher profile " + key + " is no longer in the registry");
    }
    return *id;
}

// The other entries that started the old version are pointed at what the first one starts now,
// in the registry only: another install would write the new version folder again while the
// first entry already starts it, and a failure there would leave that entry without its folder.
Status switch_other_profiles(const Planned& plan, const actions::InstallReport& report) {
    const fs::path& dir = plan.request.dir;
    // `held` lives until the function returns and is passed to every rewrite below, so the id is
    // read and the entries are changed under one lock.
    TRY_ASSIGN(const auto held, actions::client::lock_profiles(dir));
    if (!held) {
        return fail(i18n::translate("client.error.could_not_find_launcher_profiles_json"));
    }
    // The id is read back from the entry that the install has just switched instead of being built
    // here, so the other entries get exactly the same folder. This needs at least one key, which
    // the caller has checked.
    TRY_ASSIGN(const std::string id, started_by(dir, plan.profile_keys.front()));
    net::MinecraftVersion game_version;
    game_version.id = report.game_version;
    // Starts at 1 because the install itself switched entry 0: with keys a, b and c, the id comes
    // from a, and b and c are rewritten.
    for (std::size_t i = 1; i < plan.profile_keys.size(); ++i) {
        actions::client::ProfileSettings settings;
        settings.name = plan.profile_keys[i];
        TRY(actions::client::update_profiles(*held, id, game_version, report.loader,
                                             report.generation.value_or(0), settings));
    }
    return {};
}

// One install for the first entry, which keeps its key and is switched by the same rules as a
// second install; the others follow in the registry. The old folder goes once none of them
// starts it.
Status update_launcher_version(Planned& plan, const ProgressSender& progress) {
    InstallRequest request = plan.request;
    // Without a key the request keeps the GenerateProfile::no set during planning. The name is set
    // on a copy, so the plan's own request stays unchanged.
    if (!plan.profile_keys.empty()) {
        request.client.profile.name = plan.profile_keys.front();
    }
    TRY_ASSIGN(plan.update.report, run_request(request, progress));
    if (plan.profile_keys.size() > 1) {
        TRY(switch_other_profiles(plan, *plan.update.report));
    }
    plan.update.profiles = plan.profile_keys;
    const std::string old_folder = "versions/" + plan.update.place;
    // Reinstalling can produce the same folder name. If `place` is "abc" and the report lists
    // "versions/abc", that folder now holds the new version, and the removal below must not be
    // reached.
    if (std::ranges::find(plan.update.report->written, old_folder) !=
        plan.update.report->written.end()) {
        return {};  // the new version has the old one's name: it was written over
    }
    // Comes after all profiles were switched, since an entry still on the old version would keep
    // its folder in use. A failed switch returns earlier, so the old folder is then still there. A
    // folder that was not removed is no error; it is just not listed.
    TRY_ASSIGN(const bool removed,
               actions::client::remove_unused_version(plan.request.dir, plan.update.place));
    if (removed) {
        plan.update.removed.push_back(old_folder);
    }
    return {};
}

Status update_server(Planned& plan, const ProgressSender& progress) {
    TRY_ASSIGN(plan.update.report, run_request(plan.request, progress));
    // Only a launch jar of the new version that reads back lets the old libraries go.
    const auto after = actions::server::inspect(plan.request.dir);
    // When this does not hold, the update still succeeds and `removed` stays empty.
    if (after && after->loader_version == plan.update.to) {
        plan.update.removed = actions::server::remove_unnamed_libraries(
            plan.request.dir, *plan.server_before, *after);
    }
    return {};
}

Status run_update(Planned& plan, const ProgressSender& progress) {
    switch (plan.request.kind) {
        case InstallKind::client:
            return update_launcher_version(plan, progress);
        case InstallKind::server:
            return update_server(plan, progress);
        // Instances need no work after the install, so they leave the switch for the plain request
        // below.
        case InstallKind::mmc:
            break;
    }
    TRY_ASSIGN(plan.update.report, run_request(plan.request, progress));
    return {};
}

}  // namespace

// True for an empty list as well, though update_folder() never returns one: plan_folder() fails
// when there is nothing to update.
bool FolderUpdate::nothing_to_do() const {
    return std::ranges::none_of(installs, &InstallUpdate::updated);
}

Result<FolderUpdate> update_folder(const fs::path& dir, const LoaderChoice& choice,
                                   const ProgressSender& progress) {
    // Every install is planned, its loader list asked, before the first one is written.
    TRY_ASSIGN(std::vector<Planned> plans, plan_folder(dir, choice));
    FolderUpdate result{dir, {}};
    for (Planned& plan : plans) {
        // Compares for difference, not for newer, so a chosen older version is installed too. An
        // install that names no version has an empty `from` and is updated.
        if (plan.update.from != plan.update.to) {
            TRY(run_update(plan, progress));
        }
        // Skipped installs are listed as well, without a report, which is how nothing_to_do()
        // tells them apart. The plan's entry is moved out, so it must not be used after this.
        result.installs.push_back(std::move(plan.update));
    }
    return result;
}

}  // namespace pellaro::ui
