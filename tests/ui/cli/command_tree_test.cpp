// The command tree as the rest of the program sees it: which command a line selects and which
// option values it carries. Exit statuses and streams are checked through the real program in
// command_line_test.cpp.
#include "ui/cli/command_tree.hpp"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <variant>

#include "ui/locations.hpp"

namespace pellaro::cli {
namespace {

// Passes argument lists to match_command_line() and inspects the variant it returns: Matches when
// the line selects something to run, or ParserExit with a status and the texts to print. match()
// and exit_of() each unwrap one of the two and record a test failure when the other comes back.
// Results are nested, so the options of "server run" are read by going through the server match to
// its own subcommand. One test skips the parser and calls normalise_arguments() on a small tree of
// its own.
Matches match(std::vector<std::string> args) {
    // The first element stands for the program path. The help tests below expect just its last
    // part, pellaro-installer, in the usage line.
    args.insert(args.begin(), "/usr/local/bin/pellaro-installer");
    auto matched = match_command_line(args);
    if (auto* exit = std::get_if<ParserExit>(&matched)) {
        ADD_FAILURE() << "parser exit " << exit->status << ": " << exit->err << exit->out;
        return {};
    }
    return std::get<Matches>(std::move(matched));
}

ParserExit exit_of(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/local/bin/pellaro-installer");
    auto matched = match_command_line(args);
    if (auto* exit = std::get_if<ParserExit>(&matched)) {
        // Returned as a copy because the pointer refers to the local variant.
        return *exit;
    }
    ADD_FAILURE() << "the line matched";
    return {};
}

std::string chosen(const Matches& matches) {
    return matches.subcommands.size() == 1 ? matches.subcommands.front().name : "<none>";
}

TEST(CommandTree, OtherNamesAndFlagFormsSelectTheirCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string command;
    };
    // Aliases and flag forms must all end in one main name, so that the code behind the parser can
    // compare against that name alone: "--prism" arrives as "mmc".
    const Case cases[] = {
        {{"client", "-m", "1.8.9"}, "client"},
        {{"--client", "-m", "1.8.9"}, "client"},
        {{"mmc", "-m", "1.8.9"}, "mmc"},
        {{"prism", "-m", "1.8.9"}, "mmc"},
        {{"--prism", "-m", "1.8.9"}, "mmc"},
        {{"--mmc", "-m", "1.8.9"}, "mmc"},
        {{"--server", "-m", "1.8.9"}, "server"},
        {{"game-versions"}, "game-versions"},
        {{"minecraft-versions"}, "game-versions"},
        {{"--list-game-versions"}, "game-versions"},
        {{"--list-minecraft-versions"}, "game-versions"},
        {{"--list-loader-versions"}, "loader-versions"},
        {{"intermediary-generations"}, "intermediary-generations"},
        {{"--intermediary-generations"}, "intermediary-generations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(chosen(match(c.args)), c.command);
    }
}

TEST(CommandTree, InstallOptionsCarryTheirDefaults) {
    // The top-level result stays in a variable because the pointer taken from it is used until the
    // end of the checks.
    Matches top = match({"client", "-m", "1.8.9"});
    const Matches* client = top.subcommand("client");
    ASSERT_NE(client, nullptr);
    // The whole map is compared, so an option without a default must be absent, not present with
    // an empty text. That is why "gen" does not appear here.
    EXPECT_EQ(client->values, (std::map<std::string, std::string, std::less<>>{
                                  {"dir", ui::dot_minecraft_location()},
                                  {"generate-profile", "true"},
                                  {"minecraft-version", "1.8.9"},
                                  {"loader-type", "fabric"},
                                  {"loader-version", "latest"},
                              }));
    EXPECT_TRUE(client->flags.empty());

    const Matches mmc_top = match({"mmc", "-m", "1.8.9"});
    const Matches* mmc = mmc_top.subcommand("mmc");
    ASSERT_NE(mmc, nullptr);
    // The default directory depends on the command: client, mmc and server each have their own.
    EXPECT_EQ(mmc->value("dir"), ui::current_location());
    EXPECT_EQ(mmc->value("generate-zip"), "true");
    EXPECT_EQ(mmc->value("copy-profile-path"), "false");

    const Matches server_top = match({"server", "-m", "1.8.9"});
    const Matches* server = server_top.subcommand("server");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->value("dir"), ui::server_location());
    // Asking for a flag that was not given yields false.
    EXPECT_FALSE(server->flag("download-minecraft"));
    EXPECT_TRUE(server->subcommands.empty());
}

TEST(CommandTree, ValuesArriveAsTyped) {
    struct Case {
        std::vector<std::string> args;
        std::string id;
        std::string want;
    };
    // The parser checks values but does not convert them: "010" keeps its zero, "QUILT" its case
    // and "1.8.9 " its trailing blank, so later code must interpret them itself. Short options
    // also accept an equals sign, which is not part of the value: "-m=1.8.9" gives "1.8.9". The id
    // is the option's main name, so --generation is found under "gen".
    const Case cases[] = {
        {{"client", "-m", "1.8.9", "--generation", "2"}, "gen", "2"},
        {{"client", "-m", "1.8.9", "--gen=4294967295"}, "gen", "4294967295"},
        {{"client", "-m", "1.8.9", "--gen", "010"}, "gen", "010"},
        {{"client", "-m", "1.8.9", "--loader-type", "QUILT"}, "loader-type", "QUILT"},
        {{"client", "-m", "1.8.9", "--loader-version", "Latest"}, "loader-version", "Latest"},
        {{"client", "-m", "1.8.9 "}, "minecraft-version", "1.8.9 "},
        {{"client", "-m=1.8.9"}, "minecraft-version", "1.8.9"},
        {{"client", "-m", "1.8.9", "-d", "/tmp/x"}, "dir", "/tmp/x"},
        {{"client", "-m", "1.8.9", "--dir=/tmp/x"}, "dir", "/tmp/x"},
        {{"client", "-m", "1.8.9", "-d=/tmp/x"}, "dir", "/tmp/x"},
        {{"client", "-m", "1.8.9", "-p", "false"}, "generate-profile", "false"},
        {{"mmc", "-m", "1.8.9", "-z", "false", "-c", "true"}, "copy-profile-path", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Matches top = match(c.args);
        // A fatal check, since front() on an empty vector would be undefined.
        ASSERT_EQ(top.subcommands.size(), 1U);
        EXPECT_EQ(top.subcommands.front().value(c.id), c.want);
    }
}

TEST(CommandTree, LoaderVersionsTakesTheInstallLoaderTypeAndGen) {
    const Matches loaders_top =
        match({"loader-versions", "-b", "--loader-type", "Quilt", "--gen", "3"});
    const Matches* loaders = loaders_top.subcommand("loader-versions");
    ASSERT_NE(loaders, nullptr);
    EXPECT_TRUE(loaders->flag("show-betas"));
    EXPECT_EQ(loaders->value("loader-type"), "Quilt");
    EXPECT_EQ(loaders->value("gen"), "3");

    const Matches versions_top = match({"minecraft-versions", "-s", "--show-historical"});
    const Matches* versions = versions_top.subcommand("game-versions");
    ASSERT_NE(versions, nullptr);
    EXPECT_TRUE(versions->flag("show-snapshots"));
    EXPECT_TRUE(versions->flag("show-historical"));
    // Without a default or a typed value the result is nullopt, which callers can tell apart from
    // an empty text.
    EXPECT_EQ(versions->value("gen"), std::nullopt);
}

TEST(CommandTree, DownloadFlagHasThreeNames) {
    for (const char* name : {"--download-minecraft", "--download-server", "--download"}) {
        SCOPED_TRACE(name);
        // All three spellings must set the one flag id that is read below.
        const Matches top = match({"server", name, "-m", "1.8.9"});
        const Matches* server = top.subcommand("server");
        ASSERT_NE(server, nullptr);
        EXPECT_TRUE(server->flag("download-minecraft"));
    }
}

TEST(CommandTree, ServerRunTakesJavaAndArgs) {
    // The text after --args starts with a dash and contains a space, yet it must be taken as the
    // option's value and stay one string. --exclude-plix stands before "run" and therefore belongs
    // to the server match.
    Matches top = match({"server", "-m", "1.8.9", "--exclude-plix", "run", "--java",
                         "/usr/bin/java", "--args", "-Xmx2G -Xms1G"});
    const Matches* server = top.subcommand("server");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->flag("exclude-plix"));
    const Matches* run = server->subcommand("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->value("java"), "/usr/bin/java");
    EXPECT_EQ(run->value("args"), "-Xmx2G -Xms1G");

    struct Case {
        std::vector<std::string> args;
        // Optional, so that a missing --args and one with an empty text are different
        // expectations.
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {{"--args=-Xmx2G"}, "-Xmx2G"},
        {{"--args", ""}, ""},  // an empty text gives the server one empty argument
        {{"--args="}, ""},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"server", "-m", "1.8.9", "run"};
        // With no extra arguments the line ends in "run", so back() in the trace below still has
        // an element.
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        const Matches run_top = match(args);
        const Matches* server_run = run_top.subcommand("server");
        ASSERT_NE(server_run, nullptr);
        ASSERT_NE(server_run->subcommand("run"), nullptr);
        EXPECT_EQ(server_run->subcommand("run")->value("args"), c.want);
    }
}

// The pre-pass knows the flags and short value options of whatever tree it is given, at any
// depth; a short name the tree does not have stays as typed.
TEST(CommandTree, PrePassTakesItsNamesFromTheTree) {
    // The tree is made by hand with names the installer does not use. CLI11 adds --help to an App
    // by itself, which is why that flag is recognised without being declared here.
    CLI::App tree;
    tree.add_flag("-q,--quiet");
    CLI::App& sub = *tree.add_subcommand("sub");
    sub.add_option("-x,--extra");
    const std::vector<std::string> args = {"sub",      "-x=1", "--quiet=yes", "-q=no",
                                           "--extra=", "-d=2", "--help=x",    "--extra=3"};
    // "-x=1" becomes "--extra=1" because -x takes a value. A long flag with a value is split,
    // "--quiet=yes" into "--quiet" and "yes", which leaves a stray word for the parser to reject.
    // "--extra=" is split so that the empty value survives as an argument of its own. The short
    // flag in "-q=no" and the unknown -d stay untouched.
    EXPECT_EQ(normalise_arguments(tree, args),
              (std::vector<std::string>{"sub", "--extra=1", "--quiet", "yes", "-q=no", "--extra",
                                        "", "-d=2", "--help", "x", "--extra=3"}));
}

TEST(CommandTree, HelpSubcommandPrintsTheNamedHelp) {
    ParserExit top = exit_of({"help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.out, exit_of({"--help"}).out);
    EXPECT_TRUE(top.out.starts_with("Usage: pellaro-installer [OPTIONS] [SUBCOMMAND]\n"));

    ParserExit client = exit_of({"help", "client"});
    EXPECT_EQ(client.status, 0);
    EXPECT_EQ(client.out, exit_of({"client", "--help"}).out);
    EXPECT_NE(client.out.find("Usage: pellaro-installer client [OPTIONS]"), std::string::npos);

    // Several words after "help" are followed as a path through nested commands.
    ParserExit run = exit_of({"help", "server", "run"});
    EXPECT_EQ(run.out, exit_of({"server", "run", "--help"}).out);
    EXPECT_NE(run.out.find("--java <PATH>"), std::string::npos);

    // An alias is resolved to its command, so the help is that of mmc.
    EXPECT_EQ(exit_of({"help", "prism"}).out, exit_of({"mmc", "--help"}).out);
    EXPECT_EQ(exit_of({"help", "nothing"}).status, 2);
}

}  // namespace
}  // namespace pellaro::cli
