#pragma once
// Help layout of the command tree: hides the hidden other names and flag forms, shows each
// option's value name, "[default: …]" and its accepted values. Used only while the command line
// is matched, on the front-end thread.

#include <CLI/CLI.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pellaro::cli {

class HelpFormatter : public CLI::Formatter {
  public:
    // A subcommand alias ("minecraft-versions", "--list-minecraft-versions") or a long option
    // name with its dashes ("--generation") that must not appear in help.
    void hide(std::string name);
    // The values listed as "[possible values: …]" for `option`.
    void set_accepted_values(const CLI::Option* option, std::vector<std::string> values);

    // What help shows, for the manual page and completions as well: a subcommand's name and its
    // aliases that are not hidden; an option's "-x" and "--name" forms that are not hidden; the
    // values set above (empty when none were).
    std::vector<std::string> visible_names(const CLI::App& sub) const;
    std::vector<std::string> visible_names(const CLI::Option& option) const;
    std::vector<std::string> accepted_values(const CLI::Option& option) const;

    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;

  private:
    std::set<std::string, std::less<>> m_hidden;
    std::map<const CLI::Option*, std::vector<std::string>> m_accepted;
};

}  // namespace pellaro::cli
