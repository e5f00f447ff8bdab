/*
 * Supplies the pieces of text from which CLI11 assembles its help output, by overriding the
 * formatter's hooks. Two tables, one of hidden names and one of accepted values, are filled by the
 * setters and only read by the const functions, so an entry must be made before help is rendered
 * to have an effect. The overrides build on the public queries, so a caller of those queries gets
 * the same names and values that help prints.
 */
#include "ui/cli/help_formatter.hpp"

#include <sstream>

#include "util/text.hpp"

namespace pellaro::cli {

void HelpFormatter::hide(std::string name) {
    m_hidden.insert(std::move(name));
}

void HelpFormatter::set_accepted_values(const CLI::Option* option,
                                        std::vector<std::string> values) {
    // The key is the option's address, so only that same object finds the list again. A second
    // call for it replaces the earlier list.
    m_accepted[option] = std::move(values);
}

std::vector<std::string> HelpFormatter::visible_names(const CLI::App& sub) const {
    // The command's own name goes in unconditionally; the hidden set is consulted for aliases
    // alone.
    std::vector<std::string> names = {sub.get_name()};
    for (const std::string& alias : sub.get_aliases()) {
        if (!m_hidden.contains(alias)) {
            names.push_back(alias);
        }
    }
    return names;
}

std::vector<std::string> HelpFormatter::visible_names(const CLI::Option& option) const {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames()) {
        // Hidden long names are stored with their dashes, so the prefix has to be added before the
        // lookup: hide("gen") would leave "--gen" visible.
        if (!m_hidden.contains("--" + name)) {
            names.push_back("--" + name);
        }
    }
    return names;
}

std::vector<std::string> HelpFormatter::accepted_values(const CLI::Option& option) const {
    auto accepted = m_accepted.find(&option);
    return accepted == m_accepted.end() ? std::vector<std::string>() : accepted->second;
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    std::stringstream out;
    CLI::detail::format_help(out, util::join(visible_names(*sub), ", "), sub->get_description(),
                             column_width_);
    return out.str();
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
    if (positional) {
        return option->get_name(true, false);
    }
    return util::join(visible_names(*option), ", ");
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    std::string out;
    // This replaces the base class's version, so nothing but an explicit option text follows the
    // name; the required mark and the default go into the description.
    if (!option->get_option_text().empty()) {
        out += " " + option->get_option_text();
    }
    return out;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::string out = option->get_description();
    if (option->get_required()) {
        out += " [required]";
    }
    if (!option->get_default_str().empty()) {
        out += " [default: " + option->get_default_str() + "]";
    }
    // The suffixes keep a fixed order, for example "Kind [required] [default: a] [possible values:
    // a, b]".
    if (const std::vector<std::string> accepted = accepted_values(*option); !accepted.empty()) {
        out += " [possible values: " + util::join(accepted, ", ") + "]";
    }
    return out;
}

}  // namespace pellaro::cli
