/*
 * Checks the text of the game version, loader version and generation listings against canned
 * service replies. A test first loads its replies or a fault into the fixture's service, then
 * calls a listing function, which sends the requests, so the replies must be in place before the
 * call. Successful listings are compared as whole strings, down to spaces and line ends. Where the
 * paths asked for matter, the service's request log is compared too.
 */
#include "ui/cli/listings.hpp"

#include <gtest/gtest.h>

#include "ui/cli/metadata_fixture.hpp"

namespace pellaro::cli {
namespace {

class ListingsTest : public test::MetadataTest {};

// A version is listed only if the intermediary reply has it as well: 1.3.2 is missing there and
// appears in no row. A one-sided entry is enough, so "1.2.5-server" lets 1.2.5 through, printed
// without the suffix.
TEST_F(ListingsTest, GameVersionsFilterByType) {
    serve_manifest({{"1.14.4", "release"},
                    {"18w50a", "snapshot"},
                    {"1.9-pending", "pending"},
                    {"1.3.2", "release"},
                    {"1.2.5", "release"},
                    {"b1.7.3", "old_beta"},
                    {"a1.2.6", "old_alpha"}});
    serve_intermediary(
        {"1.14.4", "18w50a", "1.9-pending", "1.2.5-server", "b1.7.3-client", "a1.2.6"});
    struct Case {
        std::set<std::string, std::less<>> flags;
        std::string list;
    };
    const Case cases[] = {
        {{}, "1.14.4 1.2.5 "},
        {{"show-snapshots"}, "1.14.4 18w50a 1.2.5 "},
        {{"show-historical"}, "1.14.4 1.2.5 b1.7.3 a1.2.6 "},
        // Both flags list every supported version, "pending" included.
        {{"show-snapshots", "show-historical"}, "1.14.4 18w50a 1.9-pending 1.2.5 b1.7.3 a1.2.6 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto listing = list_game_versions(command({}, c.flags));
        ASSERT_TRUE(listing) << listing.error().message();
        EXPECT_EQ(*listing, "Available Minecraft versions:\n\n" + c.list + "\n");
    }
}

TEST_F(ListingsTest, GameVersionsOfAGenerationReadThatGeneration) {
    serve_manifest({{"1.7.10", "release"}}, "gen2/");
    serve_intermediary({"1.7.10"}, "gen2/");
    auto listing = list_game_versions(command({{"gen", "2"}}));
    ASSERT_TRUE(listing) << listing.error().message();
    EXPECT_EQ(*listing, "Available Minecraft versions:\n\n1.7.10 \n");
    // Comparing the whole log pins the order, manifest before intermediary, and rules out a
    // request to a path without the generation.
    EXPECT_EQ(m_service.requests(),
              (std::vector<std::string>{"/mc-versions/gen2/version_manifest.json",
                                        "/v3/versions/gen2/intermediary"}));
}

// The one version served has no intermediary, so nothing is left to list. Of the three line ends,
// the first closes the heading, the second is the blank line and the third ends the empty list.
TEST_F(ListingsTest, EmptyGameVersionListPrintsTheHeadingAndAnEmptyLine) {
    serve_manifest({{"1.3.2", "release"}});
    serve_intermediary({});
    auto listing = list_game_versions(command({}));
    ASSERT_TRUE(listing) << listing.error().message();
    EXPECT_EQ(*listing, "Available Minecraft versions:\n\n\n");
}

TEST_F(ListingsTest, LoaderVersionsShowLatestAndStableOrAll) {
    serve_loaders("fabric-loader", {"0.17.0-beta.1", "0.16.5", "0.16.4"});
    serve_loaders("quilt-loader", {});
    struct Case {
        std::string type;
        std::set<std::string, std::less<>> flags;
        std::string want;
    };
    // The beta is named as latest even where the list leaves it out, and show-betas only adds it
    // to the list. The type is matched in any case but printed in a fixed form, and an empty
    // loader list gives a placeholder instead of an error.
    const Case cases[] = {
        {"fabric",
         {},
         "Latest Fabric Loader version: 0.17.0-beta.1\nAvailable Fabric Loader versions:\n0.16.5 "
         "0.16.4 \n"},
        {"FABRIC",
         {"show-betas"},
         "Latest Fabric Loader version: 0.17.0-beta.1\nAvailable Fabric Loader versions:\n"
         "0.17.0-beta.1 0.16.5 0.16.4 \n"},
        {"Quilt",
         {},
         "Latest Quilt Loader version: <not available>\nAvailable Quilt Loader versions:\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto listing = list_loader_versions(command({{"loader-type", c.type}}, c.flags));
        ASSERT_TRUE(listing) << listing.error().message();
        EXPECT_EQ(*listing, c.want);
    }
}

// A Quilt listing asks for the Fabric versions first. The broken JSON there ends the call with an
// error, so the log holds that single path.
TEST_F(ListingsTest, QuiltIsNotAskedWhenFabricFails) {
    m_service.fault("/v3/versions/fabric-loader", testing::Fault::invalid_json);
    auto listing = list_loader_versions(command({{"loader-type", "quilt"}}));
    ASSERT_FALSE(listing);
    EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"/v3/versions/fabric-loader"}));
}

TEST_F(ListingsTest, GenerationsPrintLatestThenStable) {
    // 4294967295 is the largest 32-bit unsigned value and would not fit a signed 32-bit integer; 0
    // must be printed as a number, not treated as absent.
    m_service.serve(
        "/v3/versions/intermediary_generations",
        R"({"latestIntermediaryGeneration": 4294967295, "stableIntermediaryGeneration": 0})");
    auto listing = list_intermediary_generations();
    ASSERT_TRUE(listing) << listing.error().message();
    EXPECT_EQ(*listing, "Latest Generation: 4294967295\nStable Generation: 0\n");
}

}  // namespace
}  // namespace pellaro::cli
