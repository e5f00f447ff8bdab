#include "actions/server/server.hpp"
#include "util/utf8.hpp"

#include <system_error>

#include "actions/server/artifact.hpp"
#include "actions/server/install_path.hpp"
#include "actions/server/launch_jar.hpp"
#include "actions/server/server_process.hpp"
#include "i18n/i18n.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;

// The launch jar records the game version it was built for; that record is the only memory of
// an earlier install, so anything unreadable means installing again.
bool installation_needed(const fs::path& launch_jar, const std::string& game_version_id) {
    std::error_code ec;
    if (!fs::exists(launch_jar, ec)) {
        return true;
    }
    auto recorded = read_jar_manifest_attribute(launch_jar, "Minecraft-Version");
    return !recorded || trim_ascii_whitespace(*recorded) != game_version_id;
}

// A path whose name is not Unicode text is no program to start: "java" from PATH instead.
std::string java_program(const std::optional<fs::path>& java) {
    if (!java) {
        return "java";
    }
    auto text = path_bytes(*java);
    return text && util::is_valid_utf8(*text) ? *text : "java";
}

Result<ServerCommand> server_command(const fs::path& dir, const fs::path& launch_jar,
                                     const std::optional<fs::path>& java,
                                     const std::optional<std::vector<std::string>>& arguments) {
    std::error_code ec;
    const fs::path jar = fs::canonical(launch_jar, ec);
    if (ec) {
        return fail(InstallerError::io(ec, launch_jar));
    }
    TRY_ASSIGN(std::string jar_argument, path_bytes(jar));
    ServerCommand command{java_program(java), dir, {}};
    if (arguments) {
        command.arguments = *arguments;
    }
    command.arguments.insert(command.arguments.end(), {"-jar", std::move(jar_argument), "nogui"});
    return command;
}

}  // namespace

Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir,
                              DownloadMinecraft download_minecraft, IncludePlix include_plix) {
    TRY_ASSIGN(InstallReport report,
               install_path(progress, inputs, dir, download_minecraft, include_plix));
    // What "run" would start: "java" from PATH, no Java arguments, in the server folder.
    TRY_ASSIGN(const ServerCommand command,
               server_command(report.folder, report.folder / launch_jar_name(inputs.loader),
                              std::nullopt, std::nullopt));
    std::vector<std::string> java_command{command.program};
    java_command.insert(java_command.end(), command.arguments.begin(), command.arguments.end());
    report.server =
        ServerLaunch{report.folder / launch_jar_name(inputs.loader), std::move(java_command)};
    send_progress(progress, 1.0F, install_message("server.info.installed", inputs, dir));
    return report;
}

Result<InstallationResult> install_and_run(
    const ProgressSender& progress, const InstallInputs& inputs, const std::filesystem::path& dir,
    IncludePlix include_plix, const std::optional<std::filesystem::path>& java,
    const std::optional<std::vector<std::string>>& arguments) {
    send_progress(progress, 0.0F, "Checking for present server installation...");
    const fs::path launch_jar = dir / launch_jar_name(inputs.loader);
    const bool needed = installation_needed(launch_jar, inputs.game_version.id);
    if (needed) {
        if (auto installed =
                install_path(progress, inputs, dir, DownloadMinecraft::yes, include_plix);
            !installed) {
            // The launch jar comes before server.jar: when a later step failed, a launch jar that
            // already names this version would make the next run reuse an installation without
            // its server jar. Remove it so that the next run installs again.
            if (!installation_needed(launch_jar, inputs.game_version.id)) {
                std::error_code ec;
                fs::remove(launch_jar, ec);
            }
            return std::unexpected(std::move(installed).error());
        }
    }
    send_progress(progress, 0.95F, i18n::translate("server.info.launching"));
    TRY_ASSIGN(ServerCommand command, server_command(dir, launch_jar, java, arguments));
    TRY(start_server(command));
    return needed ? InstallationResult::installed : InstallationResult::nothing_installed;
}

std::vector<std::string> split_server_args(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = text.find(' ', start);
        pieces.emplace_back(text.substr(start, space - start));
        if (space == std::string_view::npos) {
            return pieces;
        }
        start = space + 1;
    }
}

}  // namespace pellaro::actions::server
