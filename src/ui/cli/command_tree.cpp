/*
 * Declares the program's commands and options as one CLI11 tree and turns a list of words into
 * either Matches or a ParserExit, which carries the exit status and the texts to print; nothing is
 * printed here. match_command_line() builds the tree, rewrites the words with
 * normalise_arguments(), lets CLI11 parse them, applies the refusals that depend on combinations
 * of commands and options, and copies what was matched with to_matches(). The steps share the one
 * CLI::App: names to split are read from it before parsing, while help, usage and refusals read
 * which subcommands the parser reached, so they need parse() to have run first.
 */
#include "ui/cli/command_tree.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/cli/help_formatter.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/locations.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::cli {
namespace {

constexpr std::string_view k_footer =
    "Additional arguments are available for subcommands. See their help pages for details.";
constexpr std::string_view k_json_help =
    "Print the result as one JSON document on standard output, and nothing else there";
constexpr std::string_view k_help_about =
    "Print this message or the help of the given subcommand(s)";

// Whether add_value() attaches non_empty(). Empty text is rejected unless the caller says
// otherwise, so `--dir ""` fails during parsing and does not reach a command as an empty path.
enum class Empty { rejected, allowed };

CLI::Validator non_empty() {
    return CLI::Validator(
        [](std::string& value) {
            // CLI11 takes an empty string from a validator as acceptance and any other text as the
            // error message, so the non-empty result is the failure.
            return value.empty() ? std::string("an empty value is not allowed") : std::string();
        },
        "");
}

// Only judges the text: the option keeps it as typed, and whoever reads the match has to convert
// it again. The upper bound in the message is 2^32 - 1, the largest std::uint32_t.
CLI::Validator unsigned_32() {
    return CLI::Validator(
        [](std::string& value) {
            return parse_u32(value) ? std::string()
                                    : "'" + value + "' is not a number from 0 to 4294967295";
        },
        "");
}

// Builds the tree; owns nothing but a reference to the formatter that learns what to hide.
class TreeBuilder {
  public:
    explicit TreeBuilder(HelpFormatter& formatter) : m_formatter(formatter) {}

    void build(CLI::App& top);

  private:
    CLI::App& add_client(CLI::App& top);
    CLI::App& add_mmc(CLI::App& top);
    CLI::App& add_server(CLI::App& top);
    CLI::App& add_game_versions(CLI::App& top);
    CLI::App& add_loader_versions(CLI::App& top);
    CLI::App& add_intermediary_generations(CLI::App& top);
    CLI::App& add_status(CLI::App& top);
    CLI::App& add_update(CLI::App& top);
    CLI::App& add_remove(CLI::App& top);

    // The install options: "gen", "minecraft-version", "loader-type", "loader-version",
    // "exclude-plix".
    CLI::App& add_arguments(CLI::App& command);
    CLI::App& add_gen_argument(CLI::App& command);
    CLI::Option* add_loader_type(CLI::App& command);
    CLI::App& add_json_flag(CLI::App& command);
    // "--bundle FILE": the answers from an offline bundle instead of the network.
    CLI::App& add_bundle_option(CLI::App& command);
    CLI::Option* add_boolean(CLI::App& command, const std::string& names, const std::string& help,
                             const std::string& default_value);

    CLI::Option* add_value(CLI::App& command, const std::string& names,
                           const std::string& value_name, const std::string& help,
                           Empty empty = Empty::rejected);
    CLI::Option* add_flag(CLI::App& command, const std::string& names, const std::string& help);
    void add_help_subcommand(CLI::App& command);
    void hidden_alias(CLI::App& command, const std::string& alias);

    // Not owned. build_command_tree() holds the formatter in a shared_ptr that the tree keeps as
    // well, so it outlives the builder.
    HelpFormatter& m_formatter;
};

void TreeBuilder::build(CLI::App& top) {
    top.set_version_flag("-V,--version",
                         std::string(k_program_name) + " " + std::string(k_version));
    top.footer(std::string(k_footer));
    // One subcommand at most. deepest_command() and help_subcommand() depend on this when they
    // take front() of the parsed subcommands. The minimum of 0 means that a missing subcommand is
    // not a parse error.
    top.require_subcommand(0, 1);
    add_client(top);
    add_mmc(top);
    add_server(top);
    add_game_versions(top);
    add_loader_versions(top);
    add_intermediary_generations(top);
    add_status(top);
    add_update(top);
    add_remove(top);
    add_help_subcommand(top);
    // The closing remark belongs to the top-level help only.
    for (CLI::App* sub : top.get_subcommands({})) {
        // CLI11 copies the footer of the parent when a subcommand is added, so it has to be
        // cleared on each one afterwards. Two levels are enough while "server" is the only command
        // with a subcommand of its own; a deeper one would keep the remark.
        sub->footer("");
        for (CLI::App* below : sub->get_subcommands({})) {
            below->footer("");
        }
    }
}

CLI::App& TreeBuilder::add_client(CLI::App& top) {
    CLI::App& client = *top.add_subcommand(std::string(command::client),
                                           "Client installation for the official launcher");
    // An alias with leading dashes works because CLI11 compares a word with the subcommand names
    // before it tries to read it as an option. Whatever alias was typed, to_matches() reports the
    // command's own name.
    client.alias("--client");
    // default_str() stores text without counting it as a given value and without running the
    // checks on it; to_matches() fills it in when the option is absent. The location is looked up
    // whenever the tree is built, whichever command is used.
    add_value(client, option_names("d", option::dir), "DIR", "Installation directory")
        ->default_str(ui::dot_minecraft_location());
    add_boolean(client, option_names("p", option::generate_profile),
                "Whether to generate a launch profile", "true");
    // No default here or for the game folder: an option that was not given then has no entry in
    // Matches, which keeps "not given" apart from a typed value.
    add_value(client, option_names("", option::profile_name), "NAME",
              "Name of the launch profile (without it, one like Pellaro Gen2 Fabric 1.8.9)");
    add_value(client, option_names("", option::game_dir), "DIR",
              "Game folder of the launch profile (saves, mods, settings), made when missing "
              "(without it: the launcher's folder)");
    return add_arguments(client);
}

CLI::App& TreeBuilder::add_mmc(CLI::App& top) {
    CLI::App& mmc = *top.add_subcommand(std::string(command::mmc),
                                        "Generate an instance for MultiMC/PrismLauncher");
    mmc.alias("prism");
    mmc.alias("--mmc");
    mmc.alias("--prism");
    add_value(mmc, option_names("d", option::dir), "DIR", "Output directory")
        ->default_str(ui::current_location());
    add_boolean(mmc, option_names("z", option::generate_zip),
                "Whether to generate an instance zip instead of installing an instance into the "
                "directory",
                "true");
    add_boolean(mmc, option_names("c", option::copy_profile_path),
                "Whether to copy the path of the generated profile to the clipboard", "false");
    return add_arguments(mmc);
}

CLI::App& TreeBuilder::add_server(CLI::App& top) {
    CLI::App& server = *top.add_subcommand(std::string(command::server), "Server installation");
    server.alias("--server");
    server.require_subcommand(0, 1);
    add_value(server, option_names("d", option::dir), "DIR", "Installation directory")
        ->default_str(ui::server_location());
    // The first long name is the key under which to_matches() stores the flag; the other two are
    // further spellings of the same option. Putting another name first would change the key that
    // readers look up.
    add_flag(server, option_names("", option::download_minecraft) + ",--download-server,--download",
             "Whether to download the minecraft server jar");
    m_formatter.hide("--download-server");
    m_formatter.hide("--download");

    CLI::App& run = *server.add_subcommand(std::string(command::run), "Install and run the server");
    // The only option that may be empty: `--args ""` is a valid way to pass no Java arguments.
    add_value(run, option_names("", option::args), "ARGS",
              "Java arguments to pass to the server (before the server jar)", Empty::allowed);
    add_value(run, option_names("", option::java), "PATH",
              "The java binary to use to run the server");

    // The install options belong to "server", not to "run": `server -m 1.8.9 run` parses, while
    // `-m` after "run" is an option that "run" does not know.
    add_arguments(server);
    return server;
}

CLI::App& TreeBuilder::add_game_versions(CLI::App& top) {
    CLI::App& versions = *top.add_subcommand("game-versions", "List supported game versions.");
    add_gen_argument(versions);
    hidden_alias(versions, "minecraft-versions");
    versions.alias("--list-game-versions");
    hidden_alias(versions, "--list-minecraft-versions");
    add_flag(versions, "-s,--show-snapshots", "Include snapshot versions");
    add_flag(versions, "--show-historical", "Include historical versions");
    add_bundle_option(versions);
    return add_json_flag(versions);
}

CLI::App& TreeBuilder::add_loader_versions(CLI::App& top) {
    CLI::App& loaders = *top.add_subcommand("loader-versions", "List available loader versions.");
    loaders.alias("--list-loader-versions");
    add_flag(loaders, "-b,--show-betas", "Include beta versions");
    add_loader_type(loaders);
    add_gen_argument(loaders);
    add_bundle_option(loaders);
    return add_json_flag(loaders);
}

CLI::App& TreeBuilder::add_intermediary_generations(CLI::App& top) {
    CLI::App& generations = *top.add_subcommand(
        "intermediary-generations", "List the latest & stable intermediary (Verdane) generations");
    generations.alias("--intermediary-generations");
    add_bundle_option(generations);
    return add_json_flag(generations);
}

// One command for every kind of folder: what the folder is, is read from its contents.
CLI::App& TreeBuilder::add_status(CLI::App& top) {
    CLI::App& status = *top.add_subcommand(std::string(command::status),
                                           "Show what Pellaro Installer has installed in a folder");
    add_value(status, option_names("d", option::dir), "DIR",
              "The launcher, instance or server folder to look at")
        ->default_str(ui::current_location());
    return add_json_flag(status);
}

// Like status, the folder says what it holds: every install of this program found there is
// updated, each keeping its own choices, so a launcher folder with several needs one command.
CLI::App& TreeBuilder::add_update(CLI::App& top) {
    CLI::App& update = *top.add_subcommand(
        std::string(command::update),
        "Install a newer loader for what Pellaro Installer has installed in a folder");
    add_value(update, option_names("d", option::dir), "DIR",
              "The launcher, instance or server folder to update")
        ->default_str(ui::current_location());
    // Unlike the install option of the same name, this one has no "latest" default, so leaving it
    // out leaves no entry in Matches.
    add_value(update, option_names("", option::loader_version), "VERSION",
              "Loader version to update to, as loader-versions lists it; default: the newest "
              "stable one");
    return add_json_flag(update);
}

// Like "status", the folder's kind is read from its contents; nothing goes without "--yes".
CLI::App& TreeBuilder::add_remove(CLI::App& top) {
    CLI::App& remove = *top.add_subcommand(
        std::string(command::remove),
        "Remove what Pellaro Installer has installed in a folder (lists it without --yes)");
    add_value(remove, option_names("d", option::dir), "DIR",
              "The launcher or server folder to remove the installs from")
        ->default_str(ui::current_location());
    add_flag(remove, option_names("", option::yes), "Remove; without it only list what would go");
    add_flag(remove, option_names("", option::server_jar),
             "In a server folder, remove server.jar too");
    return add_json_flag(remove);
}

// Shared by client, mmc and server. Since --json and --make-bundle are both added here,
// refuse_bundle_with_run_or_json() can ask any command that has the second for the first.
CLI::App& TreeBuilder::add_arguments(CLI::App& command) {
    add_gen_argument(command);
    // Being required, a missing version ends as a usage error, so a matched install command has
    // this value.
    add_value(command, option_names("m", option::minecraft_version), "VERSION",
              "Minecraft version to use")
        ->required();
    add_loader_type(command);
    add_value(command, option_names("", option::loader_version), "VERSION", "Loader version to use")
        ->default_str("latest");
    add_flag(command, option_names("", option::exclude_plix),
             "Do not include Plix (Cross-Intermediary Remapper)");
    add_bundle_option(command);
    // get_option() throws when the option does not exist, so add_bundle_option() has to run before
    // this. Giving both options in one command is then a parse error.
    add_value(command, option_names("", option::make_bundle), "FILE",
              "Install nothing: write what this install fetches into the bundle FILE, for "
              "installing it later without network (--bundle)")
        ->excludes(command.get_option(option_names("", option::bundle)));
    return add_json_flag(command);
}

CLI::App& TreeBuilder::add_bundle_option(CLI::App& command) {
    add_value(command, option_names("", option::bundle), "FILE",
              "Take every answer from the bundle FILE (made by --make-bundle) instead of the "
              "network; no connection is made");
    return command;
}

CLI::App& TreeBuilder::add_json_flag(CLI::App& command) {
    add_flag(command, option_names("", option::json), std::string(k_json_help));
    return command;
}

CLI::App& TreeBuilder::add_gen_argument(CLI::App& command) {
    // "gen" comes first and so is the key in Matches, also when `--generation` was typed.
    add_value(command, option_names("", option::gen) + ",--generation", "GENERATION",
              "The Intermediary Generation (Verdane)")
        ->check(unsigned_32());
    m_formatter.hide("--generation");
    return command;
}

CLI::Option* TreeBuilder::add_loader_type(CLI::App& command) {
    // check(), not transform(): the text stays as typed ("QUILT"); its readers ignore case.
    CLI::Option* option =
        add_value(command, option_names("", option::loader_type), "TYPE", "Loader type to use")
            ->default_str("fabric")
            ->check(CLI::IsMember({"fabric", "quilt"}, CLI::ignore_case));
    // The accepted values are written twice: the check above decides what parses, this list is
    // what the formatter is told. Change them together.
    m_formatter.set_accepted_values(option, {"fabric", "quilt"});
    return option;
}

// An option with a value, not a flag: a setting that defaults to "true" can only be switched off
// by a word, as in `--name false`. normalise_arguments() therefore leaves `--name=false` whole.
// The check is case-sensitive, so "True" is refused.
CLI::Option* TreeBuilder::add_boolean(CLI::App& command, const std::string& names,
                                      const std::string& help, const std::string& default_value) {
    CLI::Option* option = add_value(command, names, "VALUE", help)
                              ->default_str(default_value)
                              ->check(CLI::IsMember({"true", "false"}));
    m_formatter.set_accepted_values(option, {"true", "false"});
    return option;
}

// Every option with a value, apart from the positional of "help", is made here, so the rules are
// the same for them: giving one twice is an error instead of the last one winning, and empty text
// is refused by default. The non-empty check is attached before any check that a caller chains on.
CLI::Option* TreeBuilder::add_value(CLI::App& command, const std::string& names,
                                    const std::string& value_name, const std::string& help,
                                    Empty empty) {
    CLI::Option* option = command.add_option(names, help)
                              ->option_text("<" + value_name + ">")
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    if (empty == Empty::rejected) {
        option->check(non_empty());
    }
    return option;
}

// CLI11 lets a flag be repeated by default; the Throw policy turns `--json --json` into a usage
// error, in line with add_value().
CLI::Option* TreeBuilder::add_flag(CLI::App& command, const std::string& names,
                                   const std::string& help) {
    return command.add_flag(names)->description(help)->multi_option_policy(
        CLI::MultiOptionPolicy::Throw);
}

void TreeBuilder::add_help_subcommand(CLI::App& command) {
    // The names are taken as plain words and looked up by help_subcommand() after parsing, so the
    // parser itself does not notice an unknown one.
    CLI::App& help = *command.add_subcommand("help", std::string(k_help_about));
    // A positional is only filled while it has fewer than its minimum, or allows extras.
    help.add_option("SUBCOMMAND", "The subcommand whose help to print")
        ->expected(1, 16)
        ->allow_extra_args();
}

// The parser accepts the alias like any other name; hide() only concerns what the formatter shows.
void TreeBuilder::hidden_alias(CLI::App& command, const std::string& alias) {
    command.alias(alias);
    m_formatter.hide(alias);
}

// CLI11 gives flags an expected count of 0. This includes --help and --version, so `--help=x` is
// split like the other flags.
bool is_flag(const CLI::Option& option) {
    return option.get_expected_max() == 0;
}

// The names that the pre-pass treats specially, read from the tree so that every option of it
// is split alike.
struct SplitNames {
    // Long names of every flag: "--flag=value" is split so that the value is rejected as an
    // unexpected argument instead of being read as true or false.
    std::set<std::string, std::less<>> flags;
    // Short names that take a value, with their long name: "-d=x" means "--dir=x", not "=x".
    std::map<std::string, std::string, std::less<>> value_shorts;
};

void collect_split_names(const CLI::App& command, SplitNames& names) {
    for (const CLI::Option* option : command.get_options()) {
        const auto& long_names = option->get_lnames();
        if (is_flag(*option)) {
            names.flags.insert(long_names.begin(), long_names.end());
        } else if (!long_names.empty()) {
            for (const std::string& short_name : option->get_snames()) {
                // One map serves the whole tree and emplace() keeps the first entry, so a short
                // letter has to stand for the same long name in every command that uses it.
                names.value_shorts.emplace(short_name, long_names.front());
            }
        }
    }
    // The empty filter returns all declared subcommands. Without an argument CLI11 returns only
    // the parsed ones, and nothing has been parsed yet at this point.
    for (const CLI::App* sub : command.get_subcommands({})) {
        collect_split_names(*sub, names);
    }
}

// Rewrites a short option joined to its value by "=". For "-d=x" the letter "d" is found as "dir",
// and "--" + "dir" + "=x" gives "--dir=x". "-s=1" stays as it is because the letter of a flag is
// not in the map.
std::string long_form(const std::string& arg, const SplitNames& names) {
    if (arg.size() >= 3 && arg[0] == '-' && arg[1] != '-' && arg[2] == '=') {
        const auto found = names.value_shorts.find(std::string_view(arg).substr(1, 1));
        if (found != names.value_shorts.end()) {
            return "--" + found->second + arg.substr(2);
        }
    }
    return arg;
}

// The command that was being matched when the parser stopped, and its name as typed in usage.
std::pair<const CLI::App*, std::string> deepest_command(const CLI::App& top) {
    const CLI::App* command = &top;
    std::string path = top.get_name();
    // CLI11 records a subcommand before it parses that subcommand's words, so this also works
    // after an exception. For `server run --bogus` the loop ends at "run" with the path
    // "pellaro-installer server run".
    while (!command->get_subcommands().empty()) {
        command = command->get_subcommands().front();
        path += " " + command->get_name();
    }
    return {command, path};
}

// Takes the path explicitly: a command asked for through "help" was not itself parsed, and its own
// name alone would lack the commands before it in the usage.
std::string help_text(const CLI::App& command, const std::string& path) {
    return command.get_formatter()->make_help(&command, path, CLI::AppFormatMode::Normal);
}

// The error and the usage of the command that was reached go to standard error with status 2;
// standard output stays empty.
ParserExit usage_error(const CLI::App& top, const std::string& message) {
    auto [command, path] = deepest_command(top);
    // Every command of the tree shares the one HelpFormatter of the top-level command.
    const auto& formatter = static_cast<const HelpFormatter&>(*command->get_formatter());
    std::string usage = formatter.make_usage(command, path);
    return ParserExit{
        2, "", "error: " + message + "\n\n" + usage + "\nFor more information, try --help.\n"};
}

Matches to_matches(const CLI::App& command) {
    Matches matches;
    // The root has no name, as its own would be the program's file name. For the others get_name()
    // ignores aliases: "minecraft-versions" arrives as "game-versions", which is what callers look
    // up.
    matches.name = command.get_parent() == nullptr ? std::string() : command.get_name();
    for (const CLI::Option* option : command.get_options()) {
        // Help and version are answered before this point and are no settings. A positional has no
        // long name, and front() below needs one.
        if (option == command.get_help_ptr() || option == command.get_version_ptr() ||
            option->get_lnames().empty()) {
            continue;
        }
        const std::string& id = option->get_lnames().front();
        if (is_flag(*option)) {
            if (option->count() > 0) {
                matches.flags.insert(id);
            }
        } else if (option->count() > 0) {
            // The Throw policy of add_value() leaves exactly one result to take.
            matches.values[id] = option->results().front();
        } else if (!option->get_default_str().empty()) {
            matches.values[id] = option->get_default_str();
        }
    }
    // Without a filter, only subcommands that were on the command line are returned, so a name
    // missing from Matches means the command was not given.
    for (const CLI::App* sub : command.get_subcommands()) {
        matches.subcommands.push_back(to_matches(*sub));
    }
    return matches;
}

// A started server writes to standard output itself, where a script would expect one document:
// "server --json ... run" is refused as a usage error.
std::optional<ParserExit> refuse_json_with_run(const CLI::App& top) {
    for (const CLI::App* sub : top.get_subcommands()) {
        // The name is compared first because count() throws when a command lacks the option, and
        // "help" has no --json. `server --json` without "run" is allowed.
        if (sub->get_name() == command::server && sub->count(option_names("", option::json)) > 0 &&
            !sub->get_subcommands().empty()) {
            return usage_error(top,
                               "--json cannot be used with run: the server's own output goes to "
                               "standard output; install with --json, then start the command "
                               "that its \"java_command\" names");
        }
    }
    return std::nullopt;
}

// A bundle is made by an install that installs nothing: it starts no server and makes no report.
std::optional<ParserExit> refuse_bundle_with_run_or_json(const CLI::App& top) {
    const std::string make = option_names("", option::make_bundle);
    for (const CLI::App* sub : top.get_subcommands()) {
        // get_option_no_throw() comes before count(): listings, status, update, remove and help
        // have no --make-bundle, and count() would throw on them.
        if (sub->get_option_no_throw(make) == nullptr || sub->count(make) == 0) {
            continue;
        }
        if (!sub->get_subcommands().empty()) {
            return usage_error(top, "--make-bundle cannot be used with run: it installs nothing");
        }
        if (sub->count(option_names("", option::json)) > 0) {
            return usage_error(top,
                               "--make-bundle cannot be used with --json: it installs nothing "
                               "to report; its exit status says whether the bundle was written");
        }
    }
    return std::nullopt;
}

// "help [SUBCOMMAND]…": the help of the command named by the path of subcommand names.
std::optional<ParserExit> help_subcommand(const CLI::App& top) {
    // Relies on the parsed subcommands, so it answers nothing unless parse() has reached "help".
    auto chosen = top.get_subcommands();
    if (chosen.empty() || chosen.front()->get_name() != "help") {
        return std::nullopt;
    }
    const CLI::App* target = &top;
    std::string path = top.get_name();
    // Each name descends one level: `help server run` goes from the root to "server" and then to
    // "run". With no names the loop does not run and the top-level help is the answer, with status
    // 0.
    for (const std::string& name : chosen.front()->get_option("SUBCOMMAND")->results()) {
        auto subs =
            target->get_subcommands([&](const CLI::App* sub) { return sub->check_name(name); });
        if (subs.empty()) {
            return usage_error(top, "unrecognized subcommand '" + name + "'");
        }
        target = subs.front();
        path += " " + target->get_name();
    }
    return ParserExit{0, help_text(*target, path), ""};
}

}  // namespace

void build_command_tree(CLI::App& top) {
    // Set before the subcommands are added: they take the formatter from their parent.
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(44);
    top.formatter(formatter);
    // The builder is gone after this line; the formatter stays alive through the tree, where
    // help_text() and usage_error() use it.
    TreeBuilder(*formatter).build(top);
}

// Rewrites the words, given without the program path, into forms that CLI11 reads as intended.
// Needs a finished tree, because the names of flags and short options come from it.
std::vector<std::string> normalise_arguments(const CLI::App& tree,
                                             const std::vector<std::string>& args) {
    SplitNames names;
    collect_split_names(tree, names);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Everything from "--" on is copied untouched, as those words are no longer options.
        if (args[i] == "--") {
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::string arg = long_form(args[i], names);
        // Java arguments start with "-": the next word is the value whatever it looks like.
        if (arg == "--args" && i + 1 < args.size() && !args[i + 1].empty()) {
            // `--args` followed by `-Xmx2G` becomes the single word "--args=-Xmx2G". Advancing i
            // skips the value, so a value like "-d=x" is not rewritten by long_form(). An empty
            // next word is left separate, since joining it would produce the "--args=" form that
            // is split below.
            out.push_back("--args=" + args[++i]);
            continue;
        }
        // Only the first "=" separates name and value, so "--args=-Da=b" keeps the rest intact.
        std::size_t equals = arg.find('=');
        if (arg.starts_with("--") && equals != std::string::npos) {
            // For "--json=false" equals is 6 and substr(2, 4) is "json", a flag: the words become
            // "--json" and "false", and the stray "false" is refused. For "--dir=" equals is 5 and
            // the size 6, so "--dir" and an empty word go out and non_empty() refuses the value.
            // "-d=" ends the same way, having become "--dir=" first.
            const bool is_flag_name = names.flags.contains(arg.substr(2, equals - 2));
            // A flag's value must be refused, and the parser would fill an empty "--dir=" with
            // the following word: pass both as separate words.
            if (is_flag_name || equals + 1 == arg.size()) {
                out.push_back(arg.substr(0, equals));
                out.push_back(arg.substr(equals + 1));
                continue;
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// Failures of the parser come back as a ParserExit; CLI::ParseError does not leave this function.
std::variant<Matches, ParserExit> match_command_line(const std::vector<std::string>& args) {
    CLI::App top;
    // Only the file name is shown in usage texts, not the folder. An empty `args` is allowed and
    // gets a fixed name.
    top.name(args.empty() ? std::string("pellaro-installer")
                          : util::path_text(util::path_from_utf8(args.front()).filename()));
    build_command_tree(top);

    // Without any word the help goes to standard error with status 2, whereas a help that was
    // asked for goes to standard output with status 0. Returning here also means that args.begin()
    // + 1 below is valid.
    if (args.size() <= 1) {
        return ParserExit{2, "", help_text(top, top.get_name())};
    }
    std::vector<std::string> normalised =
        normalise_arguments(top, std::vector<std::string>(args.begin() + 1, args.end()));
    // CLI11 takes words from the back of the vector, so they have to be handed over in reverse:
    // {"client", "-m", "1.8.9"} is passed as {"1.8.9", "-m", "client"}.
    std::vector<std::string> reversed(normalised.rbegin(), normalised.rend());
    try {
        top.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // App::help() passes the request on to the parsed subcommand, so `client --help` prints
        // the help of "client". Both requests are subclasses of CLI::ParseError, so their handlers
        // have to stand before the general one.
        return ParserExit{0, top.help(), ""};
    } catch (const CLI::CallForVersion& version) {
        return ParserExit{0, std::string(version.what()) + "\n", ""};
    } catch (const CLI::ParseError& error) {
        return usage_error(top, error.what());
    }
    // Checked before the refusals and before to_matches(), so "help" does not reach the callers as
    // a command to run.
    if (auto help = help_subcommand(top)) {
        return *help;
    }
    if (auto refused = refuse_json_with_run(top)) {
        return *refused;
    }
    if (auto refused = refuse_bundle_with_run_or_json(top)) {
        return *refused;
    }
    return to_matches(top);
}

}  // namespace pellaro::cli
