#pragma once
// The command tree as the help shows it, in plain values: the input of the man page and of the
// shell completions (man_page.hpp, completion.hpp). Hidden other names are left out here, so
// no generator can show them. Built by the documentation generator at build time; any thread.

#include <string>
#include <vector>

namespace pellaro::cli::docs {

// What the value of an option or positional is, for completion: the shell offers directories,
// files, the accepted words or the names of commands, and nothing for free text.
enum class ValueKind { none, directory, file, choice, command, text };

struct OptionDoc {
    std::vector<std::string> names;  // as typed, visible ones only: {"-d", "--dir"}
    std::string value_name;          // "DIR"; empty for a flag
    std::string help;
    std::string
        default_value;  // as the tree holds it (a computed directory at the time of the build)
    std::vector<std::string> accepted;  // the only values the option takes; empty: any
    bool required = false;
    bool automatic = false;  // the parser's own help or version option
    ValueKind kind = ValueKind::none;

    // The identifier of the option: its first long name without dashes ("dir").
    std::string id() const;
};

struct CommandDoc {
    std::vector<std::string> path;     // {"server", "run"}; empty for the top-level command
    std::vector<std::string> aliases;  // visible other names and flag forms: {"prism", "--mmc"}
    std::string about;
    std::vector<OptionDoc> options;      // in help order, the help option first
    std::vector<OptionDoc> positionals;  // "help SUBCOMMAND…": names, "SUBCOMMAND"
    bool repeated_positional = false;    // the last positional takes several words
    std::vector<CommandDoc> subcommands;

    // The name as typed: the last element of `path`, or the program name at the top.
    std::string name() const;
    // Every visible name: the name and then the aliases.
    std::vector<std::string> names() const;
};

// The program's name as installed.
inline constexpr const char* k_program = "pellaro-installer";

// Walks the command tree of the program (build_command_tree) and keeps what its help shows.
CommandDoc describe_command_tree();

// Every command of `top`, depth first, `top` included.
std::vector<const CommandDoc*> all_commands(const CommandDoc& top);

}  // namespace pellaro::cli::docs
