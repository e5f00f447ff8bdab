/*
 * Renders what is installed in a folder as indented terminal text or as a JSON object, and changes
 * nothing. read_status() obtains a FolderStatus from ui::folder_status(), and the two renderers
 * walk that same value, so a new field usually needs a place in both. The text half builds its
 * blocks from line(), whose callers escape outside text with shown() first. The JSON half keeps
 * its keys in place and writes null for what is absent or unknown. Update results travel beside
 * the installs they belong to and are worded in one place for each format.
 */
#include "ui/cli/status.hpp"

#include <algorithm>
#include <string_view>

#include "ui/cli/json_output.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/shown.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using actions::server::LibraryState;
using ui::UpdateCheck;

// One "key: value" line, two spaces per indent level: line(2, "Plix", "no") gives "    Plix: no".
// The value is inserted as it is, so outside text must go through shown() before it gets here.
// `indent` must not be negative, since the cast would turn it into a huge count.
std::string line(int indent, std::string_view key, std::string_view value) {
    return std::string(static_cast<std::size_t>(indent) * 2, ' ') + std::string(key) + ": " +
           std::string(value) + "\n";
}

// An install may lack a loader version; the placeholder keeps the line from ending in a bare
// loader name.
std::string loader_text(net::LoaderType loader, const std::string& version) {
    return std::string(net::loader_display_name(loader)) + " " +
           (version.empty() ? std::string("(version not named)") : shown(version));
}

// Tests for presence, not for zero: generation 0 prints "0", and only a missing value prints
// "unknown".
std::string generation_text(const std::optional<std::uint32_t>& generation) {
    return generation ? std::to_string(*generation) : std::string("unknown");
}

// What `update` without a version would do, when it is not to install the newest one.
std::string what_update_does(const UpdateCheck& update) {
    // An empty target means that a plain `update` has nothing to install, so the newest version
    // has to be asked for by name.
    if (update.target.empty()) {
        return " (a beta: update --loader-version " + shown(update.newest) + " installs it)";
    }
    // Adds nothing when target and newest agree. With newest 0.20.0 and target 0.19.2 it gives "
    // (update installs 0.19.2)"; the leading space lets the caller append it directly. The raw
    // texts are compared, before any escaping.
    return update.target == update.newest ? "" : " (update installs " + shown(update.target) + ")";
}

// `installed` is used in the unlisted case alone, to name the version that the service has
// dropped. The failed state leaves the switch and reaches the final return, which also guarantees
// a result on every path.
std::string update_text(const UpdateCheck& update, const std::string& installed) {
    switch (update.state) {
        case UpdateCheck::State::up_to_date:
            return "up to date";
        case UpdateCheck::State::available:
            return shown(update.newest) + " available" + what_update_does(update);
        case UpdateCheck::State::unlisted:
            return shown(update.newest) + " is the newest; the service no longer lists " +
                   shown(installed) + what_update_does(update);
        case UpdateCheck::State::failed:
            break;
    }
    return "check failed: " + shown(update.error);
}

// The game folder is mentioned only when the profile sets one of its own.
std::string profile_text(const actions::client::RegistryEntry& profile) {
    std::string text = shown(profile.name);
    if (profile.game_dir) {
        text += " (game folder: " + shown(*profile.game_dir) + ")";
    }
    return text;
}

// `update` must be the check made for this same version; the caller pairs them by index.
std::string version_block(const actions::client::VersionInstall& version,
                          const UpdateCheck& update) {
    std::string text = "  Version " + shown(version.id) + "\n";
    text += line(2, "Game version", shown(version.game_version));
    text += line(2, "Loader", loader_text(version.loader, version.loader_version));
    text += line(2, "Generation", generation_text(version.generation));
    // Three outcomes: not installed, installed with its jar, or recorded as installed while the
    // jar is gone. The jar is considered only when Plix is part of the install.
    text += line(2, "Plix",
                 !version.plix              ? "no"
                 : version.plix_jar_present ? "yes"
                                            : "yes, but its plix.jar is missing");
    text += line(2, "Vanilla profile",
                 shown(version.vanilla_id) + (version.vanilla_present ? "" : " (missing)"));
    for (const auto& profile : version.profiles) {
        text += line(2, "Launcher profile", profile_text(profile));
    }
    // Says "none" outright, so that a version which no launcher profile starts is not mistaken for
    // an incomplete listing.
    if (version.profiles.empty()) {
        text += line(2, "Launcher profile", "none");
    }
    return text + line(2, "Loader update", update_text(update, version.loader_version));
}

std::string launcher_text(const fs::path& dir, const ui::LauncherStatus& launcher) {
    const auto& installs = launcher.installs;
    std::string text = "Official launcher folder: " + shown_path(dir) + "\n";
    // An unreadable registry is reported but does not end the block: the versions found are still
    // listed below it.
    if (installs.registry_problem) {
        text +=
            line(1, "Launcher profiles", "could not be read: " + shown(*installs.registry_problem));
    }
    // `updates` runs parallel to `installs.versions`: entry i of one belongs to entry i of the
    // other. It must be at least as long, as the index is not checked; sorting or filtering one
    // list alone would attach results to the wrong version.
    for (std::size_t i = 0; i < installs.versions.size(); ++i) {
        text += version_block(installs.versions[i], launcher.updates[i]);
    }
    // These profiles start a version this program did not make, so they fit under none of the
    // version blocks above and are listed after them.
    for (const auto& profile : installs.moved_profiles) {
        text += "  Launcher profile " + profile_text(profile) +
                " was made by this program and now " + "starts " + shown(profile.last_version_id) +
                ", which this program did not make\n";
    }
    return text;
}

// Indented one level, not two, because an instance holds a single install and needs no version
// heading.
std::string instance_text(const ui::InstanceStatus& instance) {
    const auto& install = instance.install;
    std::string text = "MultiMC/Prism instance: " + shown_path(install.folder) + "\n";
    text += line(1, "Name", shown(install.name));
    text += line(1, "Game version", shown(install.game_version));
    text += line(1, "Loader", loader_text(install.loader, install.loader_version));
    text += line(1, "Generation", generation_text(install.generation));
    // Here the version itself records whether Plix is installed: no value means "no", otherwise it
    // is shown after "yes".
    text += line(1, "Plix", install.plix_version ? "yes, " + shown(*install.plix_version) : "no");
    return text + line(1, "Loader update", update_text(instance.update, install.loader_version));
}

// Leaves out a default label, so that compilers which warn about unhandled enumerators can point
// here when a state is added. `outside` breaks out to the last return.
std::string_view library_state_text(LibraryState state) {
    switch (state) {
        case LibraryState::present:
            return "present";
        case LibraryState::missing:
            return "missing";
        case LibraryState::wrong_size:
            return "wrong size";
        case LibraryState::wrong_sha1:
            return "wrong SHA-1";
        case LibraryState::outside:
            break;
    }
    return "outside the server folder, not looked at";
}

// Gives a summary count, then one line per library that is not present. With three libraries, one
// of them missing, it prints "Libraries: 2 of 3 whole" and then the missing path; an empty list
// gives "0 of 0 whole".
std::string libraries_text(const ui::ServerStatus& server) {
    const auto& libraries = server.install.libraries;
    // Counts through a projection, comparing the `state` member of each library with `present`.
    const auto whole = std::ranges::count(libraries, LibraryState::present,
                                          &actions::server::ServerLibrary::state);
    // "whole" is claimed only if the library check ran. When it failed, a file counted here is
    // merely known to exist, so the word becomes "present".
    std::string what = server.library_check_error.empty() ? " whole" : " present";
    std::string text = line(
        1, "Libraries", std::to_string(whole) + " of " + std::to_string(libraries.size()) + what);
    for (const auto& library : libraries) {
        if (library.state != LibraryState::present) {
            // Four spaces, the same depth as line(2, ...), put these entries under the "Libraries"
            // line.
            text += "    " + std::string(library_state_text(library.state)) + ": " +
                    shown(library.path) +
                    (library.detail.empty() ? "" : " (" + shown(library.detail) + ")") + "\n";
        }
    }
    // Explains why the count above says "present", and gives the cause.
    if (!server.library_check_error.empty()) {
        text += line(1, "Library check",
                     "failed, only presence was checked: " + shown(server.library_check_error));
    }
    return text;
}

// Shows the launch jar by file name, since the heading already gives the folder; server_json()
// gives its path in full.
std::string server_text(const fs::path& dir, const ui::ServerStatus& server) {
    const auto& install = server.install;
    std::string text = "Server folder: " + shown_path(dir) + "\n";
    text += line(1, "Launch jar", shown_path(install.launch_jar.filename()));
    text += line(1, "Game version", shown(install.game_version));
    text += line(1, "Loader", loader_text(install.loader, install.loader_version));
    // A fixed text rather than "unknown": there is no generation field to read here, and the JSON
    // writes null for the same reason.
    text += line(1, "Generation", "not recorded in a server folder");
    text += line(1, "Plix", install.plix ? "yes" : "no");
    text += line(1, "Server jar", install.server_jar_present ? "present" : "missing");
    text += libraries_text(server);
    return text + line(1, "Loader update", update_text(server.update, install.loader_version));
}

Json path_json(const fs::path& path) {
    return util::path_text(path);
}

// Keeps an absent value apart from an empty one: nothing becomes null, an empty string stays a
// string.
Json optional_text(const std::optional<std::string>& value) {
    return value ? json_string(*value) : Json(nullptr);
}

// Written as a number when present, so generation 0 is 0 and not null.
Json generation_json(const std::optional<std::uint32_t>& generation) {
    return generation ? Json(*generation) : Json(nullptr);
}

// "newest" and "error" exclude each other: a failed check has an error and a null newest, any
// other state the reverse. "update_installs" is null unless update_offered() says that a plain
// update has something to install.
Json update_json(const UpdateCheck& update) {
    // Indexed by the numeric value of the state, so the names must stay in the order in which
    // UpdateCheck::State declares its enumerators. A state added there needs a name here, or the
    // lookup reads past the end.
    static constexpr std::string_view k_states[] = {"up_to_date", "available", "unlisted",
                                                    "failed"};
    const bool failed = update.state == UpdateCheck::State::failed;
    return Json{
        {"state", k_states[static_cast<std::size_t>(update.state)]},
        {"newest", failed ? Json(nullptr) : json_string(update.newest)},
        {"error", failed ? json_string(update.error) : Json(nullptr)},
        {"update_installs", update.update_offered() ? json_string(update.target) : Json(nullptr)}};
}

// Shared by the profiles of a version and the moved ones, so both lists have entries of the same
// shape.
Json profile_json(const actions::client::RegistryEntry& profile) {
    return Json{{"key", json_string(profile.key)},
                {"name", json_string(profile.name)},
                {"last_version_id", json_string(profile.last_version_id)},
                {"game_dir", optional_text(profile.game_dir)}};
}

Json profiles_json(const std::vector<actions::client::RegistryEntry>& profiles) {
    // Starts as an array so that no profiles gives [] and not null.
    Json list = Json::array();
    for (const auto& profile : profiles) {
        list.push_back(profile_json(profile));
    }
    return list;
}

// Plix and its jar are separate booleans here, where the text folds them into one line; a script
// detects a lost jar by "plix" true with "plix_jar_present" false.
Json version_json(const actions::client::VersionInstall& version, const UpdateCheck& update) {
    return Json{{"id", json_string(version.id)},
                {"game_version", json_string(version.game_version)},
                {"intermediary_version", json_string(version.intermediary_version)},
                {"loader", net::loader_name(version.loader)},
                {"loader_version", json_string(version.loader_version)},
                {"generation", generation_json(version.generation)},
                {"vanilla_id", json_string(version.vanilla_id)},
                {"vanilla_present", version.vanilla_present},
                {"plix", version.plix},
                {"plix_jar_present", version.plix_jar_present},
                {"profiles", profiles_json(version.profiles)},
                {"update", update_json(update)}};
}

// No launcher installation gives null for the whole object, while one without versions still gives
// an object with an empty "versions" list.
Json launcher_json(const std::optional<ui::LauncherStatus>& launcher) {
    if (!launcher) {
        return nullptr;
    }
    const auto& installs = launcher->installs;
    Json versions = Json::array();
    // Relies on the same pairing by index as launcher_text().
    for (std::size_t i = 0; i < installs.versions.size(); ++i) {
        versions.push_back(version_json(installs.versions[i], launcher->updates[i]));
    }
    return Json{{"registry", installs.registry ? path_json(*installs.registry) : Json(nullptr)},
                {"registry_error", optional_text(installs.registry_problem)},
                {"versions", std::move(versions)},
                {"moved_profiles", profiles_json(installs.moved_profiles)}};
}

// Has no separate Plix boolean: a null "plix_version" means that Plix is not installed.
Json instance_json(const ui::InstanceStatus& instance) {
    const auto& install = instance.install;
    return Json{{"folder", path_json(install.folder)},
                {"name", json_string(install.name)},
                {"game_version", json_string(install.game_version)},
                {"intermediary_version", json_string(install.intermediary_version)},
                {"loader", net::loader_name(install.loader)},
                {"loader_version", json_string(install.loader_version)},
                {"generation", generation_json(install.generation)},
                {"plix_version", optional_text(install.plix_version)},
                {"update", update_json(instance.update)}};
}

Json library_json(const actions::server::ServerLibrary& library) {
    // Must follow the declaration order of LibraryState, because the state's numeric value picks
    // the name.
    static constexpr std::string_view k_states[] = {"present", "missing", "wrong_size",
                                                    "wrong_sha1", "outside"};
    // "detail" is always a string, empty when there is nothing to add, unlike the optional fields
    // elsewhere that become null.
    return Json{{"path", json_string(library.path)},
                {"state", k_states[static_cast<std::size_t>(library.state)]},
                {"detail", json_string(library.detail)}};
}

// Lists the libraries in every state, including the present ones that the text merely counts.
Json server_json(const std::optional<ui::ServerStatus>& server) {
    if (!server) {
        return nullptr;
    }
    const auto& install = server->install;
    Json libraries = Json::array();
    for (const auto& library : install.libraries) {
        libraries.push_back(library_json(library));
    }
    return Json{{"launch_jar", path_json(install.launch_jar)},
                {"game_version", json_string(install.game_version)},
                {"loader", net::loader_name(install.loader)},
                {"loader_version", json_string(install.loader_version)},
                {"intermediary_version", json_string(install.intermediary_version)},
                {"generation", nullptr},
                {"plix", install.plix},
                {"server_jar_present", install.server_jar_present},
                {"libraries", std::move(libraries)},
                {"library_check_error", server->library_check_error.empty()
                                            ? Json(nullptr)
                                            : json_string(server->library_check_error)},
                {"update", update_json(server->update)}};
}

}  // namespace

// Returns early so that an empty folder gets one clear sentence instead of no output. Otherwise
// the blocks follow in the order launcher, instances, server, as one folder may hold several
// kinds.
std::string status_text(const ui::FolderStatus& status) {
    if (status.nothing_installed()) {
        return "Nothing installed by Pellaro Installer in " + shown_path(status.dir) + "\n";
    }
    std::string text;
    if (status.launcher) {
        text += launcher_text(status.dir, *status.launcher);
    }
    for (const auto& instance : status.instances) {
        text += instance_text(instance);
    }
    if (status.server) {
        text += server_text(status.dir, *status.server);
    }
    return text;
}

// Unlike status_text(), has no short form for an empty folder: the same keys appear and
// "nothing_installed" tells the cases apart.
Json status_json(const ui::FolderStatus& status) {
    Json instances = Json::array();
    for (const auto& instance : status.instances) {
        instances.push_back(instance_json(instance));
    }
    return Json{{"dir", path_json(status.dir)},
                {"nothing_installed", status.nothing_installed()},
                {"launcher", launcher_json(status.launcher)},
                {"instances", std::move(instances)},
                {"server", server_json(status.server)}};
}

// The option text is UTF-8 and is converted to a native path before use; if "dir" cannot be read,
// the folder is never examined.
Result<ui::FolderStatus> read_status(const Matches& matches) {
    TRY_ASSIGN(const std::string dir, read_text(matches, option::dir));
    return ui::folder_status(util::path_from_utf8(dir));
}

// Passes an error from read_status() on as it is. A failed update check is not such an error: it
// is part of the status and shows up as text.
Result<std::string> show_status(const Matches& matches) {
    TRY_ASSIGN(const ui::FolderStatus status, read_status(matches));
    return status_text(status);
}

}  // namespace pellaro::cli
