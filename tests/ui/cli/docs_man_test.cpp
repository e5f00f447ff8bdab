// The manual page against the command tree and its --help: every command has its section, every
// name that the help shows is in that section, and no hidden name is anywhere in the page.
// Rendering with the real man program is checked in docs_posix_test.cpp.
#include "ui/cli/docs/man_page.hpp"

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/cli/command_tree.hpp"
#include "ui/cli/docs/model.hpp"
#include "ui/locations.hpp"

namespace pellaro::cli::docs {
namespace {

// The page as a reader sees its words: no font changes, hyphens and backslashes as typed.
std::string plain(std::string roff) {
    struct Escape {
        std::string_view roff;
        std::string_view text;
    };
    const Escape escapes[] = {{"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""},
                              {"\\&", ""},  {"\\-", "-"}, {"\\e", "\\"}};
    for (const Escape& escape : escapes) {
        for (std::size_t at = roff.find(escape.roff); at != std::string::npos;
             at = roff.find(escape.roff, at + escape.text.size())) {
            roff.replace(at, escape.roff.size(), escape.text);
        }
    }
    return roff;
}

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// `word` stands on its own in `text`: "--download" is not found in "--download-minecraft".
bool has_word(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        bool starts = at == 0 || !is_word_char(text[at - 1]);
        std::size_t end = at + word.size();
        if (starts && (end == text.size() || !is_word_char(text[end]))) {
            return true;
        }
    }
    return false;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : " ") + part;
    }
    return out;
}

// The help text of the command at `path`, as the program prints it.
std::string help_of(const std::vector<std::string>& path) {
    std::vector<std::string> args = {"pellaro-installer", path.empty() ? "--help" : "help"};
    args.insert(args.end(), path.begin(), path.end());
    auto matched = match_command_line(args);
    const auto* exit = std::get_if<ParserExit>(&matched);
    return exit == nullptr ? std::string() : exit->out;
}

// The page's text about the command at `path`: its subsection, or the top-level OPTIONS.
std::string section_of(const std::string& page, const std::vector<std::string>& path) {
    std::string start = path.empty() ? ".SH OPTIONS\n" : ".SS \"" + join(path) + "\"\n";
    std::size_t begin = page.find(start);
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = std::min(page.find("\n.SS ", begin + start.size()),
                               page.find("\n.SH ", begin + start.size()));
    return page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::string> option_names(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames()) {
        names.push_back("--" + name);
    }
    return names;
}

class ManPageTest : public ::testing::Test {
  protected:
    // The text of the top-level section that starts with `heading`, up to the next one.
    std::string section_of_heading(std::string_view heading) const {
        std::size_t begin = m_page.find(heading);
        if (begin == std::string::npos) {
            return "";
        }
        std::size_t end = m_page.find("\n.SH ", begin + heading.size());
        return m_page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

    void SetUp() override {
        auto page = man_page(describe_command_tree());
        ASSERT_TRUE(page.has_value()) << page.error().message();
        m_page = plain(*page);
    }

    // Checks `name`, shown or hidden by `help`: shown ones in `section`, hidden ones nowhere.
    void check_name(const std::string& help, const std::string& section, const std::string& name) {
        SCOPED_TRACE(name);
        if (has_word(help, name)) {
            EXPECT_TRUE(has_word(section, name)) << section;
        } else {
            ++m_hidden;
            EXPECT_FALSE(has_word(m_page, name));
        }
    }

    void check_command(const CLI::App& command, const std::vector<std::string>& path) {
        SCOPED_TRACE("command: " + join(path));
        const std::string help = help_of(path);
        const std::string section = section_of(m_page, path);
        ASSERT_FALSE(help.empty());
        ASSERT_FALSE(section.empty()) << "no section for the command";
        for (const CLI::Option* option : command.get_options()) {
            if (option->get_positional()) {
                EXPECT_TRUE(has_word(section, option->get_name())) << option->get_name();
            }
            for (const std::string& name : option_names(*option)) {
                check_name(help, section, name);
            }
        }
        for (const CLI::App* sub : command.get_subcommands({})) {
            std::vector<std::string> sub_path = path;
            sub_path.push_back(sub->get_name());
            for (const std::string& alias : sub->get_aliases()) {
                check_name(help, section_of(m_page, sub_path), alias);
            }
            check_command(*sub, sub_path);
        }
    }

    std::string m_page;
    int m_hidden = 0;
};

TEST_F(ManPageTest, HoldsEveryCommandAndEveryShownNameAndNoHiddenOne) {
    CLI::App top;
    top.name("pellaro-installer");
    build_command_tree(top);
    check_command(top, {});
    // The tree has hidden names; a walk that found none would check nothing of them.
    EXPECT_GT(m_hidden, 0);
}

TEST_F(ManPageTest, DefaultDirectoriesAreDescribedNotTheBuildMachinesPaths) {
    std::string defaults;
    std::istringstream lines(m_page);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Default: ")) {
            defaults += line + "\n";
        }
    }
    ASSERT_FALSE(defaults.empty());
    for (const std::string& computed :
         {ui::dot_minecraft_location(), ui::current_location(), ui::server_location()}) {
        SCOPED_TRACE(computed);
        if (computed.size() > 1) {
            EXPECT_EQ(defaults.find(computed), std::string::npos) << defaults;
        }
    }
    EXPECT_NE(section_of(m_page, {"client"}).find("Default: ~/.minecraft"), std::string::npos);
    EXPECT_NE(section_of(m_page, {"mmc"}).find("Default: the current directory"),
              std::string::npos);
    EXPECT_NE(section_of(m_page, {"server"}).find("Default: ./server"), std::string::npos);
}

TEST_F(ManPageTest, HoldsTheSectionsOfAManualPage) {
    for (std::string_view heading : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n",
                                     ".SH COMMANDS\n", ".SH EXIT STATUS\n", ".SH ENVIRONMENT\n",
                                     ".SH FILES\n", ".SH EXAMPLES\n", ".SH LICENSE\n"}) {
        EXPECT_NE(m_page.find(heading), std::string::npos) << heading;
    }
    // Every variable that the program reads.
    for (std::string_view variable :
         {"PELLARO_LOG", "PELLARO_LOG_STYLE", "HOME", "PATH", "TERM", "https_proxy"}) {
        EXPECT_TRUE(has_word(section_of_heading(".SH ENVIRONMENT\n"), variable)) << variable;
    }
    EXPECT_TRUE(has_word(section_of_heading(".SH LICENSE\n"), "Apache-2.0"));
}

TEST_F(ManPageTest, EveryExampleIsACommandLineOfTheTree) {
    ASSERT_FALSE(examples().empty());
    for (const Example& example : examples()) {
        SCOPED_TRACE(join(example.args));
        std::vector<std::string> args = {"pellaro-installer"};
        args.insert(args.end(), example.args.begin(), example.args.end());
        auto matched = match_command_line(args);
        if (const auto* exit = std::get_if<ParserExit>(&matched)) {
            ADD_FAILURE() << "rejected: " << exit->err;
        }
        std::string shown = example.environment.empty() ? "" : example.environment + " ";
        shown += "pellaro-installer";
        for (const std::string& arg : example.args) {
            shown += " " + (arg.find(' ') == std::string::npos ? arg : "\"" + arg + "\"");
        }
        EXPECT_NE(m_page.find(shown), std::string::npos) << shown;
    }
}

TEST(ManPage, RefusesADirectoryDefaultItHasNoTextFor) {
    // A new command whose default directory the page cannot describe: the build machine's path
    // would be printed instead, so the generator fails.
    OptionDoc dir;
    dir.names = {"-o", "--output-dir"};
    dir.value_name = "DIR";
    dir.default_value = "/home/builder/output";
    dir.kind = ValueKind::directory;
    CommandDoc export_command;
    export_command.path = {"export"};
    export_command.about = "Export";
    export_command.options = {dir};
    CommandDoc top;
    top.subcommands = {export_command};

    auto page = man_page(top);
    ASSERT_FALSE(page.has_value());
    EXPECT_NE(page.error().message().find("export --output-dir"), std::string::npos)
        << page.error().message();
}

}  // namespace
}  // namespace pellaro::cli::docs
