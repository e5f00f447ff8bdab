#include "ui/cli/app.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "i18n/i18n.hpp"
#include "net/bundle.hpp"
#include "ui/cli/command_tree.hpp"
#include "ui/cli/console.hpp"
#include "ui/cli/install.hpp"
#include "ui/cli/install_task.hpp"
#include "ui/cli/json_output.hpp"
#include "ui/cli/listings.hpp"
#include "ui/cli/logging.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/remove.hpp"
#include "ui/cli/status.hpp"
#include "ui/cli/update.hpp"
#include "util/background.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::cli {
namespace {

using actions::InstallationResult;

void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

Result<InstallationResult> print_listing(Result<std::string> listing) {
    TRY_ASSIGN(auto text, std::move(listing));
    print(stdout, text);
    return InstallationResult::nothing_installed;
}

// A listing from a bundle: its answers take the network's place before the first request.
Status replay_for_listing(const Matches& matches) {
    for (std::string_view name : {"game-versions", "loader-versions", "intermediary-generations"}) {
        const Matches* sub = matches.subcommand(name);
        if (auto file = sub != nullptr ? sub->value(option::bundle) : std::nullopt) {
            return net::replay_bundle(util::path_from_utf8(*file));
        }
    }
    return {};
}

// The bundle file an install writes instead of installing, when it does.
std::optional<std::string> bundle_to_make(const Matches& matches) {
    for (std::string_view name : {command::client, command::mmc, command::server}) {
        const Matches* sub = matches.subcommand(name);
        if (auto file = sub != nullptr ? sub->value(option::make_bundle) : std::nullopt) {
            return std::string(*file);
        }
    }
    return std::nullopt;
}

// Messages carry remote texts (names, URLs, fetched bodies): shown escaped, the error stays one
// line and cannot drive the terminal.
std::string shown_message(const InstallerError& error) {
    return util::printable(error.message());
}

std::string error_line(const InstallerError& error) {
    return "Error while running Pellaro Installer CLI: " + shown_message(error) + "\n";
}

void print_closing_text(const Result<InstallationResult>& result) {
    if (!result) {
        print(stdout, error_line(result.error()));
    } else if (*result == InstallationResult::installed) {
        print(stdout,
              "Installation complete!\n"
              "Pellaro has been successfully installed.\n"
              "Most mods require that you also download the Pellaro Standard Libraries mod and "
              "place it in your mods folder.\n"
              "You can find it at " +
                  std::string(k_mod_page_url) + "\n");
    }
}

// Whatever was printed must have arrived: a listing or a closing text that went nowhere (a full
// disk, a closed pipe or descriptor) is no success. Says so on standard error.
bool output_arrived() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    const int error = errno;
    std::string reason = error == 0 ? std::string("the output was cut short")
                                    : std::generic_category().message(error);
    print(stderr, "pellaro-installer: cannot write to standard output: " + reason + "\n");
    std::fflush(stderr);
    return false;
}

// Lost output turns a success into a failure; a failure keeps its own status.
int status_with_output(bool arrived, int status) {
    return arrived || status != 0 ? status : 1;
}

// Started by a double-click, the program has a console window of its own that closes with it:
// after the help, say how to use a command-line program and keep the window until Enter.
void keep_desktop_window_open(const std::vector<std::string>& args) {
    if (args.size() > 1 || !console::started_from_desktop(console::launch_facts())) {
        return;
    }
    const std::string program =
        args.empty() ? std::string("pellaro-installer.exe")
                     : util::path_text(util::path_from_utf8(args.front()).filename());
    print(stderr, "\n" + i18n::translate("cli.info.started_from_desktop", {{"program", program}}) +
                      "\n\n" + i18n::translate("cli.info.press_enter_to_close") + "\n");
    std::fflush(stderr);
    console::wait_for_enter();
}

// The install with its progress on standard error, as parse() runs it, answering the document
// of what it did.
Result<JsonDocument> install_json(Matches matches) {
    std::optional<ui::InstallOutcome> outcome;
    ProgressBar bar(ProgressBar::stderr_output());
    // The worker fills `outcome` and is joined before run_with_progress() returns.
    TRY(run_with_progress(
        [&outcome, matches = std::move(matches)](
            const ProgressSender& progress) -> Result<InstallationResult> {
            TRY_ASSIGN(auto done, install_with_report(matches, progress));
            outcome = std::move(done);
            return outcome->result;
        },
        bar));
    if (!outcome->report) {
        return fail("No install was made to report");
    }
    return install_document(outcome->kind, *outcome->report);
}

// parse() for --json: the document to print instead of the text.
Result<JsonDocument> parse_json(Matches matches) {
    TRY(replay_for_listing(matches));
    if (matches.subcommand("intermediary-generations") != nullptr) {
        return intermediary_generations_json();
    }
    if (const Matches* loaders = matches.subcommand("loader-versions")) {
        return loader_versions_json(*loaders);
    }
    if (const Matches* versions = matches.subcommand("game-versions")) {
        return game_versions_json(*versions);
    }
    if (const Matches* status = matches.subcommand(command::status)) {
        TRY_ASSIGN(const ui::FolderStatus folder, read_status(*status));
        return status_json(folder);
    }
    if (const Matches* update = matches.subcommand(command::update)) {
        TRY_ASSIGN(const ui::FolderUpdate folder, run_update(*update));
        return update_json(folder);
    }
    if (const Matches* remove = matches.subcommand(command::remove)) {
        TRY_ASSIGN(const ui::FolderRemoval removal, read_removal(*remove));
        return removal_json(removal);
    }
    return install_json(std::move(matches));
}

// Standard output carries the one document, an error's too; the error line goes to standard
// error, so that a script can read what went wrong either way.
int run_json(Matches matches) {
    const Result<JsonDocument> document = parse_json(std::move(matches));
    if (document) {
        print(stdout, json_text(*document));
    } else {
        print(stderr, error_line(document.error()));
        print(stdout, json_text(error_document(shown_message(document.error()))));
    }
    const bool arrived = output_arrived();
    return document ? status_with_output(arrived, 0) : 1;
}

}  // namespace

Result<InstallationResult> parse(Matches matches) {
    TRY(replay_for_listing(matches));
    if (matches.subcommand("intermediary-generations") != nullptr) {
        return print_listing(list_intermediary_generations());
    }
    if (const Matches* loaders = matches.subcommand("loader-versions")) {
        return print_listing(list_loader_versions(*loaders));
    }
    if (const Matches* versions = matches.subcommand("game-versions")) {
        return print_listing(list_game_versions(*versions));
    }
    if (const Matches* status = matches.subcommand(command::status)) {
        return print_listing(show_status(*status));
    }
    if (const Matches* update = matches.subcommand(command::update)) {
        TRY_ASSIGN(const ui::FolderUpdate folder, run_update(*update));
        return print_listing(update_text(folder));
    }
    if (const Matches* remove = matches.subcommand(command::remove)) {
        return print_listing(show_removal(*remove));
    }
    ProgressBar bar(ProgressBar::stderr_output());
    return run_with_progress(
        [matches = std::move(matches)](const ProgressSender& progress) {
            return do_install(matches, progress);
        },
        bar);
}

int run(const std::vector<std::string>& args) {
    // A double-click means a player: the installer window serves them, when it is there.
    if (args.size() <= 1 && console::started_from_desktop(console::launch_facts()) &&
        console::start_window_program()) {
        return 0;
    }
    auto matched = match_command_line(args);
    if (auto* exit = std::get_if<ParserExit>(&matched)) {
        print(stdout, exit->out);
        print(stderr, exit->err);
        const bool arrived = output_arrived();
        keep_desktop_window_open(args);
        return status_with_output(arrived, exit->status);
    }
    Matches& matches = std::get<Matches>(matched);
    if (output_format(matches) == OutputFormat::json) {
        return run_json(std::move(matches));
    }
    const std::optional<std::string> bundle = bundle_to_make(matches);
    auto result = parse(std::move(matches));
    if (bundle && result) {
        print(stdout,
              "Bundle written: " + util::printable(*bundle) +
                  "\nInstall from it, without network, with the same command and --bundle " +
                  util::printable(*bundle) + " in place of --make-bundle.\n");
    }
    print_closing_text(result);
    const bool arrived = output_arrived();
    // A started server is watched in the background; the process lives until it ends and then
    // passes on its exit status, so that a crashed server does not look like a success.
    const std::optional<int> server_status = util::join_background();
    if (!result) {
        return 1;
    }
    return status_with_output(arrived, server_status.value_or(0));
}

int main_entry(int argc, char** argv) {
    console::keep_standard_descriptors();
    console::prepare_output();
    install_logger();
    i18n::set_locale("en");
    return run(console::arguments(argc, argv));
}

}  // namespace pellaro::cli
