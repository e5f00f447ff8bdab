/*
 * Turns the parsed command line into a typed install request and hands it to the shared functions
 * in ui. install_request() finds the install subcommand, read_request() fills the fields common to
 * all kinds, and read_kind_options() adds those of one kind. A failed read ends the chain at once
 * and travels up as the Result, so no install starts from a half-read request. do_install() and
 * install_with_report() differ only in what they answer.
 */
#include "ui/cli/install.hpp"

#include <array>
#include <filesystem>
#include <string_view>

#include "actions/server/server.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

using actions::InstallationResult;
using ui::InstallKind;
using ui::InstallRequest;

struct InstallCommand {
    std::string_view name;
    InstallKind kind;
};

// The order of the rows decides which install wins when several are present: with "client" and
// "mmc" both matched, the client row is met first. A new InstallKind needs a row here and a case
// in read_kind_options().
constexpr std::array<InstallCommand, 3> k_install_commands = {{
    {command::client, InstallKind::client},
    {command::server, InstallKind::server},
    {command::mmc, InstallKind::mmc},
}};

// Works for any enum with members named yes and no. The request then holds a named choice instead
// of a bare bool: true for generate_profile becomes GenerateProfile::yes.
template <typename Enum>
Result<Enum> read_choice(const Matches& matches, std::string_view id) {
    TRY_ASSIGN(bool value, read_bool(matches, id));
    return value ? Enum::yes : Enum::no;
}

// Arguments are UTF-8 text. A name in another encoding, which a system whose names are bytes can
// hold, is kept as typed instead of being changed into replacement characters.
std::filesystem::path path_from_argument(std::string_view text) {
    if (!util::is_valid_utf8(text)) {
        return std::filesystem::path(text);
    }
    return util::path_from_utf8(text);
}

// Switches on request.kind, so the caller must have set it. Only the part that belongs to this
// kind is written; the parts of the other kinds keep their initial values.
Status read_kind_options(const Matches& sub, InstallRequest& request) {
    switch (request.kind) {
        case InstallKind::client: {
            TRY_ASSIGN(request.client.generate_profile,
                       read_choice<actions::GenerateProfile>(sub, option::generate_profile));
            // Optional values are written only when given; otherwise the field stays as
            // InstallRequest made it, which keeps "not given" apart from a typed value.
            if (auto name = sub.value(option::profile_name)) {
                request.client.profile.name = std::string(*name);
            }
            if (auto game_dir = sub.value(option::game_dir)) {
                request.client.profile.game_dir = path_from_argument(*game_dir);
            }
            break;
        }
        case InstallKind::mmc: {
            TRY_ASSIGN(request.mmc.copy_profile_path,
                       read_choice<actions::CopyProfilePath>(sub, option::copy_profile_path));
            TRY_ASSIGN(request.mmc.generate_zip,
                       read_choice<actions::GenerateZip>(sub, option::generate_zip));
            break;
        }
        case InstallKind::server:
            request.server.download_minecraft = sub.flag(option::download_minecraft)
                                                    ? actions::DownloadMinecraft::yes
                                                    : actions::DownloadMinecraft::no;
            break;
    }
    return {};
}

// An empty answer means that "run" was not typed after "server". "server run" without options
// still gives a ServerRun, with its fields at their defaults, so test the optional itself and not
// its contents.
std::optional<ui::ServerRun> read_server_run(const Matches& sub) {
    const Matches* run = sub.subcommand(command::run);
    if (run == nullptr) {
        return std::nullopt;
    }
    ui::ServerRun server_run;
    if (auto text = run->value(option::java)) {
        server_run.java = path_from_argument(*text);
    }
    if (auto text = run->value(option::args)) {
        server_run.arguments = actions::server::split_server_args(*text);
    }
    return server_run;
}

Result<InstallRequest> read_request(const Matches& sub, InstallKind kind) {
    InstallRequest request;
    request.kind = kind;
    TRY_ASSIGN(request.generation, read_generation(sub));
    TRY_ASSIGN(request.game_version, read_text(sub, option::minecraft_version));
    TRY_ASSIGN(request.loader, get_loader_type(sub));
    TRY_ASSIGN(request.loader_version, read_text(sub, option::loader_version));
    TRY_ASSIGN(auto dir, read_text(sub, option::dir));
    request.dir = path_from_argument(dir);
    // The flag is negative and the field positive: giving it yields IncludePlix::no, and leaving
    // it out yields yes.
    request.include_plix =
        sub.flag(option::exclude_plix) ? actions::IncludePlix::no : actions::IncludePlix::yes;
    TRY(read_kind_options(sub, request));
    if (auto file = sub.value(option::bundle)) {
        request.bundle.from = path_from_argument(*file);
    }
    if (auto file = sub.value(option::make_bundle)) {
        request.bundle.make = path_from_argument(*file);
    }
    if (kind == InstallKind::server) {
        request.run = read_server_run(sub);
    }
    return request;
}

}  // namespace

Result<std::optional<InstallRequest>> install_request(const Matches& matches) {
    for (const InstallCommand& command : k_install_commands) {
        if (const Matches* sub = matches.subcommand(command.name)) {
            TRY_ASSIGN(auto request, read_request(*sub, command.kind));
            return request;
        }
    }
    // No install subcommand is a success with an empty optional, not a failure. Callers therefore
    // have two things to check: the Result first, then the optional.
    return std::nullopt;
}

Result<InstallationResult> do_install(const Matches& matches, const ProgressSender& progress) {
    TRY_ASSIGN(auto request, install_request(matches));
    if (!request) {
        return InstallationResult::nothing_installed;
    }
    return ui::do_install(*request, progress);
}

Result<ui::InstallOutcome> install_with_report(const Matches& matches,
                                               const ProgressSender& progress) {
    TRY_ASSIGN(auto request, install_request(matches));
    if (!request) {
        // The outcome needs some kind even when nothing was installed; client is only a filler
        // here, and nothing_installed is the part that counts.
        return ui::InstallOutcome{ui::InstallKind::client, InstallationResult::nothing_installed,
                                  std::nullopt};
    }
    return ui::install_with_report(*request, progress);
}

}  // namespace pellaro::cli
