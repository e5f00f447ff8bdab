#include "actions/client/client.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "actions/client/profiles.hpp"
#include "actions/install_report.hpp"
#include "actions/writer.hpp"
#include "i18n/i18n.hpp"
#include "net/http.hpp"
#include "net/json_parse.hpp"
#include "net/manifest.hpp"
#include "net/maven.hpp"
#include "net/meta.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view k_plix_artifact = "plix";

// What the two services answered, ready to be written.
struct LaunchJsons {
    net::manifest::VanillaLaunchJson vanilla;
    net::meta::LaunchProfile profile;
};

// Only a folder that is not there is reported as missing; any other answer (no permission, a
// loop of links, a file in the path) is the system's own error.
Status check_directory(const fs::path& dir) {
    std::error_code ec;
    (void)fs::status(dir, ec);
    if (ec == std::errc::no_such_file_or_directory) {
        return fail(i18n::translate("client.error.directory_does_not_exist",
                                    {{"dir", util::path_text(dir)}}));
    }
    if (ec) {
        return fail(InstallerError::io(ec, dir));
    }
    return {};
}

std::string installation_start_text(const InstallInputs& inputs, const fs::path& dir) {
    return install_message("client.info.installation_start", inputs, dir);
}

std::string waiting_text(const fs::path& registry) {
    return i18n::translate("client.info.waiting_for_launcher_profiles",
                           {{"file", util::path_text(registry)}});
}

Result<LaunchJsons> fetch_launch_jsons(const InstallInputs& inputs) {
    TRY_ASSIGN(net::manifest::VanillaLaunchJson vanilla,
               net::manifest::fetch_launch_json(inputs.game_version, inputs.generation));
    // The loader profile must inherit from the vanilla profile written here, whose name comes
    // from the manifest id even where the intermediary version carries a side suffix.
    TRY_ASSIGN(net::meta::LaunchProfile profile,
               net::meta::fetch_launch_json(inputs.intermediary_version.version, inputs.loader,
                                            inputs.loader_version.version, inputs.generation,
                                            net::meta::Side::client, inputs.game_version.id));
    return LaunchJsons{std::move(vanilla), std::move(profile)};
}

// Both names come from remote services and become folders that are removed and rewritten. A name
// too long for a file is refused here too: found only on writing, the old folders would be gone.
Status check_folder_name(std::string_view name, const fs::path& versions_dir) {
    if (util::is_storable_file_name(name) &&
        util::is_storable_file_name(std::string(name) + ".json")) {
        return {};
    }
    const std::string shown =
        Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return fail("The version name " + shown + " sent by the server is not a plain folder name in " +
                util::path_text(versions_dir) + "; nothing was installed");
}

Status remove_old_folder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        return {};
    }
    ec = util::remove_tree(folder);
    if (ec) {
        return fail(InstallerError::io(ec, folder));
    }
    return {};
}

// Puts "-javaagent:<agent path>" first in "arguments"."jvm", creating both where missing; a
// profile shaped otherwise is left as it is.
void add_agent_argument(Json& profile, const fs::path& agent_path) {
    if (!profile.is_object()) {
        return;
    }
    if (!profile.contains("arguments")) {
        profile["arguments"] = Json::object();
    }
    Json& arguments = profile["arguments"];
    if (!arguments.is_object()) {
        return;
    }
    if (!arguments.contains("jvm")) {
        arguments["jvm"] = Json::array();
    }
    Json& jvm = arguments["jvm"];
    if (jvm.is_array()) {
        jvm.insert(jvm.begin(), "-javaagent:" + util::path_text(agent_path));
    }
}

// The game folder's absolute path; the current directory is asked once, here.
Result<fs::path> absolute_game_dir(const fs::path& game_dir) {
    std::error_code ec;
    fs::path absolute = fs::absolute(game_dir, ec);
    if (ec) {
        return fail(InstallerError::io(ec, game_dir));
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();  // "games/" is the folder "games"
    }
    return absolute;
}

// The launcher reads the path from JSON text: a name with no exact UTF-8 form would lead it
// elsewhere.
Status check_game_dir_name(const fs::path& game_dir) {
    if (util::path_from_utf8(util::path_text(game_dir)) != game_dir) {
        return fail(i18n::translate("client.error.game_dir_not_utf8",
                                    {{"dir", util::path_text(game_dir)}}));
    }
    return {};
}

// The folder itself, or else the nearest part of its path that is there, must be a folder; a
// missing one is made later.
Status check_game_dir_place(const fs::path& game_dir) {
    for (fs::path at = game_dir; !at.empty(); at = at.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(at, ec);
        // Not there, or a file on the way there: the part above tells which.
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
            if (at == at.parent_path()) {
                break;
            }
            continue;
        }
        if (ec) {
            return fail(InstallerError::io(ec, at));
        }
        if (!fs::is_directory(status)) {
            return fail(i18n::translate("client.error.game_dir_not_a_folder",
                                        {{"dir", util::path_text(at)}}));
        }
        return {};
    }
    return {};
}

Status make_game_dir(const ProfileSettings& settings) {
    if (!settings.game_dir) {
        return {};
    }
    if (const std::error_code ec = util::make_directories(*settings.game_dir)) {
        return fail(InstallerError::io(ec, *settings.game_dir));
    }
    return {};
}

std::string json_file_path(std::string_view folder) {
    return std::string(folder) + "/" + std::string(folder) + ".json";
}

Status write_version_folders(const fs::path& versions_dir, const LaunchJsons& jsons,
                             const std::string& profile_text,
                             const std::optional<net::Bytes>& agent, InstallReport& report) {
    DirectoryWriter directory(versions_dir);
    RecordingWriter writer(directory, "versions/", report.written);
    TRY(writer.create_dir(jsons.vanilla.name));
    TRY(writer.create_dir(jsons.profile.id));
    if (agent) {
        TRY(writer.write_file(jsons.profile.id + "/" + std::string(k_agent_file), *agent));
    }
    TRY(writer.write_file(json_file_path(jsons.vanilla.name), jsons.vanilla.text));
    return writer.write_file(json_file_path(jsons.profile.id), profile_text);
}

// The agent jar and the version the repository names as the latest, asked just before it.
Result<std::optional<net::Bytes>> fetch_agent(IncludePlix include_plix, InstallReport& report) {
    if (include_plix == IncludePlix::no) {
        return std::nullopt;
    }
    TRY_ASSIGN(const net::MavenVersion version, net::get_latest_version(k_plix_artifact));
    TRY_ASSIGN(net::Bytes agent, net::get_latest_release_file(k_plix_artifact));
    report.plix_version = version.version;
    return agent;
}

}  // namespace

Result<ProfileSettings> resolve_profile_settings(GenerateProfile generate_profile,
                                                 const ProfileSettings& settings) {
    const bool chosen = settings.name || settings.game_dir;
    if (chosen && generate_profile == GenerateProfile::no) {
        return fail(i18n::translate("client.error.profile_settings_without_profile"));
    }
    ProfileSettings resolved = settings;
    if (settings.name) {
        TRY(check_profile_name(*settings.name));
    }
    if (settings.game_dir) {
        TRY_ASSIGN(resolved.game_dir, absolute_game_dir(*settings.game_dir));
        TRY(check_game_dir_name(*resolved.game_dir));
        TRY(check_game_dir_place(*resolved.game_dir));
    }
    return resolved;
}

Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const fs::path& dir, GenerateProfile generate_profile,
                              IncludePlix include_plix, const ProfileSettings& requested,
                              VanillaFolder vanilla_folder) {
    TRY_ASSIGN(const ProfileSettings settings,
               resolve_profile_settings(generate_profile, requested));
    TRY(check_directory(dir));
    InstallReport report = report_for(inputs, dir, include_plix);
    send_progress(progress, 0.2F, installation_start_text(inputs, dir));
    TRY_ASSIGN(const std::uint32_t generation, net::resolve_generation(inputs.generation));
    report.generation = generation;

    send_progress(progress, 0.4F, i18n::translate("client.info.fetching_launch_jsons"));
    TRY_ASSIGN(LaunchJsons jsons, fetch_launch_jsons(inputs));
    const fs::path versions_dir = dir / "versions";
    TRY(check_folder_name(jsons.vanilla.name, versions_dir));
    TRY(check_folder_name(jsons.profile.id, versions_dir));

    send_progress(progress, 0.6F, i18n::translate("client.info.setting_up_destination"));
    TRY_ASSIGN(const std::optional<net::Bytes> agent, fetch_agent(include_plix, report));
    if (agent) {
        add_agent_argument(
            jsons.profile.json,
            versions_dir / util::path_from_utf8(jsons.profile.id) / std::string(k_agent_file));
    }
    // Serialize and check the registry before the old folders go, so that nothing but I/O can
    // fail in between.
    TRY_ASSIGN(const std::string profile_text, net::dump_json(jsons.profile.json));
    if (generate_profile == GenerateProfile::yes) {
        TRY(check_profiles(dir, jsons.profile.id, inputs.game_version, inputs.loader, generation,
                           ProbeFolder::no, settings));
    }
    // The lock covers the version folders too: another install of the same version would
    // otherwise remove and write them at the same time.
    TRY_ASSIGN(const std::optional<RegistryLock> lock,
               lock_profiles(dir, [&progress](const fs::path& registry) {
                   send_notice(progress, 0.6F, waiting_text(registry));
               }));
    if (generate_profile == GenerateProfile::yes) {
        // Again under the lock: the install that held it may have changed the registry. Only
        // now may a file be made beside it: none of another install's is there any more.
        TRY(check_profiles(dir, jsons.profile.id, inputs.game_version, inputs.loader, generation,
                           ProbeFolder::yes, settings));
    }
    TRY(make_game_dir(settings));
    if (vanilla_folder == VanillaFolder::replace) {
        TRY(remove_old_folder(versions_dir / util::path_from_utf8(jsons.vanilla.name)));
    }
    TRY(remove_old_folder(versions_dir / util::path_from_utf8(jsons.profile.id)));

    send_progress(progress, 0.8F, i18n::translate("client.info.creating_files"));
    TRY(write_version_folders(versions_dir, jsons, profile_text, agent, report));
    if (generate_profile == GenerateProfile::yes) {
        if (!lock) {  // the registry went while the folders were written
            return fail(i18n::translate("client.error.could_not_find_launcher_profiles_json"));
        }
        TRY(update_profiles(*lock, jsons.profile.id, inputs.game_version, inputs.loader, generation,
                            settings));
        report.add_written(util::path_text(lock->registry.filename()));
        report.profile_name =
            settings.name.value_or(profile_name(generation, inputs.loader, inputs.game_version));
    }
    send_progress(progress, 1.0F, i18n::translate("client.info.done"));
    return report;
}

}  // namespace pellaro::actions::client
