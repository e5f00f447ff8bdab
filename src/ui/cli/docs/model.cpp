/*
 * Copies the parser's command tree into plain CommandDoc and OptionDoc values that outlive the
 * parser. describe_command_tree builds a CLI::App, describe walks it recursively, and
 * describe_option fills one option or positional, asking the HelpFormatter for visible names and
 * accepted values. all_commands then flattens the finished tree into a list of pointers.
 */
#include "ui/cli/docs/model.hpp"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "ui/cli/command_tree.hpp"
#include "ui/cli/help_formatter.hpp"

namespace pellaro::cli::docs {
namespace {

// Value names that tell what kind of value an option takes.
constexpr std::array<std::pair<std::string_view, ValueKind>, 3> k_value_kinds = {{
    {"DIR", ValueKind::directory},
    {"PATH", ValueKind::file},
    {"SUBCOMMAND", ValueKind::command},
}};

// The order of the tests decides: an option with accepted values is a choice even when its value
// name is DIR. value_name and accepted must be filled before the call.
ValueKind value_kind(const OptionDoc& option) {
    if (option.value_name.empty()) {
        return ValueKind::none;
    }
    if (!option.accepted.empty()) {
        return ValueKind::choice;
    }
    for (const auto& [name, kind] : k_value_kinds) {
        if (option.value_name == name) {
            return kind;
        }
    }
    return ValueKind::text;
}

std::string value_name(const CLI::Option& option) {
    std::string text = option.get_positional() ? option.get_name() : option.get_option_text();
    // <DIR> becomes DIR. The size test comes first because front() and back() need a non-empty
    // string.
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// Names, visibility and accepted values come from the help formatter, as --help shows them.
OptionDoc describe_option(const HelpFormatter& formatter, const CLI::App& command,
                          const CLI::Option& option) {
    OptionDoc doc;
    if (!option.get_positional()) {
        doc.names = formatter.visible_names(option);
    }
    // A flag expects at most 0 values and keeps an empty value_name, which value_kind turns into
    // none.
    if (option.get_positional() || option.get_expected_max() != 0) {
        doc.value_name = value_name(option);
    }
    doc.help = option.get_description();
    doc.default_value = option.get_default_str();
    doc.accepted = formatter.accepted_values(option);
    doc.required = option.get_required();
    // Compared by address, so `command` must be the very app that owns the option.
    doc.automatic = &option == command.get_help_ptr() || &option == command.get_version_ptr();
    doc.kind = value_kind(doc);
    return doc;
}

CommandDoc describe(const HelpFormatter& formatter, const CLI::App& command,
                    std::vector<std::string> path) {
    CommandDoc doc;
    if (!path.empty()) {
        std::vector<std::string> names = formatter.visible_names(command);
        // Skips the first name, taken to be the command's own; the list must hold at least that
        // one.
        doc.aliases.assign(names.begin() + 1, names.end());
    }
    doc.path = path;
    doc.about = command.get_description();
    for (const CLI::Option* option : command.get_options()) {
        OptionDoc described = describe_option(formatter, command, *option);
        if (option->get_positional()) {
            doc.repeated_positional = option->get_expected_max() > 1;
            doc.positionals.push_back(std::move(described));
        } else {
            doc.options.push_back(std::move(described));
        }
    }
    // With an empty filter CLI11 returns every subcommand; the overload without arguments gives
    // only the parsed ones, and nothing is parsed here.
    for (const CLI::App* sub : command.get_subcommands({})) {
        std::vector<std::string> sub_path = path;
        sub_path.push_back(sub->get_name());
        doc.subcommands.push_back(describe(formatter, *sub, std::move(sub_path)));
    }
    return doc;
}

void collect(const CommandDoc& command, std::vector<const CommandDoc*>& out) {
    // Points into the caller's tree, so the list holds only while that tree lives and its vectors
    // stay unchanged.
    out.push_back(&command);
    for (const CommandDoc& sub : command.subcommands) {
        collect(sub, out);
    }
}

}  // namespace

std::string OptionDoc::id() const {
    for (const std::string& name : names) {
        if (name.starts_with("--")) {
            return name.substr(2);
        }
    }
    // Without a long name the first name is returned with its dash, "-x" for {"-x"}; a positional
    // gives its value name.
    return names.empty() ? value_name : names.front();
}

std::string CommandDoc::name() const {
    return path.empty() ? std::string(k_program) : path.back();
}

std::vector<std::string> CommandDoc::names() const {
    std::vector<std::string> all = {name()};
    all.insert(all.end(), aliases.begin(), aliases.end());
    return all;
}

CommandDoc describe_command_tree() {
    CLI::App top;
    top.name(k_program);
    build_command_tree(top);
    auto formatter = std::dynamic_pointer_cast<const HelpFormatter>(top.get_formatter());
    const HelpFormatter plain;
    return describe(formatter ? *formatter : plain, top, {});
}

std::vector<const CommandDoc*> all_commands(const CommandDoc& top) {
    std::vector<const CommandDoc*> out;
    collect(top, out);
    return out;
}

}  // namespace pellaro::cli::docs
