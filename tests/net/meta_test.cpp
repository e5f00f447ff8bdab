/*
 * Checks the queries to the meta service for generations, intermediaries, loaders and libraries,
 * and the launch profiles built from them. Simple queries are tested by the path they ask for and
 * the lists they return. A launch profile takes several steps: the loader's profile is fetched,
 * the stable generation is asked for if none was given, and the library upgrades are fetched; then
 * the parent, the intermediary entries and the library list are rewritten. Later tests serve odd
 * profiles to pin down that rewriting, comparing exact JSON text, so key order matters.
 */
#include "net/meta.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/endpoints.hpp"
#include "net/service_fixture.hpp"
#include "support/fixture_service.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::Fault;
using pellaro::testing::FixtureService;
using Json = nlohmann::ordered_json;
using Paths = std::vector<std::string>;

class MetaTest : public ServiceTest {
  protected:
    // The repository URL that rewritten intermediaries and upgrade libraries are expected to
    // carry. The trailing slash is part of the compared text.
    std::string releases() const { return fixture.base_url() + "/releases/"; }
};

// The loader's names must agree with each other: the service's list path and the launch profile
// URL are built from the short name, and a Prism component is found by its id.
TEST_F(MetaTest, LoaderNamesAgreeAndAreAskedForByTheirOwnPath) {
    for (LoaderType type : {LoaderType::fabric, LoaderType::quilt}) {
        const std::string name(loader_name(type));
        SCOPED_TRACE(name);
        const std::string display(loader_display_name(type));
        ASSERT_FALSE(display.empty());
        // Lowering just the first letter of the display name must give the short name. The cast to
        // unsigned char is needed because std::tolower is undefined for negative char values.
        EXPECT_EQ(static_cast<char>(std::tolower(static_cast<unsigned char>(display[0]))) +
                      display.substr(1),
                  name);
        EXPECT_EQ(loader_list_segment(type), name + "-loader");
        // The id must end in a dot, the name and "-loader"; what comes before the dot is left
        // open.
        EXPECT_TRUE(std::string_view(loader_component_id(type)).ends_with("." + name + "-loader"))
            << loader_component_id(type);
        // Leaves out the previous loader's request, so the comparison sees one path per pass.
        fixture.clear_requests();
        EXPECT_TRUE(fetch_loader_versions_type(std::nullopt, type).has_value());
        EXPECT_EQ(fixture.requests(), (Paths{"/v3/versions/" + name + "-loader"}));
    }
    EXPECT_NE(loader_name(LoaderType::fabric), loader_name(LoaderType::quilt));
    EXPECT_NE(loader_component_id(LoaderType::fabric), loader_component_id(LoaderType::quilt));
}

// An empty array and a missing one are different answers: the first gives an empty list, the
// second nothing. Elements that are not strings are dropped without failing the rest, so five
// elements with two strings give two arguments. Any other shape on the way to "jvm", such as null,
// a string or an array in place of the object, counts as missing.
TEST(JvmArguments, StringElementsOfTheJvmArrayOrNothing) {
    using Strings = std::vector<std::string>;
    struct Case {
        std::string_view profile;
        std::optional<Strings> want;
    };
    const Case cases[] = {
        {R"({"arguments": {"jvm": ["-Da=1", 2, null, {"rules": []}, "-Xss4M"]}})",
         Strings{"-Da=1", "-Xss4M"}},
        {R"({"arguments": {"jvm": []}})", Strings{}},
        {R"({"arguments": {"game": ["--demo"]}})", std::nullopt},
        {R"({"arguments": {"jvm": null}})", std::nullopt},
        {R"({"arguments": {"jvm": "-Da=1"}})", std::nullopt},
        {R"({"arguments": ["-Da=1"]})", std::nullopt},
        {R"({"arguments": null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([{"arguments": {"jvm": ["-Da=1"]}}])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(meta::jvm_arguments(Json::parse(c.profile)), c.want);
    }
}

TEST(LoaderVersionTest, StableMeansNoHyphen) {
    struct Case {
        std::string version;
        bool stable;
    };
    // A single hyphen anywhere makes a version unstable, so "-" is unstable and the empty string
    // is stable. A plus sign does not matter: "1.0.0+build.5" is stable.
    for (const Case& c : {Case{"0.16.5", true}, Case{"0.17.0-beta.1", false}, Case{"-", false},
                          Case{"", true}, Case{"1.0.0+build.5", true}, Case{"1.0.0-rc.1", false}}) {
        SCOPED_TRACE(c.version);
        // The flag is set to the opposite of the expected answer, so `is_stable` passes only if it
        // judges by the version text.
        LoaderVersion loader{c.version, !c.stable, "m", ".", 1};
        EXPECT_EQ(loader.is_stable(), c.stable);
    }
}

TEST_F(MetaTest, EachQueryAsksItsEndpoint) {
    struct Case {
        std::string name;
        std::function<bool()> query;  // true when it succeeded
        std::string path;
    };
    // The generation, when given, becomes a path segment directly after "versions", and the plain
    // form has no such segment. Game versions with a side suffix, such as "b1.7.3-server", go into
    // the path unchanged.
    const std::vector<Case> cases = {
        {"generations", [] { return fetch_intermediary_generations().has_value(); },
         "/v3/versions/intermediary_generations"},
        {"intermediary, plain",
         [] { return fetch_intermediary_versions(std::nullopt).has_value(); },
         "/v3/versions/intermediary"},
        {"intermediary, gen 3", [] { return fetch_intermediary_versions(3).has_value(); },
         "/v3/versions/gen3/intermediary"},
        {"quilt loaders, plain",
         [] { return fetch_loader_versions_type(std::nullopt, LoaderType::quilt).has_value(); },
         "/v3/versions/quilt-loader"},
        {"quilt loaders, gen 0",
         [] { return fetch_loader_versions_type(0, LoaderType::quilt).has_value(); },
         "/v3/versions/gen0/quilt-loader"},
        {"fabric loaders, gen 2",
         [] { return fetch_loader_versions_type(2, LoaderType::fabric).has_value(); },
         "/v3/versions/gen2/fabric-loader"},
        {"libraries, plain",
         [] { return fetch_profile_libraries("1.8.9", std::nullopt).has_value(); },
         "/v3/versions/libraries/1.8.9"},
        {"libraries, gen 2", [] { return fetch_profile_libraries("b1.7.3-server", 2).has_value(); },
         "/v3/versions/gen2/libraries/b1.7.3-server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.clear_requests();

        bool succeeded = c.query();

        EXPECT_EQ(fixture.requests(), Paths{c.path});
        // The gen0 loader list is the one query expected to fail. Its path is still compared
        // above, so the request must be sent without checking the number first or falling back to
        // the plain list.
        EXPECT_EQ(succeeded, c.path != "/v3/versions/gen0/quilt-loader");
    }
}

// Covers the content of the answers, where the previous test looked at paths and success.
TEST_F(MetaTest, QueriesReturnTheServicesListsUnchanged) {
    auto generations = fetch_intermediary_generations();
    auto intermediary = fetch_intermediary_versions(std::nullopt);
    auto libraries = fetch_profile_libraries("1.8.9", 2);
    // The service has no upgrades for this game version and answers with an empty list, which is a
    // success.
    auto none = fetch_profile_libraries("1.14.4", 2);

    ASSERT_TRUE(generations) << generations.error().message();
    EXPECT_EQ(generations->latest, 3U);
    EXPECT_EQ(generations->stable, 2U);
    ASSERT_TRUE(intermediary) << intermediary.error().message();
    // Fatal, because the checks below read index 5.
    ASSERT_EQ(intermediary->size(), 9U);
    EXPECT_EQ((*intermediary)[5].version, "1.2.5-client");
    EXPECT_EQ((*intermediary)[5].maven, "net.pellaromc:verdane-intermediary:1.2.5-client");
    EXPECT_TRUE((*intermediary)[5].stable);
    ASSERT_TRUE(libraries) << libraries.error().message();
    ASSERT_EQ(libraries->size(), 3U);
    EXPECT_EQ((*libraries)[1].name, "com.google.guava:guava:33.0.0-jre");
    EXPECT_EQ((*libraries)[1].url, releases());
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_TRUE(none->empty());
}

TEST_F(MetaTest, LoaderVersionsAreFetchedFabricFirstThenQuilt) {
    auto lists = fetch_loader_versions(2);

    ASSERT_TRUE(lists) << lists.error().message();
    // The same generation goes into both paths, and the order of the two requests is fixed.
    EXPECT_EQ(fixture.requests(),
              (Paths{"/v3/versions/gen2/fabric-loader", "/v3/versions/gen2/quilt-loader"}));
    std::vector<std::string> fabric;
    for (const auto& loader : lists->at(LoaderType::fabric)) {
        fabric.push_back(loader.version);
    }
    // The beta stays in the list and at its place in front, so versions are neither filtered by
    // stability nor sorted again.
    EXPECT_EQ(fabric, (std::vector<std::string>{"0.17.0-beta.1", "0.16.5", "0.16.4"}));
    ASSERT_EQ(lists->at(LoaderType::quilt).size(), 2U);
    EXPECT_EQ(lists->at(LoaderType::quilt)[1].version, "0.29.0-beta.3");
    EXPECT_EQ(lists->at(LoaderType::quilt)[1].build, 11);
}

// The first failure ends the call: quilt is not asked, and no partial result is returned.
TEST_F(MetaTest, FailedFabricListSkipsQuilt) {
    fixture.fault("/v3/versions/fabric-loader", Fault::invalid_json);

    auto lists = fetch_loader_versions(std::nullopt);

    ASSERT_FALSE(lists);
    // Only the start is compared, since the rest of the message is the decoder's own text.
    EXPECT_TRUE(lists.error().message().starts_with("decode error for url (" + fixture.base_url() +
                                                    "/v3/versions/fabric-loader): "));
    EXPECT_EQ(fixture.requests(), Paths{"/v3/versions/fabric-loader"});
}

TEST_F(MetaTest, EmptyListIsNotAFailure) {
    fixture.serve("/v3/versions/quilt-loader", "[]");

    auto lists = fetch_loader_versions(std::nullopt);

    ASSERT_TRUE(lists) << lists.error().message();
    // The entry must exist even when its list is empty, because `at` throws for a missing key.
    EXPECT_TRUE(lists->at(LoaderType::quilt).empty());
    EXPECT_EQ(lists->at(LoaderType::fabric).size(), 3U);
}

// Adds a way to feed hand-written loader profiles through the complete rewriting and to predict
// the libraries added at the end.
class LaunchJsonTest : public MetaTest {
  protected:
    // Must match the arguments used in `fetch_served`; if one changes alone, the served body is
    // not the one fetched.
    static constexpr const char* k_profile_path =
        "/v3/versions/gen2/fabric-loader/1.8.9/0.16.5/profile/json";

    // Serves `profile` as the generation-2 Fabric client profile of 1.8.9 / 0.16.5 and fetches it.
    Result<meta::LaunchProfile> fetch_served(const std::string& profile) {
        // Just the profile is replaced. The libraries query still gets the fixture's default
        // answer unless a test changes it, which is why expected texts include `upgrades()`.
        fixture.serve(k_profile_path, profile);
        return meta::fetch_launch_json("1.8.9", LoaderType::fabric, "0.16.5", 2,
                                       meta::Side::client);
    }

    // The three upgrade libraries for 1.8.9 in generation 2, in service order and with "name"
    // before "url". There are no surrounding brackets, so the text can be placed inside an
    // expected array.
    std::string upgrades() const {
        std::string r = releases();
        return R"({"name":"org.ow2.asm:asm:9.6","url":")" + r +
               R"("},{"name":"com.google.guava:guava:33.0.0-jre","url":")" + r +
               R"("},{"name":"com.google.code.gson:gson:2.10.1","url":")" + r + R"("})";
    }
};

TEST_F(LaunchJsonTest, FabricProfileFromTheServiceIsRewritten) {
    auto profile =
        meta::fetch_launch_json("1.8.9", LoaderType::fabric, "0.16.5", 2, meta::Side::client);

    ASSERT_TRUE(profile) << profile.error().message();
    // With the generation given there are two requests, the profile first and then the upgrades;
    // the generations endpoint is not asked.
    EXPECT_EQ(fixture.requests(), (Paths{k_profile_path, "/v3/versions/gen2/libraries/1.8.9"}));
    EXPECT_EQ(profile->id, "fabric-loader-0.16.5-1.8.9");
    const Json& json = profile->json;
    EXPECT_EQ(json["inheritsFrom"], "1.8.9-gen2");
    EXPECT_EQ(json["mainClass"], "net.fabricmc.loader.impl.launch.knot.KnotClient");
    std::vector<std::string> names;
    for (const Json& library : json["libraries"]) {
        names.push_back(library["name"].get<std::string>());
    }
    // The last three entries are the upgrades, appended after the loader's own libraries. asm
    // appears as 9.7.1 and again as 9.6, so duplicates are neither merged nor replaced.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7", "org.ow2.asm:asm:9.7.1",
                         "org.ow2.asm:asm-tree:9.7.1", "net.pellaromc:verdane-intermediary:1.8.9",
                         "net.fabricmc:fabric-loader:0.16.5", "org.ow2.asm:asm:9.6",
                         "com.google.guava:guava:33.0.0-jre", "com.google.code.gson:gson:2.10.1"}));
    // The loader's intermediary entry keeps its position and version but gets a new name and the
    // repository URL of this service.
    EXPECT_EQ(
        json["libraries"][3].dump(),
        R"({"name":"net.pellaromc:verdane-intermediary:1.8.9","url":")" + releases() + R"("})");
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    // Rewriting keeps the key order of the served profile, with "inheritsFrom" still in second
    // place.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "inheritsFrom", "releaseTime", "time", "type",
                                              "mainClass", "arguments", "libraries"}));
}

// The server side uses the "server/json" ending and is checked through "launcherMainClass".
TEST_F(LaunchJsonTest, QuiltServerProfileWithoutGenerationAsksForTheStableOne) {
    auto profile = meta::fetch_launch_json("1.14.4", LoaderType::quilt, "0.29.1", std::nullopt,
                                           meta::Side::server);

    ASSERT_TRUE(profile) << profile.error().message();
    // The stable generation is asked for after the profile and before the libraries. It decides
    // the parent's name, "1.14.4-gen2", but the libraries path stays without a generation because
    // the caller gave none.
    EXPECT_EQ(fixture.requests(),
              (Paths{"/v3/versions/quilt-loader/1.14.4/0.29.1/server/json",
                     "/v3/versions/intermediary_generations", "/v3/versions/libraries/1.14.4"}));
    EXPECT_EQ(profile->id, "quilt-loader-0.29.1-1.14.4");
    EXPECT_EQ(profile->json["inheritsFrom"], "1.14.4-gen2");
    EXPECT_EQ(profile->json["launcherMainClass"],
              "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher");
    EXPECT_EQ(
        profile->json["libraries"][0].dump(),
        R"({"name":"net.pellaromc:verdane-intermediary:1.14.4","url":")" + releases() + R"("})");
    EXPECT_EQ(profile->json["libraries"].size(), 5U);
}

// A game version mapped per side keeps its suffix in every request, while the parent profile is
// the vanilla profile that the installers write under the manifest id.
TEST_F(LaunchJsonTest, SplitVersionInheritsFromTheVanillaProfileOfTheManifestId) {
    // The last argument names the parent version separately: requests and the profile id use
    // "1.2.5-client", while "inheritsFrom" becomes "1.2.5-gen2".
    auto profile = meta::fetch_launch_json("1.2.5-client", LoaderType::fabric, "0.16.4", 2,
                                           meta::Side::client, "1.2.5");
    // Without that argument the parent is derived from the game version itself, so the suffix
    // stays and gives "1.2.5-server-gen2".
    auto unsplit = meta::fetch_launch_json("1.2.5-server", LoaderType::fabric, "0.16.4", 2,
                                           meta::Side::server);

    ASSERT_TRUE(profile) << profile.error().message();
    // The record holds the requests of both calls; the first two entries belong to the first one.
    EXPECT_EQ(fixture.requests()[0],
              "/v3/versions/gen2/fabric-loader/1.2.5-client/0.16.4/profile/json");
    EXPECT_EQ(fixture.requests()[1], "/v3/versions/gen2/libraries/1.2.5-client");
    EXPECT_EQ(profile->id, "fabric-loader-0.16.4-1.2.5-client");
    EXPECT_EQ(profile->json["inheritsFrom"], "1.2.5-gen2");
    EXPECT_EQ(profile->json["libraries"][3]["name"],
              "net.pellaromc:verdane-intermediary:1.2.5-client");
    ASSERT_TRUE(unsplit) << unsplit.error().message();
    EXPECT_EQ(unsplit->json["inheritsFrom"], "1.2.5-server-gen2");
}

// A numeric id, no id, an array and a bare string end in the same message. They are valid JSON, so
// decoding succeeds and the check for a string id is what rejects them.
TEST_F(LaunchJsonTest, ProfileWithoutStringIdFails) {
    for (const char* body :
         {R"({"id": 5, "libraries": []})", R"({"libraries": []})", R"(["id"])", R"("id")"}) {
        SCOPED_TRACE(body);
        fixture.clear_requests();

        auto profile = fetch_served(body);

        ASSERT_FALSE(profile);
        EXPECT_EQ(profile.error().message(), "Launch Json does not contain 'id' key!");
        // The id is checked before the follow-up queries, so a bad profile costs a single request.
        EXPECT_EQ(fixture.requests(), Paths{k_profile_path});
    }
}

// An existing parent is overwritten where it stands. A missing one is appended, which puts it
// after "libraries" here.
TEST_F(LaunchJsonTest, InheritsFromKeepsItsPlaceOrGoesLast) {
    auto existing = fetch_served(R"({"id":"x","inheritsFrom":"1.8.9","libraries":[]})");
    auto missing = fetch_served(R"({"id":"x","libraries":[]})");

    ASSERT_TRUE(existing) << existing.error().message();
    EXPECT_EQ(existing->json.dump(),
              R"({"id":"x","inheritsFrom":"1.8.9-gen2","libraries":[)" + upgrades() + "]}");
    ASSERT_TRUE(missing) << missing.error().message();
    EXPECT_EQ(missing->json.dump(),
              R"({"id":"x","libraries":[)" + upgrades() + R"(],"inheritsFrom":"1.8.9-gen2"})");
}

TEST_F(LaunchJsonTest, MissingOrOddLibrariesAreLeftWithoutTheUpgrades) {
    // A profile without libraries ends up with a null entry instead of a list holding the
    // upgrades. The null comes after "inheritsFrom", so the parent is set first.
    auto missing = fetch_served(R"({"id":"x","mainClass":"M"})");
    // Libraries given as an object stay exactly as they are, even though the name inside starts
    // with an intermediary prefix.
    auto object = fetch_served(R"({"id":"x","libraries":{"name":"net.fabricmc:intermediary:1"}})");

    ASSERT_TRUE(missing) << missing.error().message();
    EXPECT_EQ(missing->json.dump(),
              R"({"id":"x","mainClass":"M","inheritsFrom":"1.8.9-gen2","libraries":null})");
    // The upgrades are requested in both cases although neither profile takes them in, so a
    // failing libraries query would matter here too.
    EXPECT_EQ(fixture.request_count("/v3/versions/gen2/libraries/1.8.9"), 2U);
    ASSERT_TRUE(object) << object.error().message();
    EXPECT_EQ(object->json.dump(),
              R"({"id":"x","libraries":{"name":"net.fabricmc:intermediary:1"},)"
              R"("inheritsFrom":"1.8.9-gen2"})");
}

TEST_F(LaunchJsonTest, OnlyLibrariesStartingWithAnIntermediaryPrefixAreRewritten) {
    // An empty upgrade list keeps the expected array down to the served entries.
    fixture.serve("/v3/versions/gen2/libraries/1.8.9", "[]");
    std::string r = releases();

    // Names starting with "org.quiltmc:hashed" or "net.fabricmc:intermediary" are rewritten; the
    // same text later in a name, as in the "com.example" entry, does not qualify. Once a name
    // qualifies, further occurrences in it are replaced as well, as the doubled name shows. An
    // existing URL is overwritten in place, a missing one is added as the last key, and other keys
    // such as "sha1" are kept. Entries without a string name, or that are not objects, pass
    // through.
    auto profile = fetch_served(R"({"id":"x","libraries":[
        {"name":"org.quiltmc:hashed:1.12.2","url":"https://maven.example/","sha1":"aa"},
        {"sha1":"bb","name":"net.fabricmc:intermediary:1.8.9"},
        {"name":"net.fabricmc:fabric-loader:0.16.5","url":"https://maven.example/"},
        {"name":"com.example:net.fabricmc:intermediary:1","url":"u"},
        {"name":"net.fabricmc:intermediary:net.fabricmc:intermediary"},
        {"name":7},
        {"url":"no name"},
        "not an object"]})");

    ASSERT_TRUE(profile) << profile.error().message();
    EXPECT_EQ(
        profile->json["libraries"].dump(),
        R"([{"name":"net.pellaromc:verdane-intermediary:1.12.2","url":")" + r +
            R"(","sha1":"aa"},)"
            R"({"sha1":"bb","name":"net.pellaromc:verdane-intermediary:1.8.9","url":")" +
            r +
            R"("},)"
            R"({"name":"net.fabricmc:fabric-loader:0.16.5","url":"https://maven.example/"},)"
            R"({"name":"com.example:net.fabricmc:intermediary:1","url":"u"},)"
            R"({"name":"net.pellaromc:verdane-intermediary:net.pellaromc:verdane-intermediary","url":")" +
            r +
            R"("},)"
            R"({"name":7},{"url":"no name"},"not an object"])");
}

TEST_F(LaunchJsonTest, FailuresOfTheFollowUpQueriesAreReturned) {
    // The default profile is fetched normally, so the error can come only from the second step.
    fixture.fault("/v3/versions/gen2/libraries/1.8.9", Fault::error_status);

    auto no_libraries =
        meta::fetch_launch_json("1.8.9", LoaderType::fabric, "0.16.5", 2, meta::Side::client);

    ASSERT_FALSE(no_libraries);
    EXPECT_EQ(no_libraries.error().message(),
              "status error for url (" + fixture.base_url() +
                  "/v3/versions/gen2/libraries/1.8.9): HTTP status 500 Internal Server Error");

    // Now the generations query fails. It comes before the libraries query, so the fault set above
    // plays no part in the second call.
    fixture.fault("/v3/versions/intermediary_generations", Fault::not_found);
    // Removes the first call's requests, so the comparison below covers the second call alone.
    fixture.clear_requests();

    auto no_generations = meta::fetch_launch_json("1.8.9", LoaderType::fabric, "0.16.5",
                                                  std::nullopt, meta::Side::client);

    ASSERT_FALSE(no_generations);
    EXPECT_NE(no_generations.error().message().find("HTTP status 404"), std::string::npos);
    // The list ends with the generations request: after that failure the upgrades are not asked
    // for.
    EXPECT_EQ(fixture.requests(), (Paths{"/v3/versions/fabric-loader/1.8.9/0.16.5/profile/json",
                                         "/v3/versions/intermediary_generations"}));
}

}  // namespace
}  // namespace pellaro::net
