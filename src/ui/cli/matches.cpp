/*
 * Looks up options, flags and subcommands in the matched command line and converts option texts to
 * typed values. The typed readers go through Matches::value, so a missing option and a malformed
 * one are told apart in one place, and each reader decides whether absence is an error.
 */
#include "ui/cli/matches.hpp"

#include <charconv>

#include "ui/cli/option_ids.hpp"

namespace pellaro::cli {

std::optional<std::string_view> Matches::value(std::string_view id) const {
    auto found = values.find(id);
    if (found == values.end()) {
        return std::nullopt;
    }
    // The view points into the stored string, so it is valid only while this Matches lives and the
    // entry is unchanged.
    return std::string_view(found->second);
}

bool Matches::flag(std::string_view id) const {
    return flags.contains(id);
}

const Matches* Matches::subcommand(std::string_view wanted) const {
    for (const Matches& sub : subcommands) {
        if (sub.name == wanted) {
            return &sub;
        }
    }
    return nullptr;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // Once the text is known to be digits only, overflow is the failure left for from_chars:
    // "4294967295" is accepted and "4294967296" is not.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

Result<net::Generation> read_generation(const Matches& matches) {
    auto text = matches.value(option::gen);
    // Absence is not an error here: it gives a default-constructed Generation.
    if (!text) {
        return net::Generation();
    }
    auto number = parse_u32(*text);
    if (!number) {
        return fail("Invalid value for --gen: " + std::string(*text));
    }
    return net::Generation(*number);
}

Result<bool> read_bool(const Matches& matches, std::string_view id) {
    auto text = matches.value(id);
    // An empty optional equals no text, so a missing option falls through to the error, as do
    // "True" and "1".
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return fail("Invalid value for --" + std::string(id) + ": " + std::string(text.value_or("")));
}

Result<std::string> read_text(const Matches& matches, std::string_view id) {
    auto text = matches.value(id);
    if (!text) {
        return fail("Missing value for --" + std::string(id));
    }
    return std::string(*text);
}

}  // namespace pellaro::cli
