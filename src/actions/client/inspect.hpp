#pragma once
// What this program made in an official launcher folder, told from the folder's contents alone:
// a version folder is ours when its profile names the project's intermediary library and a loader
// library, a registry entry when it starts such a version or carries the program's icon. Names
// (of folders, of entries) decide nothing. Reads files only and changes nothing; links are not
// followed out of the folder. Synchronous; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::actions::client {

// An entry of the launcher's profile registry.
struct RegistryEntry {
    std::string key;                      // its key in "profiles"
    std::string name;                     // its "name", or the key when it has none
    std::string last_version_id;          // its "lastVersionId"; empty when missing
    std::optional<std::string> game_dir;  // its "gameDir": the profile's own game folder
};

// A loader version folder this program wrote, with what it tells.
struct VersionInstall {
    std::string id;                    // the folder's name, equal to the profile's "id"
    std::string game_version;          // the vanilla profile's name without "-gen<N>"
    std::string intermediary_version;  // the version of the project's intermediary library
    net::LoaderType loader = net::LoaderType::fabric;
    std::string loader_version;
    std::optional<std::uint32_t> generation;  // from the vanilla profile's "-gen<N>"
    std::string vanilla_id;                   // the profile's "inheritsFrom"
    bool vanilla_present = false;             // versions/<vanilla_id>/<vanilla_id>.json names it
    bool plix = false;                        // the profile starts the Plix agent
    bool plix_jar_present = false;            // versions/<id>/plix.jar is a file
    std::vector<RegistryEntry> profiles;      // registry entries that start this version
};

struct LauncherInstalls {
    std::optional<std::filesystem::path> registry;  // the registry file that was read
    std::optional<std::string> registry_problem;    // why it could not be read
    std::vector<VersionInstall> versions;           // by id
    // Entries with the program's icon whose "lastVersionId" names none of `versions`: made by
    // this program and pointed elsewhere since.
    std::vector<RegistryEntry> moved_profiles;
};

// Whether `dir` has what a launcher folder has: a "versions" folder or a profile registry.
bool is_launcher_folder(const std::filesystem::path& dir);

// The installs of this program in the launcher folder `dir`. A registry that cannot be read is
// reported in `registry_problem`, a version folder that cannot be read (too large, not JSON, a
// link) is left out. Fails only when "versions" exists but cannot be listed.
Result<LauncherInstalls> inspect(const std::filesystem::path& dir);

}  // namespace pellaro::actions::client
