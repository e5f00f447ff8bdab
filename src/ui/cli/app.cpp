#include "ui/cli/app.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "i18n/i18n.hpp"
#include "ui/cli/command_tree.hpp"
#include "ui/cli/console.hpp"
#include "ui/cli/install.hpp"
#include "ui/cli/install_task.hpp"
#include "ui/cli/listings.hpp"
#include "ui/cli/logging.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/status.hpp"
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

void print_closing_text(const Result<InstallationResult>& result) {
    if (!result) {
        // Messages carry remote texts (names, URLs, fetched bodies): shown escaped, the error
        // stays one line and cannot drive the terminal.
        print(stdout, "Error while running Pellaro Installer CLI: " +
                          util::printable(result.error().message()) + "\n");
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

}  // namespace

Result<InstallationResult> parse(Matches matches) {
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
    auto result = parse(std::move(std::get<Matches>(matched)));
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
