// The generated manual page and completion scripts read by the real tools: man renders the page
// without a warning, and bash, zsh and fish offer what the command tree allows at the cursor.
// zsh and fish are optional test dependencies: their tests skip when the shell is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "ui/cli/command_tree.hpp"
#include "ui/cli/docs/completion.hpp"
#include "ui/cli/docs/man_page.hpp"
#include "ui/cli/docs/model.hpp"

namespace pellaro::cli::docs {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::run_process;
using testing::TempDir;
using Words = std::vector<std::string>;

// Returns the first executable match in PATH order, or nullopt, which lets the caller choose
// between failing and skipping. An unset PATH falls back to /usr/bin:/bin.
std::optional<fs::path> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        // An empty entry, as in "/usr/bin::/bin", would give a path relative to the current
        // directory, so it is passed over.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Order, repeats and blank lines are dropped. The last matters for an empty offer: bash's printf
// still prints one newline for an empty COMPREPLY, and that must read as no words.
std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.insert(line);
        }
    }
    return lines;
}

// fish prints "candidate<TAB>description" and only the candidate is compared. A line without a tab
// stays whole, because find gives npos and substr then takes everything.
std::set<std::string> first_columns(const std::string& text) {
    std::set<std::string> out;
    for (const std::string& line : lines_of(text)) {
        out.insert(line.substr(0, line.find('\t')));
    }
    return out;
}

// What a case expects at the cursor: exactly `offered`, or (when `exactly` is false) at least
// `offered`; never any of `not_offered`.
struct Offer {
    std::set<std::string> offered;
    // The defaults let a case name only its offered words: {{"run"}} means exactly "run" and
    // nothing else.
    std::set<std::string> not_offered = {};
    bool exactly = true;
};

// In the exact form the first check decides, and the loops then name the single words that are
// missing or unwanted. They are all EXPECTs, so one wrong word doesn't hide the others.
void expect_offer(const std::set<std::string>& got, const Offer& want) {
    if (want.exactly) {
        EXPECT_EQ(got, want.offered);
    }
    for (const std::string& word : want.offered) {
        EXPECT_TRUE(got.contains(word)) << word;
    }
    for (const std::string& word : want.not_offered) {
        EXPECT_FALSE(got.contains(word)) << word;
    }
}

// The long option names that `help <path>` shows and that start with `prefix`.
std::set<std::string> shown_options(const Words& path, std::string_view prefix) {
    Words args = {"pellaro-installer", "help"};
    args.insert(args.end(), path.begin(), path.end());
    auto matched = match_command_line(args);
    std::set<std::string> names;
    // Help text arrives as a ParserExit. Any other outcome leaves the set empty, so a caller
    // should first check that it holds a name it knows.
    if (const auto* exit = std::get_if<ParserExit>(&matched)) {
        std::stringstream words(exit->out);
        for (std::string word; words >> word;) {
            // Help punctuation sticks to words split at white space: "--dir," becomes "--dir". The
            // loop also handles several such characters in a row.
            while (!word.empty() && (word.back() == ',' || word.back() == '>')) {
                word.pop_back();
            }
            if (word.starts_with(prefix)) {
                names.insert(word);
            }
        }
    }
    return names;
}

// A temporary folder with the generated files and, for directory completion, two folders and a
// file; the shells run in it.
class GeneratedDocs : public ::testing::Test {
  protected:
    // All the files come from one description of the tree. A failed ASSERT here keeps the test
    // body from running, so no shell is started on missing files.
    void SetUp() override {
        const CommandDoc tree = describe_command_tree();
        auto page = man_page(tree);
        ASSERT_TRUE(page.has_value()) << page.error().message();
        testing::write_file(m_files / "pellaro-installer.1", *page);
        testing::write_file(m_files / "pellaro-installer.bash", bash_completion(tree));
        testing::write_file(m_files / "_pellaro-installer", zsh_completion(tree));
        testing::write_file(m_files / "pellaro-installer.fish", fish_completion(tree));
        // The shells complete in m_work, apart from the generated files, so that those never
        // appear as candidates.
        fs::create_directories(m_work / "alpha");
        fs::create_directories(m_work / "beta");
        // This file must not be offered where a directory is wanted; the exact sets of alpha and
        // beta in the bash and fish cases would catch it.
        testing::write_file(m_work / "gamma.txt", "");
    }

    // The XDG variables point into the temporary folder, so a shell that honours them neither
    // reads the user's settings nor writes its own there.
    ProcessResult run(const fs::path& program, const Words& args) {
        ProcessOptions options;
        options.cwd = m_work;
        options.env = {{"XDG_CONFIG_HOME", (m_files / "config").string()},
                       {"XDG_DATA_HOME", (m_files / "data").string()}};
        return run_process(program, args, options);
    }

    // COMPREPLY of _pellaro_installer for the words (the last one is under the cursor).
    std::set<std::string> bash_offer(const fs::path& bash, const Words& words) {
        // After the -c script, "bash" fills $0 and the completion file is $1. Once that is shifted
        // away, the rest is the command line: for {"server", "--down"}, COMP_WORDS is
        // (pellaro-installer server --down) and COMP_CWORD is 2.
        Words args = {"--norc",
                      "--noprofile",
                      "-c",
                      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); "
                      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pellaro_installer; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"",
                      "bash",
                      (m_files / "pellaro-installer.bash").string(),
                      "pellaro-installer"};
        args.insert(args.end(), words.begin(), words.end());
        ProcessResult result = run(bash, args);
        EXPECT_EQ(result.status, 0) << result.err;
        // The exit status is that of the final printf, so an error inside the completion function
        // may show only on stderr.
        EXPECT_EQ(result.err, "");
        return lines_of(result.out);
    }

    // m_temp must stay declared before the two paths: members are initialised in declaration
    // order, and both paths are built from it.
    TempDir m_temp;
    fs::path m_files = m_temp / "files";
    fs::path m_work = m_temp / "work";
};

TEST_F(GeneratedDocs, ManRendersThePageWithoutWarnings) {
    auto man = find_program("man");
    ASSERT_TRUE(man.has_value()) << "man (man-db) is a test dependency";
    ProcessOptions options;
    // The fixed width makes the layout independent of the terminal, and cat as pager keeps man
    // from waiting for a key.
    options.env = {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
    std::string page = (m_files / "pellaro-installer.1").string();
    // -l reads a local file instead of searching the manual path. Formatter warnings go to stderr
    // and need not change the exit status, so both are checked.
    ProcessResult result = run_process(*man, {"--warnings", "-l", page}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("EXIT STATUS"), std::string::npos);
    EXPECT_NE(result.out.find("--download-minecraft"), std::string::npos);
}

TEST_F(GeneratedDocs, BashOffersWhatTheTreeAllowsAtTheCursor) {
    auto bash = find_program("bash");
    ASSERT_TRUE(bash.has_value());
    // Taken from the help, so a new visible "--down..." option needs no edit here. The ASSERT
    // matters: with an empty set, the first case would accept a completion that offers nothing.
    const std::set<std::string> download = shown_options({"server"}, "--down");
    ASSERT_TRUE(download.contains("--download-minecraft"));
    struct Case {
        Words words;
        Offer want;
    };
    // The last word is the one under the cursor, and "" means that the cursor follows a space.
    // Bash gets candidates already filtered by prefix, so "t" gives only "true". A value joined to
    // its option keeps the option in the reply, "--loader-type=quilt", while the split form gives
    // the bare "quilt".
    const Case cases[] = {
        {{"server", "--down"}, {download, {"--download-server", "--download"}}},
        {{"client", "--loader-type", ""}, {{"fabric", "quilt"}}},
        // "--loader-type=" reaches the function as two words where "=" breaks words.
        {{"loader-versions", "--loader-type", "="}, {{"fabric", "quilt"}}},
        {{"loader-versions", "--loader-type", "=", "q"}, {{"quilt"}}},
        {{"client", "--loader-type=q"}, {{"--loader-type=quilt"}}},
        {{"mmc", "-z", ""}, {{"true", "false"}}},
        {{"prism", "--copy-profile-path", "t"}, {{"true"}}},
        {{"client", "-d", ""}, {{"alpha", "beta"}}},
        {{"server", "--dir", "al"}, {{"alpha"}}},
        {{"game-versions", "--gen", ""}, {{}}},
        {{""},
         {{"client", "mmc", "prism", "server", "game-versions", "loader-versions",
           "intermediary-generations", "status", "update", "remove", "help"},
          {"minecraft-versions"}}},
        {{"-"}, {{"--client", "--prism", "--version"}, {"--list-minecraft-versions"}, false}},
        // The value of -d is not a command, and an option given once is not offered again.
        {{"mmc", "-d", "server", "-"}, {{"-z", "--generate-zip"}, {"-d", "--dir", "run"}, false}},
        {{"server", "-m", "1.8.9", ""}, {{"run"}}},
        {{"server", "-m", "1.8.9", "run", "--"}, {{"--help", "--args", "--java"}}},
        {{"--mmc", "--generate-z"}, {{"--generate-zip"}}},
        {{"help", ""},
         {{"client", "mmc", "prism", "server", "game-versions", "loader-versions",
           "intermediary-generations", "status", "update", "remove", "help"}}},
        {{"help", "server", ""}, {{"run"}}},
    };
    for (const Case& c : cases) {
        // The brackets keep an empty last word visible in the trace: " [client] [-d] []".
        std::string line;
        for (const std::string& word : c.words) {
            line += " [" + word + "]";
        }
        SCOPED_TRACE(line);
        expect_offer(bash_offer(*bash, c.words), c.want);
    }
}

TEST_F(GeneratedDocs, ZshReadsTheScriptAndItsFunctionOffersTheTreesWords) {
    auto zsh = find_program("zsh");
    if (!zsh) {
        GTEST_SKIP() << "zsh is not installed";
    }
    // -n parses the script without running it, so a syntax error is reported apart from a wrong
    // offer.
    ProcessResult syntax = run(*zsh, {"-n", (m_files / "_pellaro-installer").string()});
    EXPECT_EQ(syntax.status, 0);
    EXPECT_EQ(syntax.err, "");

    // The completion system's own functions stand in as printers, so that the words the script
    // hands them can be read back.
    const std::string stubs =
        "compdef() { :; }; _describe() { print -rl -- \"${(@)${(@P)4}%%:*}\"; }; "
        "compadd() { print -rl -- \"${(@P)2}\"; }; _files() { print -r -- \"<files $*>\"; }; "
        "_message() { print -r -- '<message>'; }; compset() { PREFIX=${PREFIX#*=}; }; "
        "source \"$1\"; shift; words=(\"$@\"); CURRENT=$#words; PREFIX=$words[-1]; "
        "_pellaro-installer";
    struct Case {
        Words words;
        Offer want;
    };
    // The stubs print what they are given without matching it against the prefix, so
    // "--loader-type=q" still lists fabric and "--down" also brings "--dir". "<files -/>" shows
    // the arguments passed to _files, here directories only; "<files >" is a file of whatever
    // kind, and "<message>" a value without candidates.
    const Case cases[] = {
        {{"server", "--down"},
         {{"--download-minecraft", "--dir"}, {"--download-server", "--download"}, false}},
        {{"client", "--loader-type", ""}, {{"fabric", "quilt"}}},
        {{"client", "--loader-type=q"}, {{"fabric", "quilt"}}},
        {{"client", "-d", ""}, {{"<files -/>"}}},
        {{"server", "-m", "1.8.9", "run", "--java", ""}, {{"<files >"}}},
        {{"client", "-m", ""}, {{"<message>"}}},
        {{"mmc", "-d", "server", "-"}, {{"-z"}, {"-d", "--dir", "run"}, false}},
        {{"help", "server", ""}, {{"run"}}},
    };
    for (const Case& c : cases) {
        // Needs at least one word in each case, since front and back are undefined on an empty
        // vector.
        SCOPED_TRACE(c.words.front() + " ... [" + c.words.back() + "]");
        // -f skips the user's startup files. As with bash, "zsh" fills $0 and the script path is
        // shifted off. zsh arrays start at 1, so CURRENT=$#words is the index of the word under
        // the cursor.
        Words args = {"-f",
                      "-c",
                      stubs,
                      "zsh",
                      (m_files / "_pellaro-installer").string(),
                      "pellaro-installer"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        ProcessResult result = run(*zsh, args);
        // A completion function that the script calls but the stubs don't define would show here
        // as "command not found".
        EXPECT_EQ(result.err, "");
        expect_offer(lines_of(result.out), c.want);
    }
}

TEST_F(GeneratedDocs, FishReadsTheScriptAndCompletesFromIt) {
    auto fish = find_program("fish");
    if (!fish) {
        GTEST_SKIP() << "fish is not installed";
    }
    const std::string script = (m_files / "pellaro-installer.fish").string();
    ProcessResult syntax = run(*fish, {"--no-execute", script});
    EXPECT_EQ(syntax.status, 0);
    EXPECT_EQ(syntax.err, "");

    // fish takes the command line as typed text and splits it itself, so a trailing space is what
    // starts a new, empty word.
    struct Case {
        std::string line;
        Offer want;
    };
    // Here fish's own engine does the matching, so prefixes are applied: "--down" leaves only
    // "--download-minecraft". Directories carry a trailing slash. In "mmc -d server -" the word
    // "server" is the value of -d, so neither its "run" nor its "--download-minecraft" may appear.
    const Case cases[] = {
        {"pellaro-installer server --down", {{"--download-minecraft"}}},
        {"pellaro-installer client --loader-type ", {{"fabric", "quilt"}}},
        {"pellaro-installer mmc --generate-zip=",
         {{"--generate-zip=true", "--generate-zip=false"}}},
        {"pellaro-installer client -d ", {{"alpha/", "beta/"}}},
        {"pellaro-installer ",
         {{"client", "mmc", "prism", "server", "game-versions", "loader-versions",
           "intermediary-generations", "status", "update", "remove", "help"}}},
        {"pellaro-installer --list-", {{"--list-game-versions", "--list-loader-versions"}}},
        {"pellaro-installer mmc -d server -",
         {{"-z", "--generate-zip"}, {"run", "--download-minecraft"}, false}},
        {"pellaro-installer server -m 1.8.9 ", {{"run"}}},
        {"pellaro-installer help server ", {{"run"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // fish has no $0 slot after -c: the script is $argv[1] and the line $argv[2]. Passing the
        // line as an argument spares it from being quoted inside the command.
        ProcessResult result = run(
            *fish, {"--no-config", "-c", "source $argv[1]; complete -C $argv[2]", script, c.line});
        EXPECT_EQ(result.status, 0) << result.err;
        expect_offer(first_columns(result.out), c.want);
    }
}

}  // namespace
}  // namespace pellaro::cli::docs
