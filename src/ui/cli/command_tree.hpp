#pragma once
// The command tree of pellaro-installer and the matching of a command line against it.
// Help, version output and usage errors are decided here and returned as texts; nothing is
// printed. Runs on the front-end thread; builds a fresh tree on every call.

#include <string>
#include <variant>
#include <vector>

#include "ui/cli/matches.hpp"

namespace CLI {
class App;
}

namespace pellaro::cli {

// What the parser answers instead of matches: the help, the version or a usage error.
struct ParserExit {
    int status = 0;   // 0 for help and version; 2 for usage errors and an empty command line
    std::string out;  // text for standard output
    std::string err;  // text for standard error
};

// Matches `args` (args[0] is the program path as started) against the command tree.
// The defaults of the "dir" options are computed here (ui/locations.hpp).
std::variant<Matches, ParserExit> match_command_line(const std::vector<std::string>& args);

// The pre-pass over `args` (without the program path) that rewrites the forms the parser would
// read wrongly, with the flags and short names of every option in `tree`: "-d=x" of a short
// option with a value becomes "--dir=x"; "--flag=x" of a flag and an empty "--name=" become two
// words; the word after "--args" becomes its value, whatever it looks like. Everything from "--"
// on stays as it is.
std::vector<std::string> normalise_arguments(const CLI::App& tree,
                                             const std::vector<std::string>& args);

// Builds the command tree into `top` (already named) with its help formatter, exactly as
// match_command_line() matches against it: the one source of the man page and the completions.
void build_command_tree(CLI::App& top);

}  // namespace pellaro::cli
