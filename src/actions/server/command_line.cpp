#include "actions/server/command_line.hpp"

namespace pellaro::actions::server {
namespace {

constexpr std::string_view k_separators = " \t\n\v";

// The runtime reads backslashes literally unless they precede a quote: then each pair is one
// backslash, and an odd one out makes the quote literal.
void append_quoted(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(k_separators) == std::string_view::npos &&
        argument.find('"') == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(2 * backslashes + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    // Doubled, so that they do not escape the closing quote.
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string>& arguments) {
    // The program name ends at the first space or tab, or at the closing quote; backslashes in
    // it are never escapes.
    std::string line;
    if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
        line.append("\"").append(program).append("\"");
    } else {
        line.append(program);
    }
    for (const auto& argument : arguments) {
        line += ' ';
        append_quoted(line, argument);
    }
    return line;
}

}  // namespace pellaro::actions::server
