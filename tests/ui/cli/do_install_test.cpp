// Routing and resolution of the install task; the installers' own behaviour is tested with them.
#include "ui/cli/install.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "ui/cli/metadata_fixture.hpp"

namespace pellaro::cli {
namespace {

// m_service and its recorded requests come from the base fixture. Each test builds the parsed
// matches by hand, so the command-line parser takes no part.
class DoInstallTest : public test::MetadataTest {
  protected:
    // The top-level matches with one install subcommand.
    static Matches top_with(std::string name, Matches sub) {
        sub.name = std::move(name);
        Matches top;
        top.subcommands.push_back(std::move(sub));
        return top;
    }

    // The tests install only below this folder, in subfolders they don't create themselves, so a
    // path that exists afterwards was made by do_install.
    testing::TempDir m_temp;
};

TEST_F(DoInstallTest, WithoutAnInstallSubcommandNothingIsInstalledOrAsked) {
    auto [sender, receiver] = util::make_channel<ProgressUpdate>();
    // Two ways to have no install task: no subcommand at all, and a subcommand that only lists
    // something. Both must succeed with nothing_installed rather than fail.
    for (const Matches& matches : {Matches{}, top_with("game-versions", command({}))}) {
        auto result = do_install(matches, sender);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(*result, actions::InstallationResult::nothing_installed);
    }
    EXPECT_TRUE(receiver.empty());
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(DoInstallTest, ResolutionFailuresComeBeforeAnythingIsWritten) {
    struct Case {
        std::string command;
        std::map<std::string, std::string, std::less<>> values;
        std::string error;
        std::vector<std::string> requests;
    };
    // The lists are compared whole, so order and repeats count. The b1.7.3 cases expect only these
    // two requests: the wrong side is refused before the loader lists are fetched.
    const std::vector<std::string> versions = {"/mc-versions/version_manifest.json",
                                               "/v3/versions/intermediary"};
    std::vector<std::string> with_loaders = versions;
    // Both loader lists are expected even when one loader type was chosen, as the fabric server
    // case shows.
    with_loaders.insert(with_loaders.end(),
                        {"/v3/versions/fabric-loader", "/v3/versions/quilt-loader"});
    const Case cases[] = {
        // An instance is a client installation.
        {"mmc",
         {{"minecraft-version", "b1.7.3"}},
         "Cannot install b1.7.3 for the client! This version is server-only!",
         versions},
        {"client",
         {{"minecraft-version", "b1.7.3"}},
         "Cannot install b1.7.3 for the client! This version is server-only!",
         versions},
        {"server",
         {{"minecraft-version", "1.8.9"}, {"loader-version", "0.1.0"}},
         "Could not find loader version: 0.1.0",
         with_loaders},
        {"mmc",
         {{"minecraft-version", "1.8.9"}, {"loader-type", "quilt"}, {"loader-version", "0.16.5"}},
         "Could not find loader version: 0.16.5",
         with_loaders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.error);
        // The service is shared by the cases. Without this, the second case would see four
        // requests, its own two after the two of the first.
        m_service.clear_requests();
        // emplace leaves an existing key alone, so the case's own values win and the rest are
        // defaults. The quilt case keeps "quilt" and "0.16.5", while the b1.7.3 cases get "fabric"
        // and "latest".
        auto values = c.values;
        values.emplace("dir", (m_temp / "target").string());
        values.emplace("loader-type", "fabric");
        values.emplace("loader-version", "latest");
        values.emplace("generate-profile", "true");
        values.emplace("generate-zip", "true");
        values.emplace("copy-profile-path", "false");
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        auto result = do_install(top_with(c.command, command(values)), sender);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.error);
        EXPECT_EQ(m_service.requests(), c.requests);
        EXPECT_TRUE(receiver.empty());
        EXPECT_FALSE(std::filesystem::exists(m_temp / "target"));
    }
}

TEST_F(DoInstallTest, ServerSideResolvesTheServerMapping) {
    // b1.7.3 is mapped for the server only: the server install gets past resolution and asks
    // for the server launch profile of that mapping.
    auto [sender, receiver] = util::make_channel<ProgressUpdate>();
    // "latest" must resolve to 0.17.0-beta.1 and b1.7.3 to its server mapping b1.7.3-server; both
    // show up in the profile path below.
    Matches server = command({{"minecraft-version", "b1.7.3"},
                              {"dir", (m_temp / "server").string()},
                              {"loader-type", "fabric"},
                              {"loader-version", "latest"}});
    auto result = do_install(top_with("server", server), sender);
    const std::string profile =
        "/v3/versions/fabric-loader/b1.7.3-server/0.17.0-beta.1/server/json";
    const auto requests = m_service.requests();
    // Only membership is checked, so other requests may surround this one. It comes before the
    // ASSERT, so a failed install still reports whether the right profile was asked for.
    EXPECT_NE(std::find(requests.begin(), requests.end(), profile), requests.end());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, actions::InstallationResult::installed);
    EXPECT_TRUE(std::filesystem::exists(m_temp / "server" / "fabric-server-launch.jar"));
}

}  // namespace
}  // namespace pellaro::cli
