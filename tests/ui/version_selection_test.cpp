// The version selection and the list rules that both front ends share.
#include "ui/version_selection.hpp"

#include <gtest/gtest.h>

#include "ui/cli/metadata_fixture.hpp"

namespace pellaro::ui {
namespace {

using net::meta::Side;

// Adds a shortcut to the metadata fixture, whose m_service answers the requests and records their
// paths in order.
class VersionSelectionTest : public cli::test::MetadataTest {
  protected:
    // Passes no generation, so the requests go to the plain endpoints, without a segment such as
    // "gen3/" in their paths.
    Result<ChosenVersion> choose(const std::string& typed, Side side) {
        return get_minecraft_version(typed, std::nullopt, side);
    }
};

// Fills only the id and the type, which is what the list rules tested here look at; the other
// fields keep their defaults.
net::MinecraftVersion game(std::string id, std::string type) {
    net::MinecraftVersion version;
    version.id = std::move(id);
    version.type = std::move(type);
    return version;
}

net::LoaderVersion loader(std::string version) {
    net::LoaderVersion entry;
    entry.version = std::move(version);
    return entry;
}

// Supported versions of every type, some mapped for one side only.
MinecraftInformation mixed_information() {
    // The list order matters, as the tests expect ids back in this order. "1.9-pending" has a type
    // that is neither release, snapshot nor old_beta, so it shows what happens to a type that
    // neither filter flag covers.
    MinecraftInformation information;
    information.versions = {game("1.14.4", "release"),      game("18w50a", "snapshot"),
                            game("1.9-pending", "pending"), game("1.3.2", "release"),
                            game("1.2.5", "release"),       game("b1.7.3", "old_beta")};
    // A plain key serves both sides and a suffixed key only the side it names: 1.3.2 is for the
    // client alone, 1.2.5 and b1.7.3 for the server alone.
    for (const char* key :
         {"1.14.4", "18w50a", "1.9-pending", "1.3.2-client", "1.2.5-server", "b1.7.3-server"}) {
        // The version repeats the key, suffix included, so a test can tell from the result which
        // entry a lookup found.
        net::IntermediaryVersion intermediary;
        intermediary.version = key;
        information.intermediary_versions.emplace(key, intermediary);
    }
    return information;
}

// A manifest version counts as supported when it is mapped under its own id or under either side's
// suffix. Here 1.3.2 has no mapping and drops out, while 1.2.5 and b1.7.3 stay with one side each.
TEST_F(VersionSelectionTest, SupportedVersionsKeepManifestOrder) {
    serve_manifest({{"1.14.4", "release"},
                    {"18w50a", "snapshot"},
                    {"1.3.2", "release"},
                    {"1.2.5", "release"},
                    {"b1.7.3", "old_beta"}});
    // Deliberately in another order than the manifest, so a result that followed this list would
    // fail.
    serve_intermediary({"b1.7.3-client", "1.2.5-server", "1.14.4", "18w50a", "unused"});
    auto information = get_minecraft_information(std::nullopt);
    ASSERT_TRUE(information) << information.error().message();
    std::vector<std::string> ids;
    for (const auto& version : information->versions) {
        ids.push_back(version.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1.14.4", "18w50a", "1.2.5", "b1.7.3"}));
    // Mappings without a manifest version are kept: "unused" is the fifth entry although only four
    // games are listed.
    EXPECT_EQ(information->intermediary_versions.size(), 5U);
    EXPECT_EQ(m_service.requests(), (std::vector<std::string>{"/mc-versions/version_manifest.json",
                                                              "/v3/versions/intermediary"}));
}

TEST_F(VersionSelectionTest, LaterIntermediaryWithTheSameVersionReplacesTheEarlier) {
    serve_manifest({{"1.8.9", "release"}});
    // Written out by hand because the two entries must share a version yet differ in their other
    // fields. Checking both maven and stable below shows that the later entry replaces the earlier
    // one as a whole.
    nlohmann::json list = {
        {{"maven", "first"}, {"version", "1.8.9"}, {"stable", true}},
        {{"maven", "second"}, {"version", "1.8.9"}, {"stable", false}},
    };
    m_service.serve("/v3/versions/intermediary", list.dump());
    auto chosen = choose("1.8.9", Side::client);
    ASSERT_TRUE(chosen) << chosen.error().message();
    EXPECT_EQ(chosen->intermediary_version.maven, "second");
    EXPECT_FALSE(chosen->intermediary_version.stable);
}

// The plain mapping is tried before the one with the side's suffix. When only the other side's
// exists, the error names that side; when there is none, or the manifest lacks the id, the version
// counts as unsupported. The two "both" rows list the mappings in opposite orders, so their
// position cannot decide the outcome. Typed text is neither trimmed nor folded: "1.8.9 " keeps its
// space, which is why that message has two spaces before "among".
TEST_F(VersionSelectionTest, SideDecidesBetweenSeparateMappings) {
    struct Case {
        std::string name;
        std::vector<std::string> intermediaries;
        std::string typed;
        Side side;
        std::string want;  // the intermediary version chosen, or the error text
    };
    const Case cases[] = {
        {"server only, client asked",
         {"1.2.5-server"},
         "1.2.5",
         Side::client,
         "Cannot install 1.2.5 for the client! This version is server-only!"},
        {"server only, server asked", {"1.2.5-server"}, "1.2.5", Side::server, "1.2.5-server"},
        {"client only, server asked",
         {"1.2.5-client"},
         "1.2.5",
         Side::server,
         "Cannot install 1.2.5 for the server! This version is client-only!"},
        {"both, client", {"1.2.5-server", "1.2.5-client"}, "1.2.5", Side::client, "1.2.5-client"},
        {"both, server", {"1.2.5-client", "1.2.5-server"}, "1.2.5", Side::server, "1.2.5-server"},
        {"plain wins", {"1.2.5-client", "1.2.5"}, "1.2.5", Side::client, "1.2.5"},
        {"prefix is not a match",
         {"1.8.9"},
         "1.8",
         Side::client,
         "Could not find Minecraft version 1.8 among supported versions!"},
        {"trailing space stays",
         {"1.8.9"},
         "1.8.9 ",
         Side::client,
         "Could not find Minecraft version 1.8.9  among supported versions!"},
        {"letter case counts",
         {"18w50a"},
         "18W50A",
         Side::client,
         "Could not find Minecraft version 18W50A among supported versions!"},
        {"unmapped",
         {"1.8.9"},
         "1.3.2",
         Side::server,
         "Could not find Minecraft version 1.3.2 among supported versions!"},
        {"mapped but not in the manifest",
         {"1.0"},
         "1.0",
         Side::client,
         "Could not find Minecraft version 1.0 among supported versions!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manifest is the same for every case and holds no 1.0, so a mapping alone does not
        // make that version installable. It does hold 1.3.2, which lets the "unmapped" row fail
        // for want of a mapping only.
        serve_manifest({{"1.8.9", "release"},
                        {"1.3.2", "release"},
                        {"1.2.5", "release"},
                        {"18w50a", "snapshot"}});
        serve_intermediary(c.intermediaries);
        auto chosen = choose(c.typed, c.side);
        // One field serves both outcomes. A success where an error was expected, or the reverse,
        // still fails, since no mapping version equals an error text.
        if (chosen) {
            EXPECT_EQ(chosen->game_version.id, c.typed);
            EXPECT_EQ(chosen->intermediary_version.version, c.want);
        } else {
            EXPECT_EQ(chosen.error().message(), c.want);
        }
    }
}

// Generation 3 puts "gen3/" into both paths. The exact request list also shows that the plain
// endpoints are not asked as well.
TEST_F(VersionSelectionTest, GenerationSelectsItsEndpoints) {
    serve_manifest({{"1.7.10", "release"}}, "gen3/");
    serve_intermediary({"1.7.10"}, "gen3/");
    auto chosen = get_minecraft_version("1.7.10", 3U, Side::client);
    ASSERT_TRUE(chosen) << chosen.error().message();
    EXPECT_EQ(m_service.requests(),
              (std::vector<std::string>{"/mc-versions/gen3/version_manifest.json",
                                        "/v3/versions/gen3/intermediary"}));
}

TEST_F(VersionSelectionTest, ManifestFailureEndsBeforeTheIntermediaryRequest) {
    m_service.fault("/mc-versions/version_manifest.json", testing::Fault::error_status);
    auto information = get_minecraft_information(std::nullopt);
    ASSERT_FALSE(information);
    // The message has to contain the path, so that a user can see which request failed.
    EXPECT_NE(information.error().message().find("/mc-versions/version_manifest.json"),
              std::string::npos)
        << information.error().message();
    // A single entry means that the failed request was not repeated and the second one never sent.
    EXPECT_EQ(m_service.requests(),
              (std::vector<std::string>{"/mc-versions/version_manifest.json"}));
}

// Only letter case is forgiven. "quilt " with its trailing space is refused like an unknown name,
// and so is empty text.
TEST(LoaderType, IgnoresAsciiCase) {
    struct Case {
        std::string typed;
        std::optional<net::LoaderType> want;
    };
    const Case cases[] = {
        {"fabric", net::LoaderType::fabric},
        {"Fabric", net::LoaderType::fabric},
        {"quilt", net::LoaderType::quilt},
        {"Quilt", net::LoaderType::quilt},
        {"QUILT", net::LoaderType::quilt},
        {"forge", std::nullopt},
        {"quilt ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto type = parse_loader_type(c.typed);
        if (c.want) {
            ASSERT_TRUE(type);
            EXPECT_EQ(*type, *c.want);
        } else {
            ASSERT_FALSE(type);
            EXPECT_EQ(type.error().message(), "Unsupported loader type!");
        }
    }
}

// "latest" takes the first element without looking at stability, so with this list it yields
// 0.17.0-beta.1, and the result depends on the list being ordered newest first. The word itself is
// case-sensitive: "Latest" is looked up as a version name and not found. An empty list gives
// "latest" an error of its own, while a named version gets the usual one.
TEST(LoaderVersion, LatestIsTheFirstListedAndOthersMatchExactly) {
    const std::vector<net::LoaderVersion> listed = {loader("0.17.0-beta.1"), loader("0.16.5"),
                                                    loader("0.16.4")};
    struct Case {
        std::string asked;
        std::vector<net::LoaderVersion> versions;
        std::string want;  // the version chosen, or the error text
    };
    const Case cases[] = {
        {"latest", listed, "0.17.0-beta.1"},
        {"0.16.4", listed, "0.16.4"},
        {"Latest", listed, "Could not find loader version: Latest"},
        {"0.16", listed, "Could not find loader version: 0.16"},
        {"latest", {}, "Failed to find loader version in list"},
        {"0.16.5", {}, "Could not find loader version: 0.16.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto chosen = get_loader_version(c.asked, c.versions);
        EXPECT_EQ(chosen ? chosen->version : chosen.error().message(), c.want);
    }
}

// Releases are listed under every filter; the first flag adds snapshots and the second adds
// historical versions such as b1.7.3. The "pending" type appears only with k_every_game_version.
// Without a side, a mapping for either side is enough. With one, versions mapped only for the
// other side go: "every type for the server" loses just 1.3.2, which is client-only.
TEST(GameVersionLists, FilterAndSideDecideWhatIsListed) {
    struct Case {
        std::string name;
        GameVersionFilter filter;
        std::optional<Side> side;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"releases of any side", {}, std::nullopt, {"1.14.4", "1.3.2", "1.2.5"}},
        {"snapshots", {true, false}, std::nullopt, {"1.14.4", "18w50a", "1.3.2", "1.2.5"}},
        {"historical", {false, true}, std::nullopt, {"1.14.4", "1.3.2", "1.2.5", "b1.7.3"}},
        {"every type",
         k_every_game_version,
         std::nullopt,
         {"1.14.4", "18w50a", "1.9-pending", "1.3.2", "1.2.5", "b1.7.3"}},
        {"releases for the client", {}, Side::client, {"1.14.4", "1.3.2"}},
        {"releases for the server", {}, Side::server, {"1.14.4", "1.2.5"}},
        {"every type for the server",
         k_every_game_version,
         Side::server,
         {"1.14.4", "18w50a", "1.9-pending", "1.2.5", "b1.7.3"}},
    };
    const MinecraftInformation information = mixed_information();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game_version_ids(information, c.filter, c.side), c.want);
    }
}

// There is no fallback to the other side's mapping: 1.3.2 asked for the server gives null, just as
// the wholly unknown 1.8.9 does.
TEST(GameVersionLists, MappingForASideIsThePlainOneElseTheSidesOwn) {
    const MinecraftInformation information = mixed_information();
    struct Case {
        std::string id;
        Side side;
        std::string want;  // the mapping's version; empty: none
    };
    const Case cases[] = {
        {"1.14.4", Side::server, "1.14.4"}, {"1.3.2", Side::client, "1.3.2-client"},
        {"1.3.2", Side::server, ""},        {"1.2.5", Side::server, "1.2.5-server"},
        {"1.2.5", Side::client, ""},        {"1.8.9", Side::client, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const net::IntermediaryVersion* found = intermediary_for(information, c.id, c.side);
        // Null is turned into an empty string so that one column can hold both outcomes; no
        // mapping in the data has an empty version.
        EXPECT_EQ(found != nullptr ? found->version : std::string(), c.want);
    }
}

// A loader list with a beta before its stable versions, and one with betas only.
std::vector<net::LoaderVersion> mixed_loaders() {
    // Newest first, the order on which "latest" and the update rules depend.
    return {loader("0.17.0-beta.1"), loader("0.16.5"), loader("0.16.4")};
}
std::vector<net::LoaderVersion> betas_only_loaders() {
    return {loader("0.2.0-beta.2"), loader("0.1.0-beta.1")};
}

// shows_loader_version judges one version by itself, whereas offered_loader_versions sees the
// whole list and can fall back. With betas hidden and only betas listed, a listing therefore shows
// nothing, but the player is still offered both, so an installation remains possible. An empty
// list stays empty either way.
TEST(LoaderVersionLists, StableOnesUnlessBetasAndAllWhenNoneIsStable) {
    const auto mixed = mixed_loaders();
    const auto betas_only = betas_only_loaders();
    struct Case {
        std::string name;
        std::vector<net::LoaderVersion> versions;
        Betas betas;
        std::vector<std::string> shown;    // what a listing shows
        std::vector<std::string> offered;  // what a player can choose from
    };
    const Case cases[] = {
        {"stable ones", mixed, Betas::hidden, {"0.16.5", "0.16.4"}, {"0.16.5", "0.16.4"}},
        {"with betas",
         mixed,
         Betas::shown,
         {"0.17.0-beta.1", "0.16.5", "0.16.4"},
         {"0.17.0-beta.1", "0.16.5", "0.16.4"}},
        {"none stable", betas_only, Betas::hidden, {}, {"0.2.0-beta.2", "0.1.0-beta.1"}},
        {"none stable, with betas",
         betas_only,
         Betas::shown,
         {"0.2.0-beta.2", "0.1.0-beta.1"},
         {"0.2.0-beta.2", "0.1.0-beta.1"}},
        {"empty", {}, Betas::hidden, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown;
        for (const net::LoaderVersion& version : c.versions) {
            if (shows_loader_version(c.betas, version)) {
                shown.push_back(version.version);
            }
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(offered_loader_versions(c.versions, c.betas), c.offered);
    }
}

// With the mixed list, 0.16.4 moves to 0.16.5, the first stable entry, and the beta at the top is
// passed over. An installed 0.17.0-beta.1 stands ahead of 0.16.5 and is kept, as moving to the
// stable one would be a downgrade. An installed version missing from the list, such as 0.15.0,
// also gets the newest stable one. With no stable entry at all the first beta is the target.
TEST(LoaderVersionLists, AnUpdateTakesTheNewestStableOneAndKeepsANewerBeta) {
    const auto mixed = mixed_loaders();
    const auto betas_only = betas_only_loaders();
    struct Case {
        std::string name;
        std::vector<net::LoaderVersion> versions;
        std::string installed;
        std::string target;
    };
    const Case cases[] = {
        {"older stable", mixed, "0.16.4", "0.16.5"},
        {"the newest stable", mixed, "0.16.5", "0.16.5"},
        {"a newer beta stays", mixed, "0.17.0-beta.1", "0.17.0-beta.1"},
        {"unlisted", mixed, "0.15.0", "0.16.5"},
        {"none stable: the newest", betas_only, "0.1.0-beta.1", "0.2.0-beta.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = update_target(c.versions, c.installed);
        ASSERT_TRUE(target) << target.error().message();
        EXPECT_EQ(*target, c.target);
    }
    // An empty list gives an error and does not hand back the installed version as its own target.
    EXPECT_FALSE(update_target({}, "0.16.5"));
}

}  // namespace
}  // namespace pellaro::ui
