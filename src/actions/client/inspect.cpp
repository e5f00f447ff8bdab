/*
 * Rebuilds the list of installs from the launcher folder's contents: version folders are listed
 * and sorted, each profile that fits becomes a VersionInstall, and registry entries are then
 * attached to these by version id. The versions have to be collected before the registry is read,
 * because an entry is matched against the list gathered so far. A version folder that does not fit
 * is skipped silently, a registry failure is kept as text in the result, and a failed listing of
 * "versions" ends the whole call.
 */
#include "actions/client/inspect.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "actions/client/client.hpp"
#include "actions/client/profiles.hpp"
#include "actions/folder_reading.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Four characters long: read_vanilla_name() skips it with a literal 4, so the two change together.
constexpr std::string_view k_generation_infix = "-gen";
// A launcher folder holds a few hundred versions at most; a folder with more is not walked on.
constexpr std::size_t k_max_version_folders = 10000;

struct LoaderLibrary {
    net::LoaderType loader;
    std::string_view prefix;
};
// Each prefix ends in its colon, so that the rest of the library name is the bare version:
// "net.fabricmc:fabric-loader:0.16.0" leaves "0.16.0".
constexpr LoaderLibrary k_loader_libraries[] = {
    {net::LoaderType::fabric, "net.fabricmc:fabric-loader:"},
    {net::LoaderType::quilt, "org.quiltmc:quilt-loader:"},
};

std::optional<std::uint32_t> parse_generation(std::string_view digits) {
    // Ten digits are enough for UINT32_MAX (4294967295) and too few to overflow stoull, which
    // would throw. 9999999999 passes here and is refused by the range check below.
    if (digits.empty() || digits.size() > 10 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::uint64_t value = std::stoull(std::string(digits));
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// "1.8.9-gen2" is game version 1.8.9 of generation 2; a name without the suffix is the game
// version alone.
void read_vanilla_name(VersionInstall& install) {
    // The last infix counts: "a-gen1-gen2" is game version "a-gen1" of generation 2.
    const std::size_t at = install.vanilla_id.rfind(k_generation_infix);
    if (at != std::string::npos) {
        if (auto generation =
                parse_generation(std::string_view(install.vanilla_id).substr(at + 4))) {
            install.generation = generation;
            install.game_version = install.vanilla_id.substr(0, at);
            return;
        }
    }
    // Also reached when no number follows the infix: "1.8.9-genx" stays whole as the game version
    // and the generation stays unset.
    install.game_version = install.vanilla_id;
}

// The intermediary and loader libraries; false when either is missing.
bool read_libraries(const Json& profile, VersionInstall& install) {
    const auto libraries = profile.find("libraries");
    if (libraries == profile.end() || !libraries->is_array()) {
        return false;
    }
    bool intermediary = false;
    bool loader = false;
    // The walk does not stop at a match, so of several loader or intermediary libraries the last
    // one listed is reported.
    for (const Json& library : *libraries) {
        const std::optional<std::string> name = string_at(library, "name");
        if (!name) {
            continue;
        }
        if (name->starts_with(k_intermediary_prefix)) {
            install.intermediary_version = name->substr(k_intermediary_prefix.size());
            intermediary = true;
        }
        for (const auto& [type, prefix] : k_loader_libraries) {
            if (name->starts_with(prefix)) {
                install.loader = type;
                install.loader_version = name->substr(prefix.size());
                loader = true;
            }
        }
    }
    return intermediary && loader;
}

// The agent argument the install puts first in "arguments"."jvm".
bool starts_plix(const Json& profile) {
    const auto arguments = profile.find("arguments");
    if (arguments == profile.end() || !arguments->is_object()) {
        return false;
    }
    const auto jvm = arguments->find("jvm");
    if (jvm == arguments->end() || !jvm->is_array()) {
        return false;
    }
    // Looks at every position, not just the first, so that an argument put in front of the agent's
    // later does not hide it. The folder part of the agent path is not compared.
    return std::ranges::any_of(*jvm, [](const Json& argument) {
        if (!argument.is_string()) {
            return false;
        }
        const auto& text = argument.get_ref<const std::string&>();
        return text.starts_with("-javaagent:") && text.ends_with(k_agent_file);
    });
}

fs::path profile_file(const fs::path& versions_dir, const std::string& id) {
    // ".json" is appended to the id as text: replacing the extension of "1.8.9" would give
    // "1.8.json".
    return versions_dir / util::path_from_utf8(id) / util::path_from_utf8(id + ".json");
}

// Whether the vanilla profile the loader profile inherits from is there: a folder of that name
// whose profile has that "id". The name comes from a file and is checked before it is joined.
bool vanilla_present(const fs::path& versions_dir, const std::string& vanilla_id) {
    if (!util::is_safe_file_name(vanilla_id)) {
        return false;
    }
    auto vanilla = read_json_file(profile_file(versions_dir, vanilla_id));
    return vanilla && string_at(*vanilla, "id") == vanilla_id;
}

std::optional<VersionInstall> read_version_folder(const fs::path& versions_dir,
                                                  const std::string& folder) {
    auto profile = read_json_file(profile_file(versions_dir, folder));
    // A folder that was copied or renamed still carries the old "id" and is left out; so is a
    // profile without an "id", since an empty optional equals no string.
    if (!profile || string_at(*profile, "id") != folder) {
        return std::nullopt;
    }
    VersionInstall install;
    install.id = folder;
    if (!read_libraries(*profile, install)) {
        return std::nullopt;
    }
    // A profile without "inheritsFrom" is still reported, with an empty vanilla id and game
    // version.
    install.vanilla_id = string_at(*profile, "inheritsFrom").value_or("");
    read_vanilla_name(install);
    install.vanilla_present = vanilla_present(versions_dir, install.vanilla_id);
    install.plix = starts_plix(*profile);
    install.plix_jar_present =
        is_plain_file(versions_dir / util::path_from_utf8(folder) / std::string(k_agent_file));
    return install;
}

// The folders directly in "versions" that are folders themselves (a link is none of ours).
Result<std::vector<std::string>> version_folders(const fs::path& versions_dir) {
    std::vector<std::string> names;
    // No "versions" folder means no installs rather than an error, so inspect() still goes on to
    // the registry.
    if (!is_plain_folder(versions_dir)) {
        return names;
    }
    std::error_code ec;
    fs::directory_iterator it(versions_dir, ec);
    // A failed open or step sets ec and ends the loop, hence the check after it. The limit counts
    // accepted folders, so stray files do not use it up.
    for (; !ec && it != fs::directory_iterator() && names.size() < k_max_version_folders;
         it.increment(ec)) {
        const std::string name = util::path_text(it->path().filename());
        // Later steps rebuild the path from this text, so a name that does not survive the way to
        // UTF-8 and back is skipped.
        if (is_plain_folder(it->path()) && util::path_from_utf8(name) == it->path().filename()) {
            names.push_back(name);
        }
    }
    if (ec) {
        return fail(InstallerError::io(ec, versions_dir));
    }
    // Directory iteration has no defined order; sorting makes the result the same from run to run.
    std::ranges::sort(names);
    return names;
}

RegistryEntry registry_entry(const std::string& key, const Json& value) {
    return RegistryEntry{key, string_at(value, "name").value_or(key),
                         string_at(value, "lastVersionId").value_or(""),
                         string_at(value, "gameDir")};
}

void read_registry_entries(const Json& profiles, LauncherInstalls& installs) {
    const std::string icon = get_icon_string();
    for (const auto& [key, value] : profiles.items()) {
        if (!value.is_object()) {
            continue;
        }
        RegistryEntry entry = registry_entry(key, value);
        // Folder names are unique, so at most one version matches, while several entries may
        // gather under the same version.
        auto version =
            std::ranges::find(installs.versions, entry.last_version_id, &VersionInstall::id);
        if (version != installs.versions.end()) {
            version->profiles.push_back(std::move(entry));
        } else if (string_at(value, "icon") == icon) {
            // Unmatched entries with another icon, or none, are dropped: nothing ties them to this
            // program.
            installs.moved_profiles.push_back(std::move(entry));
        }
    }
}

void read_registry(const fs::path& dir, LauncherInstalls& installs) {
    auto registry = read_profiles(dir, k_max_registry_bytes);
    // Three outcomes: an error is stored as text, no registry leaves both fields empty, and a
    // document fills `registry` and the entries.
    if (!registry) {
        installs.registry_problem = registry.error().message();
        return;
    }
    if (*registry) {
        installs.registry = (*registry)->file;
        // read_profiles() has checked that "profiles" is there and is an object, so the lookup
        // adds nothing.
        read_registry_entries((*registry)->document["profiles"], installs);
    }
}

}  // namespace

bool is_launcher_folder(const fs::path& dir) {
    return is_plain_folder(dir / "versions") || is_plain_file(dir / "launcher_profiles.json") ||
           is_plain_file(dir / "launcher_profiles_microsoft_store.json");
}

Result<LauncherInstalls> inspect(const fs::path& dir) {
    const fs::path versions_dir = dir / "versions";
    TRY_ASSIGN(const std::vector<std::string> folders, version_folders(versions_dir));
    LauncherInstalls installs;
    for (const std::string& folder : folders) {
        if (auto install = read_version_folder(versions_dir, folder)) {
            installs.versions.push_back(std::move(*install));
        }
    }
    // Has to follow the loop: with `versions` still empty, every entry with the program's icon
    // would count as moved.
    read_registry(dir, installs);
    return installs;
}

}  // namespace pellaro::actions::client
