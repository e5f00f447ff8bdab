// The real program's exit statuses and output streams for help, version, usage errors, listings
// and failures, against the local fixture service.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "version.hpp"

namespace pellaro::cli {
namespace {

using testing::FixtureService;
using testing::k_error;
using testing::ProcessResult;
using testing::run_cli;

// Runs the installer as its own process against a local HTTP service and compares exit status,
// standard output and standard error, often as whole texts. The service keeps a log of its
// requests, so the tests for missing arguments and usage errors can also prove that nothing was
// fetched. Other tests replace its answers with serve() or shut it down with stop(), and both must
// happen before the program is started. Lines that the parser rejects end with status 2 and a
// message on standard error, while failures after parsing end with status 1 and put their error
// line on standard output.
constexpr std::string_view k_footer =
    "Additional arguments are available for subcommands. See their help pages for details.\n";

// The first word of every entry below "Subcommands:".
std::vector<std::string> listed_subcommands(const std::string& help) {
    std::vector<std::string> names;
    // The heading and its newline are 13 characters long, so reading starts at the first entry.
    std::istringstream lines(help.substr(help.find("Subcommands:\n") + 13));
    std::string line;
    // The first blank line ends the block, which keeps the options and the footer out of the
    // result.
    while (std::getline(lines, line) && !line.empty()) {
        // An entry is indented by exactly two spaces. A deeper indent marks continued text, which
        // would otherwise be taken for a name.
        if (line.starts_with("  ") && line[2] != ' ') {
            // The name ends at the first comma or space: in "  mmc, prism" the comma is at 5, so 5
            // - 2 = 3 characters are taken from position 2, giving "mmc". Without a separator the
            // length is far larger than the line and substr() stops at its end.
            names.push_back(line.substr(2, line.find_first_of(", ", 2) - 2));
        }
    }
    return names;
}

// GoogleTest builds a new fixture object for each test, so the request log, replaced answers and a
// stopped service do not carry over to the next one.
class CommandLineTest : public ::testing::Test {
  protected:
    ProcessResult cli(const std::vector<std::string>& args) {
        return run_cli(args, m_service.base_url());
    }

    FixtureService m_service;
};

TEST_F(CommandLineTest, NoArgumentsShowsHelpOnStderrWithStatus2) {
    ProcessResult result = cli({});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(listed_subcommands(result.err),
              (std::vector<std::string>{"client", "mmc", "server", "game-versions",
                                        "loader-versions", "intermediary-generations", "status",
                                        "update", "remove", "help"}));
    EXPECT_TRUE(result.err.ends_with(k_footer));
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(CommandLineTest, HelpGoesToStdoutWithoutHiddenNames) {
    ProcessResult result = cli({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // A run without arguments prints this same text on the other stream, so the checks of the
    // command list and footer in the previous test hold for --help too.
    EXPECT_EQ(result.out, cli({}).err);
    for (const char* shown : {"mmc, prism, --mmc, --prism", "client, --client",
                              "game-versions, --list-game-versions", "-V, --version"}) {
        EXPECT_NE(result.out.find(shown), std::string::npos) << shown;
    }
    // This is another accepted name of game-versions; it works when typed but must stay out of the
    // help.
    EXPECT_EQ(result.out.find("minecraft-versions"), std::string::npos);

    ProcessResult server = cli({"server", "-h"});
    EXPECT_EQ(server.status, 0);
    EXPECT_EQ(server.out.find("--download-server"), std::string::npos);
    // The footer belongs to the top-level help. The server command has a subcommand of its own,
    // "run", and still does not print it.
    EXPECT_EQ(server.out.find(k_footer), std::string::npos);
    for (const char* shown :
         {"--download-minecraft ", "--gen <GENERATION>", "-m, --minecraft-version <VERSION>",
          "Minecraft version to use [required]", "--loader-type <TYPE>",
          "Loader type to use [default: fabric] [possible values: fabric, quilt]",
          "Loader version to use [default: latest]", "run "}) {
        EXPECT_NE(server.out.find(shown), std::string::npos) << shown;
    }
    // The hidden long name of --gen. The search is case-sensitive and includes the dashes, so the
    // value name in "--gen <GENERATION>" does not match it.
    EXPECT_EQ(server.out.find("--generation"), std::string::npos);

    ProcessResult client = cli({"client", "--help"});
    EXPECT_NE(client.out.find("Whether to generate a launch profile [default: true] [possible "
                              "values: true, false]"),
              std::string::npos);
}

TEST_F(CommandLineTest, VersionFlagPrintsNameAndVersion) {
    for (const char* flag : {"--version", "-V"}) {
        ProcessResult result = cli({flag});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Pellaro Installer " + std::string(pellaro::k_version) + "\n");
        EXPECT_EQ(result.err, "");
    }
}

// Counts occurrences that do not overlap, because each search resumes behind the last match: "aa"
// is found twice in "aaaa". The piece must not be empty, or the position would not advance and the
// loop would not end.
std::size_t count(std::string_view text, std::string_view piece) {
    std::size_t found = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + piece.size())) {
        ++found;
    }
    return found;
}

// The program's own code writes no log records; the HTTP client's records appear only when the
// filter names "http" or sets a bare level, one line per request on standard error.
TEST_F(CommandLineTest, LoggerSettingsNeverBreakTheProgram) {
    struct Case {
        std::string filter;
        std::string style;
        bool http_records;
    };
    // Naming the HTTP client is not enough: its records have debug level, so "http=info" prints
    // none. Malformed filters and the unknown style "sometimes" must neither fail the run nor
    // cause a warning, which is why they expect the same empty standard error as empty settings.
    const Case cases[] = {
        {"pellaro_installer=trace", "always", false},
        {"debug", "never", true},
        {"http=debug,pellaro_installer=off", "never", true},
        {"http=info", "never", false},
        {"nonsense", "auto", false},
        {",,=,x=", "sometimes", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + " / " + c.style);
        testing::ProcessOptions options;
        options.env = {{"PELLARO_LOG", c.filter}, {"PELLARO_LOG_STYLE", c.style}};
        ProcessResult result = run_cli({"intermediary-generations"}, m_service.base_url(), options);
        EXPECT_EQ(result.status, 0);
        // Checked before the branch below because log settings must not change standard output,
        // with or without records.
        EXPECT_EQ(result.out, "Latest Generation: 3\nStable Generation: 2\n");
        if (!c.http_records) {
            EXPECT_EQ(result.err, "");
            continue;
        }
        const std::string url = m_service.base_url() + "/v3/versions/intermediary_generations";
        // The match begins at the bracket that closes the preceding field and stops after the
        // protocol, so the text before and after it may vary between runs.
        EXPECT_NE(result.err.find("] [http] [debug] GET " + url + ": status 200, HTTP/1.1, "),
                  std::string::npos)
            << result.err;
        // One record per request, and one naming where the CA certificates come from.
        EXPECT_EQ(count(result.err, "] [http] [debug] GET "), 1) << result.err;
        EXPECT_EQ(count(result.err, "] [http] [debug] CA certificates: "), 1) << result.err;
        // The two counts above allow for further lines of other kinds. Two newlines in total mean
        // that there are none.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    }
}

// A URL from a manifest is remote text: in the HTTP client's records, as in the error line, its
// control characters (a C1 CSI that would drive the terminal) and bidirectional-text controls
// (which would reorder the line) are written out as escapes.
TEST_F(CommandLineTest, RemoteTextInHttpRecordsIsEscaped) {
    using Json = nlohmann::ordered_json;
    const std::string base = m_service.base_url();
    Json manifest = Json::parse(
        testing::substitute(testing::read_file(FixtureService::default_data_root() / "http" /
                                               "mc-versions" / "version_manifest.json"),
                            base, m_service.vendor_url()));
    const std::string raw =
        "/mc-versions/details/1.8.9\xc2\x9b"
        "31m\xe2\x80\xae"
        "nosj.json";
    for (Json& version : manifest["versions"]) {
        if (version["id"] == "1.8.9") {
            version["details"] = base + raw;
        }
    }
    m_service.serve("/mc-versions/version_manifest.json", manifest.dump());
    testing::TempDir temp;
    testing::ProcessOptions options;
    options.env = {{"PELLARO_LOG", "http=debug"}, {"PELLARO_LOG_STYLE", "never"}};

    const ProcessResult result = run_cli(
        {"mmc", "-m", "1.8.9", "-c", "false", "--dir", temp.path().string()}, base, options);
    EXPECT_EQ(result.status, 1);
    const std::string shown = base + "/mc-versions/details/1.8.9\\u009b31m\\u202enosj.json";
    EXPECT_NE(result.err.find("] [http] [debug] GET " + shown + ": status 404, "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("(" + shown + ")"), std::string::npos) << result.out;
    for (const std::string& text : {result.out, result.err}) {
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos) << text;
    }
}

TEST_F(CommandLineTest, UsageErrorsExitWith2AndPrintUsageOnStderr) {
    struct Case {
        std::vector<std::string> args;
        // Empty stands for the top-level command, whose usage line has no command name after the
        // program.
        std::string usage;  // the command whose usage is shown
    };
    // The number 4294967296 is one above the largest 32-bit unsigned value; command_tree_test.cpp
    // shows 4294967295 being accepted. Signs, hexadecimal and leading blanks are refused too.
    // Repeating an option is an error even with an equal value or under its other name, as in
    // "--gen 2 --generation 2". Once a command is selected, a second command name is a stray
    // argument of the first, so "client -m 1.8.9 mmc" shows the usage of client. Install options
    // must stand before "run": behind it they are unknown and the usage of "server run" is shown.
    const Case cases[] = {
        {{"client"}, "client"},
        {{"client", "-m"}, "client"},
        {{"client", "-m", "1.8.9", "--generate-profile", "no"}, "client"},
        {{"client", "-m", "1.8.9", "--generate-profile", "TRUE"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", "4294967296"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", "-1"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", "0x10"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", "+7"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", " 7"}, "client"},
        {{"client", "-m", "1.8.9", "--gen", ""}, "client"},
        {{"client", "-m", "1.8.9", "--gen", "2", "--generation", "2"}, "client"},
        {{"client", "-m", "1.8.9", "-m", "1.8.9"}, "client"},
        {{"client", "-m", "1.8.9", "--exclude-plix", "--exclude-plix"}, "client"},
        {{"client", "-m", "1.8.9", "--exclude-plix=false"}, "client"},
        {{"client", "-m", "1.8.9", "--dir", ""}, "client"},
        {{"client", "-m", "1.8.9", "--dir=", "next"}, "client"},
        {{"client", "-m", "1.8.9", "-d="}, "client"},
        {{"client", "-m", ""}, "client"},
        {{"client", "-m", "1.8.9", "--loader-version", ""}, "client"},
        {{"client", "-m", "1.8.9", "--loader-type", "forge"}, "client"},
        {{"client", "-m", "1.8.9", "extra"}, "client"},
        {{"client", "-m", "1.8.9", "mmc"}, "client"},
        {{"client", "-m", "1.8.9", "--server"}, "client"},
        {{"mmc", "-m", "1.8.9", "--generate-zip", "yes"}, "mmc"},
        {{"server", "run", "--java", "/usr/bin/java", "-m", "1.8.9"}, "server run"},
        {{"server", "-m", "1.8.9", "run", "--gen", "2"}, "server run"},
        {{"server", "-m", "1.8.9", "run", "--java", ""}, "server run"},
        {{"server", "-m", "1.8.9", "--download", "--download-server"}, "server"},
        {{"game-versions", "-s", "-s"}, "game-versions"},
        {{"loader-versions", "--gen", "x"}, "loader-versions"},
        {{"frobnicate"}, ""},
        {{"--frobnicate"}, ""},
        {{"help", "frobnicate"}, "help"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            // Brackets keep empty and blank arguments visible in a failure message: an empty value
            // after "client -m" is shown as [client][-m][].
            line += "[" + arg + "]";
        }
        SCOPED_TRACE(line);
        ProcessResult result = cli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
        // The program's own file name: with ".exe" on Windows.
        std::string usage = "\nUsage: " + testing::cli_binary().filename().string() +
                            (c.usage.empty() ? "" : " " + c.usage) + " [OPTIONS]";
        // The leading newline requires the usage to start a line, and " [OPTIONS]" directly behind
        // the command path makes the match exact: the usage of "server" does not pass for "server
        // run", nor the other way round.
        EXPECT_NE(result.err.find(usage), std::string::npos) << result.err;
    }
    // Checked once after the loop, as the log covers all cases: a rejected line must fail before
    // any request is made.
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(CommandLineTest, ListingsPrintExactlyTheirOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The generation changes the list: 1.7.10 appears with --gen 3, while 1.5.2 and 1.2.5 appear
    // without it. The latest loader may be a beta that the list below it leaves out unless
    // --show-betas is given, as with 0.17.0-beta.1. The loader type is accepted in any case but
    // printed as "Quilt". A space follows every version, including the last, so the lists end in a
    // space and a newline.
    const Case cases[] = {
        {{"intermediary-generations"}, "Latest Generation: 3\nStable Generation: 2\n"},
        {{"game-versions"}, "Available Minecraft versions:\n\n1.14.4 1.8.9 1.5.2 1.2.5 \n"},
        {{"--list-minecraft-versions", "--gen", "3"},
         "Available Minecraft versions:\n\n1.14.4 1.8.9 1.7.10 \n"},
        {{"loader-versions"},
         "Latest Fabric Loader version: 0.17.0-beta.1\nAvailable Fabric Loader versions:\n0.16.5 "
         "0.16.4 \n"},
        {{"loader-versions", "--loader-type", "QUILT", "--show-betas"},
         "Latest Quilt Loader version: 0.29.1\nAvailable Quilt Loader versions:\n0.29.1 "
         "0.29.0-beta.3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        ProcessResult result = cli(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// A hostile service's versions would clear the screen, retitle the window or forge lines: they
// are printed escaped, while ordinary ones (non-ASCII letters too) print as they are.
TEST_F(CommandLineTest, ListingsPrintRemoteControlCharactersEscaped) {
    // The first and last ids are ordinary and must come out unchanged. The bytes c2 9b are the
    // UTF-8 form of the control character U+009B. That literal is split in two because a hex
    // escape takes all hex digits that follow, so the "1" would otherwise become part of it.
    const std::vector<std::string> ids = {"1.8.9",
                                          "1.8.9\x1b[2J",
                                          "\x1b]0;owned\x07",
                                          "1.2\r\nError: 9",
                                          "1.\xc2\x9b"
                                          "1",
                                          "1.7-\xc3\xa9"};
    nlohmann::json versions = nlohmann::json::array();
    nlohmann::json intermediary = nlohmann::json::array();
    for (const std::string& id : ids) {
        versions.push_back({{"id", id},
                            {"type", "release"},
                            {"url", m_service.vendor_url() + "/v1/packages/x.json"},
                            {"releaseTime", "2019-07-19T09:25:47+00:00"},
                            {"details", m_service.base_url() + "/mc-versions/details/x.json"}});
        // Each id goes into both lists under the same version, so that the two pages agree on
        // which versions exist.
        intermediary.push_back({{"maven", "net.pellaromc:verdane-intermediary:" + id},
                                {"version", id},
                                {"stable", true}});
    }
    nlohmann::json latest = {{"release", "x"},       {"snapshot", "x"}, {"pending", "x"},
                             {"old_alpha", "x"},     {"old_beta", "x"}, {"alpha_server", "x"},
                             {"classic_server", "x"}};
    // These answers replace the fixture's own for the same paths and must be in place before the
    // program runs.
    m_service.serve("/mc-versions/version_manifest.json",
                    nlohmann::json{{"latest", latest}, {"versions", versions}}.dump());
    m_service.serve("/v3/versions/intermediary", intermediary.dump());
    m_service.serve("/v3/versions/fabric-loader",
                    nlohmann::json::array({{{"separator", "."},
                                            {"build", 1},
                                            {"maven", "net.fabricmc:fabric-loader:x"},
                                            {"version", "0.16.5\x1b[31m\r"},
                                            {"stable", true}}})
                        .dump());

    ProcessResult games = cli({"game-versions"});
    EXPECT_EQ(games.status, 0) << games.err;
    EXPECT_EQ(games.out,
              "Available Minecraft versions:\n\n"
              R"(1.8.9 1.8.9\x1b[2J \x1b]0;owned\x07 1.2\r\nError: 9 1.\u009b1 )"
              "1.7-\xc3\xa9 \n");
    ProcessResult loaders = cli({"loader-versions"});
    EXPECT_EQ(loaders.status, 0) << loaders.err;
    // The version is printed in two places, the summary line and the list, and both must escape
    // it.
    EXPECT_EQ(loaders.out,
              "Latest Fabric Loader version: 0.16.5\\x1b[31m\\r\n"
              "Available Fabric Loader versions:\n0.16.5\\x1b[31m\\r \n");
    // An error line with a typed version that is not UTF-8 and holds an escape sequence.
    ProcessResult error = cli({"client", "-m", "1.8\xff\x1b[2J", "--dir", "/nonexistent/x"});
    EXPECT_EQ(error.status, 1);
    // The byte ff cannot occur in UTF-8, so it is replaced by U+FFFD, whose encoding is ef bf bd.
    // The escape byte after it is valid UTF-8 and is written as \x1b instead.
    EXPECT_EQ(error.out, std::string(k_error) + "Could not find Minecraft version 1.8" +
                             "\xef\xbf\xbd" + R"(\x1b[2J among supported versions!)" + "\n");
}

TEST_F(CommandLineTest, FailingListingPrintsOneErrorLineAndExits1) {
    // The base URL still names the stopped service, so every command below fails at its first
    // request.
    m_service.stop();
    for (const char* command : {"intermediary-generations", "game-versions", "loader-versions"}) {
        SCOPED_TRACE(command);
        ProcessResult result = cli({command});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.starts_with(k_error)) << result.out;
        // One newline in total, together with the check that the text ends in one, means a single
        // complete line. The wording of the error is left open.
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        EXPECT_TRUE(result.out.ends_with("\n"));
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CommandLineTest, FailedInstallPrintsTheErrorLineAndExits1BeforeWriting) {
    testing::TempDir temp;
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // "1.8" shows that a version must match in full and is not taken as a prefix of 1.8.9.
    const Case cases[] = {
        {{"client", "-m", "1.8"}, "Could not find Minecraft version 1.8 among supported versions!"},
        {{"mmc", "-m", "b1.7.3"},
         "Cannot install b1.7.3 for the client! This version is server-only!"},
        {{"server", "-m", "1.8.9", "--loader-version", "9.9.9"},
         "Could not find loader version: 9.9.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        // The target is a path inside the temporary directory that does not exist yet, so the
        // check at the end of the loop can tell whether the program created it.
        args.insert(args.end(), {"--dir", (temp / "target").string()});
        ProcessResult result = cli(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, std::string(k_error) + c.error + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(std::filesystem::exists(temp / "target"));
    }
}

}  // namespace
}  // namespace pellaro::cli
