// The install request that a command line asks for, read through the real command tree: which
// kind, which choices, which defaults. Nothing is fetched; do_install_test.cpp resolves requests.
#include <gtest/gtest.h>

#include <variant>

#include "ui/cli/command_tree.hpp"
#include "ui/cli/install.hpp"
#include "ui/locations.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

using actions::CopyProfilePath;
using actions::DownloadMinecraft;
using actions::GenerateProfile;
using actions::GenerateZip;
using actions::IncludePlix;
using ui::InstallKind;
using ui::InstallRequest;

// Turns an argument list into the install request, or records a test failure and returns nullopt.
// It uses ADD_FAILURE because the ASSERT macros return nothing and so cannot stand in a function
// with a return value. Callers must check the result before reading through it.
std::optional<InstallRequest> request_of(std::vector<std::string> args) {
    // The parser expects the program's own path as the first argument, so the test cases leave it
    // out. The list is taken by value, which keeps this insertion out of the caller's copy.
    args.insert(args.begin(), "/usr/local/bin/pellaro-installer");
    auto matched = match_command_line(args);
    if (auto* exit = std::get_if<ParserExit>(&matched)) {
        ADD_FAILURE() << "parser exit " << exit->status << ": " << exit->err;
        return std::nullopt;
    }
    auto request = install_request(std::get<Matches>(matched));
    if (!request) {
        ADD_FAILURE() << request.error().message();
        return std::nullopt;
    }
    // There are two layers here: the outer result says whether the matches could be read, the
    // inner optional whether they ask for an install at all. A listing command would therefore
    // also come back as nullopt, but without a recorded failure.
    return *request;
}

TEST(InstallRequest, SharedChoicesAndTheirDefaults) {
    struct Case {
        std::vector<std::string> args;
        InstallKind kind;
        std::string game_version;
        net::LoaderType loader;
        std::string loader_version;
        // An optional number: nullopt means that none was given, while 0 is a generation of its
        // own. The third row checks that 0 is not taken for "none".
        net::Generation generation;
        IncludePlix include_plix;
    };
    // The first row gives just the required options and so shows the defaults. The second sets
    // every shared choice, with --prism for the mmc kind and the loader name in capitals. The
    // third uses the short --gen and puts a subcommand after the options.
    const Case cases[] = {
        {{"client", "-m", "1.8.9"},
         InstallKind::client,
         "1.8.9",
         net::LoaderType::fabric,
         "latest",
         std::nullopt,
         IncludePlix::yes},
        {{"--prism", "-m", "b1.7.3", "--loader-type", "QUILT", "--loader-version", "0.16.4",
          "--generation", "2", "--exclude-plix"},
         InstallKind::mmc,
         "b1.7.3",
         net::LoaderType::quilt,
         "0.16.4",
         2U,
         IncludePlix::no},
        {{"server", "-m", "1.14.4", "--gen", "0", "run"},
         InstallKind::server,
         "1.14.4",
         net::LoaderType::fabric,
         "latest",
         0U,
         IncludePlix::yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.game_version);
        auto request = request_of(c.args);
        // Stops the test here on an empty result, since the lines below read through the optional.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->game_version, c.game_version);
        EXPECT_EQ(request->loader, c.loader);
        EXPECT_EQ(request->loader_version, c.loader_version);
        EXPECT_EQ(request->generation, c.generation);
        EXPECT_EQ(request->include_plix, c.include_plix);
    }
}

TEST(InstallRequest, EachKindReadsItsOwnOptions) {
    auto client = request_of({"client", "-m", "1.8.9", "-p", "false"});
    ASSERT_TRUE(client);
    // No --dir was given, so the folder falls back to the launcher's usual place.
    EXPECT_EQ(client->dir, util::path_from_utf8(ui::dot_minecraft_location()));
    EXPECT_EQ(client->client.generate_profile, GenerateProfile::no);
    // Without the options the installer's defaults apply; with them, the text as typed.
    EXPECT_EQ(client->client.profile.name, std::nullopt);
    EXPECT_EQ(client->client.profile.game_dir, std::nullopt);
    // The spaces around the name must survive, so nothing may trim it. The folder goes through
    // path_from_utf8 because a plain narrow string is not read as UTF-8 on every platform.
    auto named =
        request_of({"client", "-m", "1.8.9", "--profile-name", " Zoë's ", "--game-dir=games/zoë"});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->client.profile.name, " Zoë's ");
    EXPECT_EQ(named->client.profile.game_dir, util::path_from_utf8("games/zoë"));

    // Both switches are set against their defaults, which the block after this one checks. A value
    // that was ignored would thus show up.
    auto mmc = request_of({"mmc", "-m", "1.8.9", "-d", "out", "-z", "false", "-c", "true"});
    ASSERT_TRUE(mmc);
    EXPECT_EQ(mmc->dir, std::filesystem::path("out"));
    EXPECT_EQ(mmc->mmc.generate_zip, GenerateZip::no);
    EXPECT_EQ(mmc->mmc.copy_profile_path, CopyProfilePath::yes);

    auto mmc_defaults = request_of({"mmc", "-m", "1.8.9"});
    ASSERT_TRUE(mmc_defaults);
    EXPECT_EQ(mmc_defaults->mmc.generate_zip, GenerateZip::yes);
    EXPECT_EQ(mmc_defaults->mmc.copy_profile_path, CopyProfilePath::no);

    auto server = request_of({"server", "--download", "-m", "1.8.9", "-d", "srv"});
    ASSERT_TRUE(server);
    EXPECT_EQ(server->dir, std::filesystem::path("srv"));
    EXPECT_EQ(server->server.download_minecraft, DownloadMinecraft::yes);
    // Without the run subcommand the request holds no run part, even though the kind is server.
    EXPECT_FALSE(server->run);
}

TEST(InstallRequest, ServerRunCarriesJavaAndTheSplitArguments) {
    struct Case {
        std::vector<std::string> args;
        // nullopt means the option was not typed, which is kept apart from an empty value.
        std::optional<std::filesystem::path> java;
        std::optional<std::vector<std::string>> arguments;
    };
    // One --args text becomes several arguments: "-Xmx2G -Xms1G" is split at the space into two
    // entries.
    const Case cases[] = {
        {{"server", "-m", "1.8.9", "run"}, std::nullopt, std::nullopt},
        {{"server", "-m", "1.8.9", "run", "--java", "/opt/java", "--args", "-Xmx2G -Xms1G"},
         std::filesystem::path("/opt/java"),
         std::vector<std::string>{"-Xmx2G", "-Xms1G"}},
    };
    for (const Case& c : cases) {
        // The argument count, 4 or 8, is enough to tell the two rows apart in a failure message.
        SCOPED_TRACE(c.args.size());
        auto request = request_of(c.args);
        ASSERT_TRUE(request);
        ASSERT_TRUE(request->run);
        EXPECT_EQ(request->run->java, c.java);
        EXPECT_EQ(request->run->arguments, c.arguments);
    }
}

TEST(InstallRequest, ListingsAndAnEmptyLineAskForNoInstall) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"game-versions"}, {"loader-versions"}, {"intermediary-generations"}}) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> line = args;
        line.insert(line.begin(), "pellaro-installer");
        // This goes through the parser directly and not through request_of, which returns nullopt
        // both for a failure and for "no install". The two must be told apart here.
        auto matched = match_command_line(line);
        ASSERT_TRUE(std::holds_alternative<Matches>(matched));
        auto request = install_request(std::get<Matches>(matched));
        // The first check is that reading the matches succeeded, the second that the optional
        // inside is empty.
        ASSERT_TRUE(request);
        EXPECT_FALSE(*request);
    }
}

TEST(InstallRequest, MatchesTheParserWouldNotMakeNameTheOption) {
    Matches sub;
    sub.name = "client";
    // The keys are the long option names without their dashes. All values but the last are ones
    // that can be read, so the error can come from generate-profile alone.
    sub.values = {{"minecraft-version", "1.8.9"},
                  {"loader-type", "fabric"},
                  {"loader-version", "latest"},
                  {"dir", "x"},
                  {"generate-profile", "maybe"}};
    // The command's matches sit one level down, as a subcommand of the top-level matches.
    Matches top;
    top.subcommands.push_back(sub);
    auto request = install_request(top);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().message(), "Invalid value for --generate-profile: maybe");
}

}  // namespace
}  // namespace pellaro::cli
