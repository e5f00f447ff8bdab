/*
 * Sorts registry entries and version folders into what goes and what stays, then carries that plan
 * out. Entries are sorted first, because a version folder stays exactly when a kept entry starts
 * it. The removal locks, plans, rewrites the registry and deletes folders in that order, and a
 * failure at one step returns before the next begins.
 */
#include "actions/client/remove.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "actions/client/profiles.hpp"
#include "actions/folder_reading.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

bool is_ours(const std::vector<VersionInstall>& versions, const std::string& id) {
    return std::ranges::find(versions, id, &VersionInstall::id) != versions.end();
}

// Whether anything at all is at versions/<id>: a version the user pointed an entry at.
bool version_exists(const fs::path& dir, const std::string& id) {
    // The id is text read from the registry, so it is checked before it becomes part of a path.
    if (!util::is_safe_file_name(id)) {
        return false;
    }
    std::error_code ec;
    // symlink_status() looks at the link itself, so a link whose target is gone still counts as
    // something there.
    return fs::exists(fs::symlink_status(dir / "versions" / util::path_from_utf8(id), ec));
}

bool has_our_icon(const Json& entry, const std::string& icon) {
    const auto found = entry.find("icon");
    // The type is tested first because get_ref() throws on a value that is not a string. The whole
    // text must match, so an entry whose icon was changed no longer counts as ours.
    return found != entry.end() && found->is_string() &&
           found->get_ref<const std::string&>() == icon;
}

// Absent or non-string fields fall back instead of failing: under key "k", {"name": 5} gives the
// name "k", an empty version id and no game folder.
RegistryEntry entry_of(const std::string& key, const Json& value) {
    auto text = [&](const char* name) -> std::optional<std::string> {
        const auto found = value.find(name);
        if (found == value.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    return RegistryEntry{key, text("name").value_or(key), text("lastVersionId").value_or(""),
                         text("gameDir")};
}

// Files one entry by two questions: does it carry our icon, and does it start one of our versions?
// Both yes: removed. Only the version: kept as users_own. Only the icon: kept as moved if
// something exists at that version, else removed. Neither: the entry appears in no list.
void sort_entry(const fs::path& dir, const std::vector<VersionInstall>& versions,
                const std::string& key, const Json& value, LauncherRemoval& plan) {
    RegistryEntry entry = entry_of(key, value);
    const bool ours = has_our_icon(value, get_icon_string());
    if (is_ours(versions, entry.last_version_id)) {
        if (ours) {
            plan.profiles.push_back(std::move(entry));
        } else {
            plan.kept_profiles.push_back({std::move(entry), KeptProfile::Reason::users_own});
        }
    } else if (ours) {
        if (version_exists(dir, entry.last_version_id)) {
            plan.kept_profiles.push_back({std::move(entry), KeptProfile::Reason::moved});
        } else {
            plan.profiles.push_back(std::move(entry));
        }
    }
}

// Reads plan.kept_profiles, so every entry must have been sorted before. Entries due for removal
// don't hold a version back: if "A" is removed and "B" is kept, both starting "v1", then "v1"
// stays with started_by {"B"}.
void sort_versions(const std::vector<VersionInstall>& versions, LauncherRemoval& plan) {
    for (const VersionInstall& version : versions) {
        KeptVersion kept{version.id, {}};
        for (const KeptProfile& profile : plan.kept_profiles) {
            if (profile.entry.last_version_id == version.id) {
                kept.started_by.push_back(profile.entry.name);
            }
        }
        if (kept.started_by.empty()) {
            plan.versions.push_back(version.id);
        } else {
            plan.kept_versions.push_back(std::move(kept));
        }
    }
}

// The folder's other files first and its profile last: while the profile is there, the folder
// is still told as ours.
Status remove_version_folder(const fs::path& versions_dir, const std::string& id) {
    const fs::path folder = versions_dir / util::path_from_utf8(id);
    const fs::path profile = util::path_from_utf8(id + ".json");
    std::error_code ec;
    // The paths are collected before anything is deleted, so the folder does not change under the
    // iterator.
    std::vector<fs::path> others;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() != profile) {
            others.push_back(it->path());
        }
    }
    // A failed increment also ends the loop, so without this check a partial listing would pass
    // for a complete one.
    if (ec) {
        return fail(InstallerError::io(ec, folder));
    }
    others.push_back(folder / profile);
    others.push_back(folder);
    for (const fs::path& path : others) {
        if (const std::error_code removed = util::remove_tree(path)) {
            return fail(InstallerError::io(removed, path));
        }
    }
    return {};
}

}  // namespace

Result<LauncherRemoval> plan_launcher_removal(const fs::path& dir) {
    TRY_ASSIGN(const LauncherInstalls installs, inspect(dir));
    LauncherRemoval plan;
    TRY_ASSIGN(const std::optional<Registry> registry, read_profiles(dir, k_max_registry_bytes));
    if (registry) {
        plan.registry = registry->file;
        // The const operator[] needs the key to exist; Registry promises a "profiles" object.
        for (const auto& [key, value] : registry->document["profiles"].items()) {
            if (value.is_object()) {
                sort_entry(dir, installs.versions, key, value, plan);
            }
        }
    }
    sort_versions(installs.versions, plan);
    return plan;
}

Result<LauncherRemoval> remove_launcher_install(const fs::path& dir) {
    // Taken before planning and held until return, so other installs that honour the lock cannot
    // change the registry between the plan and the last deletion. It is empty when there is no
    // registry, and version folders are then still removed.
    TRY_ASSIGN(const std::optional<RegistryLock> held, lock_profiles(dir));
    TRY_ASSIGN(LauncherRemoval plan, plan_launcher_removal(dir));
    if (held && !plan.profiles.empty()) {
        std::vector<std::string> keys;
        for (const RegistryEntry& entry : plan.profiles) {
            keys.push_back(entry.key);
        }
        // Entries go before folders: if a deletion fails later, no removed entry is left pointing
        // at a missing version, and the next run can still find the remaining folders through
        // inspect().
        TRY(remove_profile_entries(*held, keys));
    }
    for (const std::string& id : plan.versions) {
        TRY(remove_version_folder(dir / "versions", id));
    }
    return plan;
}

}  // namespace pellaro::actions::client
