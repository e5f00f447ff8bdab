#pragma once
// Taking away what this program made in an official launcher folder, and only that, told from
// the folder's contents as inspect() tells it: the registry entries that carry the program's
// icon and start one of its version folders, then those version folders that no remaining entry
// starts. The vanilla versions, other installers' versions and the user's own entries stay.
// Synchronous; one removal at a time takes the registry's lock.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/client/inspect.hpp"
#include "errors.hpp"

namespace pellaro::actions::client {

// An entry or version folder that stays, and why.
struct KeptProfile {
    RegistryEntry entry;
    enum class Reason {
        moved,      // ours, pointed by the user at a version this program did not make
        users_own,  // made by the user (not our icon), starting one of our versions
    } reason = Reason::moved;
};

struct KeptVersion {
    std::string id;
    std::vector<std::string> started_by;  // names of the remaining entries that start it
};

// What a removal takes away (or would), and what it leaves and why.
struct LauncherRemoval {
    std::optional<std::filesystem::path> registry;  // the registry file, when there is one
    std::vector<RegistryEntry> profiles;            // entries to take out, in registry order
    std::vector<std::string> versions;              // ids of version folders to remove
    std::vector<KeptProfile> kept_profiles;
    std::vector<KeptVersion> kept_versions;

    bool empty() const { return profiles.empty() && versions.empty(); }
};

// What remove_launcher_install() would take away in `dir` now; changes nothing. An entry with the
// program's icon whose version folder is gone is taken out too (its install was half removed).
// Fails when "versions" cannot be listed or the registry cannot be read: which entries start
// which version is then unknown.
Result<LauncherRemoval> plan_launcher_removal(const std::filesystem::path& dir);

// Takes the registry's lock, plans again from what is there then, takes the entries out of the
// registry in one replacement and then removes the version folders, each one's profile last,
// so that a removal cut short is finished by the next. Every check runs before the first
// change; answers what was removed.
Result<LauncherRemoval> remove_launcher_install(const std::filesystem::path& dir);

}  // namespace pellaro::actions::client
