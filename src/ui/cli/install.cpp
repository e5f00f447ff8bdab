#include "ui/cli/install.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "actions/client/client.hpp"
#include "actions/prism_pack/prism_pack.hpp"
#include "actions/server/server.hpp"
#include "net/meta.hpp"
#include "ui/cli/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

using actions::InstallationResult;
using actions::InstallInputs;

enum class InstallKind { client, server, mmc };

struct InstallCommand {
    std::string_view name;
    InstallKind kind;
    // An instance is a client installation: it is built from the game's client jar.
    net::meta::Side side;
};

constexpr std::array<InstallCommand, 3> k_install_commands = {{
    {"client", InstallKind::client, net::meta::Side::client},
    {"server", InstallKind::server, net::meta::Side::server},
    {"mmc", InstallKind::mmc, net::meta::Side::client},
}};

template <typename Enum>
Result<Enum> read_choice(const Matches& matches, std::string_view id) {
    TRY_ASSIGN(bool value, read_bool(matches, id));
    return value ? Enum::yes : Enum::no;
}

actions::IncludePlix include_plix(const Matches& sub) {
    return sub.flag("exclude-plix") ? actions::IncludePlix::no : actions::IncludePlix::yes;
}

// Arguments are UTF-8 text. A name in another encoding, which a system whose names are bytes can
// hold, is kept as typed instead of being changed into replacement characters.
std::filesystem::path path_from_argument(std::string_view text) {
    if (!util::is_valid_utf8(text)) {
        return std::filesystem::path(text);
    }
    return util::path_from_utf8(text);
}

Result<std::filesystem::path> read_dir(const Matches& sub) {
    TRY_ASSIGN(auto dir, read_text(sub, "dir"));
    return path_from_argument(dir);
}

Result<InstallInputs> resolve_inputs(const Matches& sub, net::meta::Side side) {
    TRY_ASSIGN(auto chosen, get_minecraft_version(sub, side));
    TRY_ASSIGN(auto loader, get_loader_type(sub));
    TRY_ASSIGN(auto generation, read_generation(sub));
    TRY_ASSIGN(auto loader_lists, net::fetch_loader_versions(generation));
    TRY_ASSIGN(auto loader_version, get_loader_version(sub, loader_lists[loader]));
    return InstallInputs{std::move(chosen.game_version), std::move(chosen.intermediary_version),
                         loader, std::move(loader_version), generation};
}

Result<InstallationResult> install_client(const ProgressSender& progress,
                                          const InstallInputs& inputs, const Matches& sub) {
    TRY_ASSIGN(auto dir, read_dir(sub));
    TRY_ASSIGN(auto generate_profile,
               read_choice<actions::GenerateProfile>(sub, "generate-profile"));
    TRY(actions::client::install(progress, inputs, dir, generate_profile, include_plix(sub)));
    return InstallationResult::installed;
}

Result<InstallationResult> install_mmc(const ProgressSender& progress, const InstallInputs& inputs,
                                       const Matches& sub) {
    TRY_ASSIGN(auto dir, read_dir(sub));
    TRY_ASSIGN(auto copy_path, read_choice<actions::CopyProfilePath>(sub, "copy-profile-path"));
    TRY_ASSIGN(auto generate_zip, read_choice<actions::GenerateZip>(sub, "generate-zip"));
    TRY(actions::prism_pack::install(progress, inputs, dir, copy_path, generate_zip,
                                     include_plix(sub)));
    return InstallationResult::installed;
}

Result<InstallationResult> install_server(const ProgressSender& progress,
                                          const InstallInputs& inputs, const Matches& sub) {
    TRY_ASSIGN(auto dir, read_dir(sub));
    const Matches* run = sub.subcommand("run");
    if (run == nullptr) {
        auto download = sub.flag("download-minecraft") ? actions::DownloadMinecraft::yes
                                                       : actions::DownloadMinecraft::no;
        TRY(actions::server::install(progress, inputs, dir, download, include_plix(sub)));
        return InstallationResult::installed;
    }
    std::optional<std::filesystem::path> java;
    if (auto text = run->value("java")) {
        java = path_from_argument(*text);
    }
    std::optional<std::vector<std::string>> arguments;
    if (auto text = run->value("args")) {
        arguments = actions::server::split_server_args(*text);
    }
    return actions::server::install_and_run(progress, inputs, dir, include_plix(sub), java,
                                            arguments);
}

}  // namespace

Result<InstallationResult> do_install(const Matches& matches, const ProgressSender& progress) {
    for (const InstallCommand& command : k_install_commands) {
        const Matches* sub = matches.subcommand(command.name);
        if (sub == nullptr) {
            continue;
        }
        TRY_ASSIGN(auto inputs, resolve_inputs(*sub, command.side));
        switch (command.kind) {
            case InstallKind::client:
                return install_client(progress, inputs, *sub);
            case InstallKind::server:
                return install_server(progress, inputs, *sub);
            case InstallKind::mmc:
                return install_mmc(progress, inputs, *sub);
        }
    }
    return InstallationResult::nothing_installed;
}

}  // namespace pellaro::cli
