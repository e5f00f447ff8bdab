#pragma once
// The matched command line as plain values: what the front end hands to the listings and, by
// value, to the install task. Built once by the command tree (command_tree.hpp); read-only after.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::cli {

// One command of the matched line with its options and the subcommand chosen below it.
// Options are keyed by their long name ("minecraft-version", "gen", "show-betas").
struct Matches {
    std::string name;  // "client", "run"; empty for the top-level command
    std::map<std::string, std::string, std::less<>> values;  // given, or else the default
    std::set<std::string, std::less<>> flags;                // flags that were given
    std::vector<Matches> subcommands;                        // at most one

    // The text of an option with a value; nothing when it was not given and has no default.
    std::optional<std::string_view> value(std::string_view id) const;
    // Whether the flag was given.
    bool flag(std::string_view id) const;
    // The matches of the subcommand `name` when it is the one that was given.
    const Matches* subcommand(std::string_view name) const;
};

// Typed readers. The parser has already checked the texts; a text that still does not fit (a
// caller that built Matches by hand) fails with an error naming the option.

// "gen": absent, or digits only within 0..4294967295.
Result<net::Generation> read_generation(const Matches& matches);
// A "true"/"false" option.
Result<bool> read_bool(const Matches& matches, std::string_view id);
// An option with a value that has a default or is required.
Result<std::string> read_text(const Matches& matches, std::string_view id);
// Digits only, within the unsigned 32-bit range (no sign, no base prefix, no spaces).
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace pellaro::cli
