#include "ui/cli/app.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "i18n/i18n.hpp"
#include "ui/cli/command_tree.hpp"
#include "ui/cli/console.hpp"
#include "ui/cli/install.hpp"
#include "ui/cli/install_task.hpp"
#include "ui/cli/listings.hpp"
#include "ui/cli/logging.hpp"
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

// Messages carry remote texts (names, URLs, fetched bodies): their control characters are shown
// escaped, so that the error stays one line and cannot drive the terminal.
std::string one_line(std::string_view message) {
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            text += "\\u00";
            text += k_hex[byte >> 4U];
            text += k_hex[byte & 0x0FU];
        } else {
            text += c;
        }
    }
    return text;
}

void print_closing_text(const Result<InstallationResult>& result) {
    if (!result) {
        print(stdout, "Error while running Pellaro Installer CLI: " +
                          one_line(result.error().message()) + "\n");
    } else if (*result == InstallationResult::installed) {
        print(stdout,
              "Installation complete!\n"
              "Pellaro has been successfully installed.\n"
              "Most mods require that you also download the Pellaro Standard Libraries mod and "
              "place it in your mods folder.\n"
              "You can find it at " +
                  std::string(k_mod_page_url) + "\n");
    }
    std::fflush(stdout);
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
        std::fflush(stdout);
        keep_desktop_window_open(args);
        return exit->status;
    }
    auto result = parse(std::move(std::get<Matches>(matched)));
    print_closing_text(result);
    // A started server is watched in the background; the process lives until it ends and then
    // passes on its exit status, so that a crashed server does not look like a success.
    const std::optional<int> server_status = util::join_background();
    if (!result) {
        return 1;
    }
    return server_status.value_or(0);
}

int main_entry(int argc, char** argv) {
    console::prepare_output();
    install_logger();
    i18n::set_locale("en");
    return run(console::arguments(argc, argv));
}

}  // namespace pellaro::cli
