/*
 * Runs the manifest, launch JSON, version details and LWJGL lookups against a fixture service and
 * checks both their results and the requests they send. A test takes a version from the fixture's
 * own manifest through `listed`, or serves a hand-written body and points a version at it through
 * `version`. The fixture records request paths in order, so comparing that record shows which
 * endpoints were asked and in what sequence. The record has to be empty before the call under
 * test, which is why `listed` clears it. Failures are compared by message text, so a reworded
 * error breaks these tests.
 */
#include "net/manifest.hpp"

#include <gtest/gtest.h>

#include <date/date.h>

#include "net/endpoints.hpp"
#include "net/http.hpp"
#include "net/service_fixture.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"
#include "util/crypto.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::Fault;
using pellaro::testing::FixtureService;
using Json = nlohmann::ordered_json;
using Paths = std::vector<std::string>;

// Offers two sources of versions: `version` builds one by hand for bodies served at custom paths,
// and `listed` fetches one whose URLs lead to the fixture's own data.
class ManifestTest : public ServiceTest {
  protected:
    // A version whose launch JSON and details document live at the given service paths.
    MinecraftVersion version(const std::string& id, const std::string& launch_path,
                             const std::string& details_path) const {
        // The fields are filled by position: id, type, launch JSON URL, release time, details URL.
        // The release time stays value-initialised.
        return MinecraftVersion{
            id, "release", fixture.base_url() + launch_path, {}, fixture.base_url() + details_path};
    }

    // The version as the fixture's plain manifest lists it.
    MinecraftVersion listed(const std::string& id) {
        // This sends a manifest request on each call, which is why the record is cleared before a
        // found version is returned.
        auto manifest = fetch_version_manifest(std::nullopt);
        EXPECT_TRUE(manifest) << manifest.error().message();
        // EXPECT_TRUE does not stop the function after a failed fetch. Falling back to an empty
        // manifest makes the loop run zero times, so the failure ends in the "is not listed"
        // report instead of reading a missing value.
        for (const auto& v : manifest.value_or(VersionManifest{}).versions) {
            if (v.id == id) {
                // Drops the manifest request from the record, so that callers can compare
                // `requests()` with just the paths their own call asks for.
                fixture.clear_requests();
                return v;
            }
        }
        // This function returns a value, so it cannot use a fatal assertion. It records a failure
        // and hands back an empty version, and the calling test goes on.
        ADD_FAILURE() << id << " is not listed";
        return {};
    }
};

// The three fetches run before any check, so one comparison covers their paths and their order.
TEST_F(ManifestTest, ManifestComesFromThePlainOrTheGenerationPath) {
    auto plain = fetch_version_manifest(std::nullopt);
    auto gen3 = fetch_version_manifest(3);
    // Generation 0 is a real argument and not another way to say "none": it asks for the gen0 path
    // and fails there, with no fallback to the plain manifest.
    auto gen0 = fetch_version_manifest(0);

    EXPECT_EQ(fixture.requests(), (Paths{"/mc-versions/version_manifest.json",
                                         "/mc-versions/gen3/version_manifest.json",
                                         "/mc-versions/gen0/version_manifest.json"}));
    ASSERT_TRUE(plain) << plain.error().message();
    // The fatal size check keeps the index 3 used below in range.
    ASSERT_EQ(plain->versions.size(), 9U);
    EXPECT_EQ(plain->latest.pending, "1.9-pending");
    const MinecraftVersion& v189 = plain->versions[3];
    EXPECT_EQ(v189.id, "1.8.9");
    EXPECT_EQ(v189.type, "release");
    EXPECT_EQ(v189.url, fixture.vendor_url() + "/v1/packages/1.8.9.json");
    EXPECT_EQ(v189.details, fixture.base_url() + "/mc-versions/details/1.8.9.json");
    // The expected time is built as midnight of 2015-12-03 plus 9 h, 24 min and 44 s, which is
    // 09:24:44 UTC.
    EXPECT_EQ(v189.release_time, date::sys_days(date::year{2015} / 12 / 3) + std::chrono::hours(9) +
                                     std::chrono::minutes(24) + std::chrono::seconds(44));
    ASSERT_TRUE(gen3) << gen3.error().message();
    EXPECT_EQ(gen3->versions.size(), 5U);
    EXPECT_EQ(gen3->versions[2].id, "1.7.10");
    ASSERT_FALSE(gen0);
}

// One undecodable entry costs the caller the whole list; the good entries before it are not
// returned.
TEST_F(ManifestTest, BadEntryFailsTheWholeManifest) {
    // The first entry is complete and valid. The second differs in its id and in a releaseTime
    // that is no date, so the error must point at index 1.
    fixture.serve("/mc-versions/version_manifest.json",
                  R"({"latest": {"release": "r", "snapshot": "s", "pending": "p", "old_alpha": "a",
                      "old_beta": "b", "alpha_server": "as", "classic_server": "cs"},
                      "versions": [{"id": "1", "type": "release", "url": "u", "details": "d",
                                    "releaseTime": "2015-12-03T09:24:44+00:00"},
                                   {"id": "2", "type": "release", "url": "u", "details": "d",
                                    "releaseTime": "yesterday"}]})");

    auto manifest = fetch_version_manifest(std::nullopt);

    ASSERT_FALSE(manifest);
    // The message carries the URL, the JSON path down to the array index, and the offending value
    // in quotes.
    EXPECT_EQ(manifest.error().message(),
              "decode error for url (" + fixture.base_url() +
                  "/mc-versions/version_manifest.json): expected an RFC 3339 date-time at "
                  "versions[1].releaseTime, found \"yesterday\"");
}

// The type is compared exactly and with case: "Release" counts as historical, and so do the empty
// string and a type nobody has heard of, such as "experiment".
TEST(MinecraftVersionTest, HistoricalIsEveryTypeButReleaseSnapshotAndPending) {
    struct Case {
        std::string type;
        bool historical;
    };
    for (const Case& c : {Case{"release", false}, Case{"snapshot", false}, Case{"pending", false},
                          Case{"Release", true}, Case{"old_beta", true}, Case{"old_alpha", true},
                          Case{"alpha_server", true}, Case{"classic_server", true}, Case{"", true},
                          Case{"experiment", true}}) {
        SCOPED_TRACE(c.type);
        // The other fields are fillers, since the answer depends on the type alone.
        MinecraftVersion version{"x", c.type, "", {}, ""};
        EXPECT_EQ(version.is_historical(), c.historical);
    }
}

TEST_F(ManifestTest, VanillaProfileNameAsksOnlyWithoutAGeneration) {
    // With a generation given, the name is put together from the arguments: "1.8.9" and 7 make
    // "1.8.9-gen7".
    auto explicit_name = vanilla_profile_name("1.8.9", 7);
    // This has to be checked before the next call, which does send a request.
    EXPECT_TRUE(fixture.requests().empty());
    // Without a generation the service is asked for its stable one. The fixture answers stable 2
    // and latest 3, so the suffix gen2 also shows that the latest is not used.
    auto stable_name = vanilla_profile_name("b1.7.3", std::nullopt);

    ASSERT_TRUE(explicit_name);
    EXPECT_EQ(*explicit_name, "1.8.9-gen7");
    ASSERT_TRUE(stable_name) << stable_name.error().message();
    EXPECT_EQ(*stable_name, "b1.7.3-gen2");
    EXPECT_EQ(fixture.requests(), Paths{"/v3/versions/intermediary_generations"});

    // The fault is set after the request comparison, because the failing call would add another
    // entry to the record. The generations answer is asked for anew, so the earlier success does
    // not hide the fault.
    fixture.fault("/v3/versions/intermediary_generations", Fault::invalid_json);
    auto failed = vanilla_profile_name("1.8.9", std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("decode error for url ("));
}

TEST_F(ManifestTest, LaunchJsonFromTheVendorGetsTheProfileNameAsIdInCompactForm) {
    MinecraftVersion v189 = listed("1.8.9");

    auto launch = manifest::fetch_launch_json(v189, 2);

    ASSERT_TRUE(launch) << launch.error().message();
    EXPECT_EQ(fixture.requests(), Paths{"/vendor/v1/packages/1.8.9.json"});
    EXPECT_EQ(launch->name, "1.8.9-gen2");
    // The expected text is derived from the same data file the fixture serves, with its URL
    // placeholders replaced, so the data can change without editing this test.
    auto served = pellaro::testing::read_file(FixtureService::default_data_root() /
                                              "http/vendor/v1/packages/1.8.9.json");
    Json want =
        Json::parse(pellaro::testing::substitute(served, fixture.base_url(), fixture.vendor_url()));
    // Assigning to an existing key of an ordered_json replaces the value and keeps the key's
    // place, which the exact text comparison below relies on.
    want["id"] = "1.8.9-gen2";
    EXPECT_EQ(launch->text, want.dump());
    EXPECT_EQ(launch->text.find('\n'), std::string::npos);
    // The id is still between other keys and directly before "libraries", so it was replaced in
    // place and not removed and appended.
    EXPECT_NE(launch->text.find(R"(,"id":"1.8.9-gen2","libraries":)"), std::string::npos);
}

TEST_F(ManifestTest, LaunchJsonRewriteCases) {
    struct Case {
        std::string name;
        std::string body;
        std::string content_type;
        std::string want;  // the text, or the error message
        bool ok;
    };
    const std::vector<Case> cases = {
        {"id first stays first", R"({"id": "1.8.9", "type": "release"})", "application/json",
         R"({"id":"1.8.9-gen2","type":"release"})", true},
        {"missing id goes last", R"({"type": "release", "n": [1, 2]})", "application/json",
         R"({"type":"release","n":[1,2],"id":"1.8.9-gen2"})", true},
        {"canonical numbers and escapes", R"({"a": 1.50, "b": "\u00e9\/", "id": 1})",
         "application/json", "{\"a\":1.5,\"b\":\"\xC3\xA9/\",\"id\":\"1.8.9-gen2\"}", true},
        {"body in latin1", "{\"name\": \"caf\xE9\"}", "application/json; charset=iso-8859-1",
         "{\"name\":\"caf\xC3\xA9\",\"id\":\"1.8.9-gen2\"}", true},
        {"top level array", R"([{"id": "1.8.9"}])", "application/json",
         "Error while fetching launch json from manifest", false},
        {"not json", "<html>gone</html>", "text/html",
         "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
         "parsing value - invalid literal; last read: '<': <html>gone</html>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.serve("/launch.json", c.body, 200, c.content_type);

        auto launch = manifest::fetch_launch_json(version("1.8.9", "/launch.json", "/d"), 2);

        // This must be fatal, because the next line reads either the value or the error depending
        // on `c.ok`.
        ASSERT_EQ(launch.has_value(), c.ok);
        EXPECT_EQ(c.ok ? launch->text : launch.error().message(), c.want);
    }
}

TEST_F(ManifestTest, LaunchJsonWithoutGenerationUsesTheStableOneAfterTheFetch) {
    MinecraftVersion b173 = listed("b1.7.3");

    auto launch = manifest::fetch_launch_json(b173, std::nullopt);

    ASSERT_TRUE(launch) << launch.error().message();
    EXPECT_EQ(launch->name, "b1.7.3-gen2");
    // The launch JSON is fetched first and the generation second; swapping the two inside the
    // function would fail here.
    EXPECT_EQ(fixture.requests(),
              (Paths{"/vendor/v1/packages/b1.7.3.json", "/v3/versions/intermediary_generations"}));
}

// Follows the details to the actual jars, so a size or hash that no longer matches the served file
// is caught for both sides.
TEST_F(ManifestTest, DetailsDescribeJarsThatAreReallyServed) {
    for (const std::string id : {"1.8.9", "b1.7.3", "1.14.4"}) {
        SCOPED_TRACE(id);
        auto details = fetch_version_details(listed(id));
        ASSERT_TRUE(details) << details.error().message();
        for (meta::Side side : {meta::Side::client, meta::Side::server}) {
            auto download = download_for_side(details->downloads, side);
            ASSERT_TRUE(download) << download.error().message();
            auto jar = get_bytes_client(client(), download->url);
            ASSERT_TRUE(jar) << jar.error().message();
            EXPECT_EQ(jar->size(), download->size);
            // The hash is computed over the received bytes and compared as hex text with the one
            // in the details.
            EXPECT_EQ(util::digest_hex(util::DigestKind::sha1, *jar), download->sha1);
        }
    }
}

// Absent parts do not make the details fail to decode. A missing server jar shows up when
// `download_for_side` asks for it, and missing libraries are left as JSON null.
TEST_F(ManifestTest, DetailsWithoutServerJarOrLibraries) {
    auto alpha = fetch_version_details(listed("a1.2.6"));
    auto pending = fetch_version_details(listed("1.9-pending"));

    ASSERT_TRUE(alpha) << alpha.error().message();
    EXPECT_EQ(alpha->normalized_version, "1.0.0-alpha.2.6");
    auto server = download_for_side(alpha->downloads, meta::Side::server);
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().message(), "Version does not have download for side server");
    ASSERT_TRUE(pending) << pending.error().message();
    EXPECT_TRUE(pending->libraries.is_null());
}

TEST_F(ManifestTest, LwjglOfTheFixtureVersions) {
    struct Case {
        std::string id;
        std::string url;  // with ${BASE} / ${VENDOR}
        std::string version;
    };
    // An empty URL is still a success: a1.2.6 yields version 2.9.0 without a download address. The
    // group differs between entries, org.lwjgl for 3.2.2 and org.lwjgl.lwjgl for 2.9.4, and both
    // are found.
    const std::vector<Case> cases = {
        {"1.14.4", "${VENDOR}/org/lwjgl/lwjgl/3.2.2/lwjgl-3.2.2.jar", "3.2.2"},
        {"1.8.9", "${VENDOR}/org/lwjgl/lwjgl/lwjgl/2.9.4/lwjgl-2.9.4.jar", "2.9.4"},
        {"1.5.2", "${BASE}/releases/org/lwjgl/lwjgl/lwjgl/2.9.0/lwjgl-2.9.0.jar", "2.9.0"},
        {"a1.2.6", "", "2.9.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto lwjgl = find_lwjgl_url_version(listed(c.id));
        ASSERT_TRUE(lwjgl) << lwjgl.error().message();
        EXPECT_EQ(lwjgl->url,
                  pellaro::testing::substitute(c.url, fixture.base_url(), fixture.vendor_url()));
        EXPECT_EQ(lwjgl->version, c.version);
    }
    // The details of this version have null libraries, so the search has nothing to look through
    // and reports the game version by name.
    auto none = find_lwjgl_url_version(listed("1.9-pending"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Unable to find lwjgl version for Minecraft 1.9-pending");
}

TEST_F(ManifestTest, LwjglSearchRules) {
    struct Case {
        std::string name;
        std::string details;
        // An empty optional means the lookup must fail.
        std::optional<LwjglInfo> want;
    };
    // A library matches when the second part of its name is exactly "lwjgl" and a third part
    // follows as the version; the group may be anything. So "g:lwjgl" has no version and is passed
    // over, "lwjgl_util" and "lwjgl-glfw" are other artifacts, and
    // "org.lwjgl.lwjgl:lwjgl:2.9.4:natives" gives 2.9.4 with the fourth part ignored. A match
    // without a usable artifact URL still counts, with an empty URL.
    const std::vector<Case> cases = {
        {"first match wins",
         R"({"libraries": [{"name": "org.lwjgl:lwjgl:3.3.1", "artifact": {"url": "a"}},
                           {"name": "org.lwjgl:lwjgl:3.2.2", "artifact": {"url": "b"}}]})",
         LwjglInfo{"a", "3.3.1"}},
        {"other artifacts and odd entries are skipped",
         R"({"libraries": [7, {"name": 5}, {}, {"name": "lwjgl"}, {"name": "g:lwjgl"},
                           {"name": "org.lwjgl.lwjgl:lwjgl_util:2.9.4"},
                           {"name": "org.lwjgl:lwjgl-glfw:3.2.2"},
                           {"name": "org.lwjgl.lwjgl:lwjgl:2.9.4:natives", "artifact": {"url": "c"}}]})",
         LwjglInfo{"c", "2.9.4"}},
        {"artifact that is not an object",
         R"({"libraries": [{"name": "a:lwjgl:1", "artifact": "u"}]})", LwjglInfo{"", "1"}},
        {"url that is not a string",
         R"({"libraries": [{"name": "a:lwjgl:1", "artifact": {"url": 3}}]})", LwjglInfo{"", "1"}},
        {"libraries not an array", R"({"libraries": {"name": "a:lwjgl:1"}})", std::nullopt},
        {"no lwjgl", R"({"libraries": [{"name": "a:b:1"}]})", std::nullopt},
        {"top level array", R"([{"name": "a:lwjgl:1"}])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.serve("/details.json", c.details);

        auto lwjgl = find_lwjgl_url_version(version("1.2.3", "/l", "/details.json"));

        // On a mismatch the output shows the version found unexpectedly, or the error that was not
        // expected.
        ASSERT_EQ(lwjgl.has_value(), c.want.has_value())
            << (lwjgl ? lwjgl->version : lwjgl.error().message());
        if (c.want) {
            EXPECT_EQ(lwjgl->url, c.want->url);
            EXPECT_EQ(lwjgl->version, c.want->version);
        } else {
            // Details of the wrong shape, such as a top level array, give the same "unable to
            // find" message as a list without LWJGL, not a decode error.
            EXPECT_EQ(lwjgl.error().message(), "Unable to find lwjgl version for Minecraft 1.2.3");
        }
    }
}

}  // namespace
}  // namespace pellaro::net
