/*
 * Feeds JSON texts to the record decoders and checks the decoded fields or the exact failure
 * message, including the path to the offending value. A text first goes through parse_json_strict
 * and then decode_json, both wrapped in decode(); failure() reduces the outcome to one string, so
 * that tables can list good and bad documents side by side. The last test covers the RFC 3339
 * parser directly, with valid and refused date-times.
 */
#include "net/decode.hpp"

#include <gtest/gtest.h>

#include <date/date.h>

#include "net/json_parse.hpp"
#include "net/rfc3339.hpp"

namespace pellaro::net {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::nanoseconds;
using std::chrono::sys_time;

// Parses and decodes in one step, under a fixed URL that failure() expects to find in the
// messages.
template <typename T>
Result<T> decode(std::string_view text) {
    auto tree = parse_json_strict(text);
    EXPECT_TRUE(tree) << tree.error();
    // The check above does not end the function, so a text that the parser refuses is decoded as a
    // null document; the parse error has been recorded by then.
    return decode_json<T>(tree.value_or(Json()), "http://meta.test/doc");
}

// A decode failure's message without the common "decode error for url (...): " part.
template <typename T>
std::string failure(std::string_view text) {
    auto result = decode<T>(text);
    if (result) {
        // Stands for success, so a table needs just one column for both outcomes.
        return "<decoded>";
    }
    const std::string prefix = "decode error for url (http://meta.test/doc): ";
    const std::string& message = result.error().message();
    EXPECT_TRUE(message.starts_with(prefix)) << message;
    // The prefix check does not stop the function either. Taking the smaller length keeps substr
    // from throwing when the message is shorter than the prefix.
    return message.substr(std::min(prefix.size(), message.size()));
}

// A complete, valid loader record. It serves as the first element of the lists below and also as
// the document that is not a list.
constexpr std::string_view k_loader = R"({"separator": ".", "build": 6, "maven": "m:l:0.16.5",
    "version": "0.16.5", "stable": true})";

struct DecodeCase {
    std::string name;
    std::string text;
    std::string want;  // the failure, or "<decoded>"
};

TEST(DecodeTest, LoaderVersionsAreStrict) {
    // Puts the record under test behind a valid one, so the expected paths say [1] and show that
    // the index is tracked and not fixed at 0.
    auto list = [](std::string_view second) {
        return "[" + std::string(k_loader) + ", " + std::string(second) + "]";
    };
    // The two range failures lie one step outside the 32-bit limits of 2147483647 and -2147483648.
    // A fraction or a string is reported as not being an integer, which is a different message
    // from the range one. Negative builds within the range are accepted, and unknown keys are
    // ignored even when they hold nested values.
    const std::vector<DecodeCase> cases = {
        {"valid", list(k_loader), "<decoded>"},
        {"missing separator", list(R"({"build": 1, "maven": "m", "version": "v", "stable": true})"),
         R"(missing key "separator" at [1])"},
        {"build -1", list(R"({"separator": ".", "build": -1, "maven": "m", "version": "v",
            "stable": false})"),
         "<decoded>"},
        {"build beyond i32",
         list(R"({"separator": ".", "build": 2147483648, "maven": "m", "version": "v",
            "stable": false})"),
         "expected an integer within the range of i32 at [1].build, found 2147483648"},
        {"build below i32",
         list(R"({"separator": ".", "build": -2147483649, "maven": "m", "version": "v",
            "stable": false})"),
         "expected an integer within the range of i32 at [1].build, found -2147483649"},
        {"build fraction", list(R"({"separator": ".", "build": 1.5, "maven": "m", "version": "v",
            "stable": false})"),
         "expected an integer at [1].build, found 1.5"},
        {"build as text", list(R"({"separator": ".", "build": "6", "maven": "m", "version": "v",
            "stable": false})"),
         "expected an integer at [1].build, found a string"},
        {"stable as text", list(R"({"separator": ".", "build": 6, "maven": "m", "version": "v",
            "stable": "true"})"),
         "expected a boolean at [1].stable, found a string"},
        {"null version", list(R"({"separator": ".", "build": 6, "maven": "m", "version": null,
            "stable": true})"),
         "expected a string at [1].version, found null"},
        {"element not an object", list("7"), "expected an object at [1], found 7"},
        {"not a list", std::string(k_loader),
         "expected an array at the top level, found an object"},
        {"unknown keys", list(R"({"separator": ".", "build": 6, "maven": "m", "version": "v",
            "stable": true, "date": "2024-01-01", "extra": {"x": [1]}})"),
         "<decoded>"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure<std::vector<LoaderVersion>>(c.text), c.want);
    }
}

TEST(DecodeTest, LoaderVersionFieldsAreKept) {
    // The field values all differ from each other, so two fields mixed up by the decoder would
    // show.
    auto list = decode<std::vector<LoaderVersion>>(
        R"([{"separator": "+build.", "build": -1, "maven": "net.fabricmc:fabric-loader:0.16.5",
            "version": "0.16.5", "stable": false}])");

    ASSERT_TRUE(list) << list.error().message();
    ASSERT_EQ(list->size(), 1U);
    const LoaderVersion& loader = list->front();
    EXPECT_EQ(loader.version, "0.16.5");
    EXPECT_FALSE(loader.stable);
    EXPECT_EQ(loader.maven, "net.fabricmc:fabric-loader:0.16.5");
    EXPECT_EQ(loader.separator, "+build.");
    EXPECT_EQ(loader.build, -1);
}

TEST(DecodeTest, GenerationsAreUnsigned32Bit) {
    // The value is pasted in without quotes, so "-1" and "2e0" reach the parser as numbers and not
    // as strings.
    auto document = [](std::string_view stable) {
        return R"({"latestIntermediaryGeneration": 3, "stableIntermediaryGeneration": )" +
               std::string(stable) + "}";
    };
    // 4294967295 is the largest 32-bit value and passes, while one more fails. "2e0" is a whole
    // number, but its exponent makes it a floating-point value in the parsed tree, so it is
    // refused and shown as 2.0.
    const std::vector<DecodeCase> cases = {
        {"max", document("4294967295"), "<decoded>"},
        {"negative", document("-1"),
         "expected an integer within the range of u32 at stableIntermediaryGeneration, found -1"},
        {"beyond", document("4294967296"),
         "expected an integer within the range of u32 at stableIntermediaryGeneration, found "
         "4294967296"},
        {"exponent", document("2e0"),
         "expected an integer at stableIntermediaryGeneration, found 2.0"},
        {"missing", R"({"latestIntermediaryGeneration": 3})",
         R"(missing key "stableIntermediaryGeneration" at the top level)"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure<IntermediaryGenerations>(c.text), c.want);
    }
    // The table shows only that the maximum is accepted; this shows that it is also kept without
    // wrapping or changing sign.
    auto max = decode<IntermediaryGenerations>(document("4294967295"));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->latest, 3U);
    EXPECT_EQ(max->stable, 4294967295U);
}

TEST(DecodeTest, IntermediaryAndLibraryListsIgnoreUnknownKeysOnly) {
    EXPECT_EQ(failure<std::vector<IntermediaryVersion>>(
                  R"([{"maven": "a:b:1", "version": "1", "stable": true, "date": "x"}])"),
              "<decoded>");
    // Extra keys are passed over, but a missing known key is an error that gives the element's
    // index.
    EXPECT_EQ(failure<std::vector<IntermediaryVersion>>(R"([{"maven": "a:b:1", "version": "1"}])"),
              R"(missing key "stable" at [0])");
    EXPECT_EQ(failure<std::vector<ProfileJsonLibrary>>(R"([{"name": "a:b:1"}])"),
              R"(missing key "url" at [0])");
    // A list without elements is a valid document.
    auto empty = decode<std::vector<ProfileJsonLibrary>>("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// Both parts are pasted in as raw JSON, so version may also hold several objects separated by
// commas, which then become versions[0], versions[1] and so on.
std::string manifest_with(std::string_view latest, std::string_view version) {
    return R"({"latest": )" + std::string(latest) + R"(, "versions": [)" + std::string(version) +
           "]}";
}

// Holds all the keys that a valid "latest" object has here; a test removes one of them by
// searching for its exact text, so the spacing matters.
constexpr std::string_view k_latest = R"({"release": "1.14.4", "snapshot": "18w50a",
    "pending": "p", "old_alpha": "a1.2.6", "old_beta": "b1.7.3", "alpha_server": "s",
    "classic_server": "c"})";
constexpr std::string_view k_version = R"({"id": "1.8.9", "type": "release", "url": "u",
    "releaseTime": "2015-12-03T09:24:44+00:00", "details": "d", "time": "ignored"})";

TEST(DecodeTest, ManifestIsStrict) {
    std::string no_pending = k_latest.data();
    // 16 is the length of the searched text, with its comma and the space after it, so what
    // remains is still valid JSON. If k_latest were written differently, find would return npos
    // and replace would throw.
    no_pending.replace(no_pending.find(R"("pending": "p", )"), 16, "");
    std::string bad_time = k_version.data();
    // The full date-time is 25 characters long; cutting it to "2015-12-03" leaves a valid JSON
    // string that is not a date-time.
    bad_time.replace(bad_time.find("2015-12-03T09:24:44+00:00"), 25, "2015-12-03");
    // The record with the bad time comes second, after a valid one, so the message has to name
    // versions[1]. The record without details stands alone and is versions[0].
    const std::vector<DecodeCase> cases = {
        {"valid", manifest_with(k_latest, k_version), "<decoded>"},
        {"latest without pending", manifest_with(no_pending, k_version),
         R"(missing key "pending" at latest)"},
        {"bad release time", manifest_with(k_latest, std::string(k_version) + ", " + bad_time),
         R"(expected an RFC 3339 date-time at versions[1].releaseTime, found "2015-12-03")"},
        {"missing details", manifest_with(k_latest, R"({"id": "x", "type": "release", "url": "u",
            "releaseTime": "2015-12-03T09:24:44Z"})"),
         R"(missing key "details" at versions[0])"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure<VersionManifest>(c.text), c.want);
    }
}

TEST(DecodeTest, ManifestVersionFields) {
    auto manifest = decode<VersionManifest>(manifest_with(k_latest, k_version));

    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->latest.release, "1.14.4");
    EXPECT_EQ(manifest->latest.classic_server, "c");
    // Has to stop the test if the list is empty, because front() needs an element.
    ASSERT_EQ(manifest->versions.size(), 1U);
    const MinecraftVersion& version = manifest->versions.front();
    EXPECT_EQ(version.id, "1.8.9");
    EXPECT_EQ(version.type, "release");
    EXPECT_EQ(version.url, "u");
    EXPECT_EQ(version.details, "d");
    // The document's time has the offset +00:00, so the expected point in time is 09:24:44 on that
    // day without any shift.
    EXPECT_EQ(version.release_time, date::sys_days(date::year{2015} / 12 / 3) +
                                        std::chrono::hours(9) + std::chrono::minutes(24) +
                                        std::chrono::seconds(44));
}

TEST(DecodeTest, DetailsDownloadsAndLibrariesAreOptional) {
    // Shows three kinds of optional value at once: a client download that is given, a server
    // download that is null, and libraries that are left out.
    auto details = decode<VersionDetails>(R"({"normalizedVersion": "1.8.9",
        "downloads": {"client": {"sha1": "ab", "size": 12, "url": "c"}, "server": null}})");

    ASSERT_TRUE(details) << details.error().message();
    EXPECT_EQ(details->normalized_version, "1.8.9");
    ASSERT_TRUE(details->downloads.client);
    EXPECT_EQ(details->downloads.client->sha1, "ab");
    EXPECT_EQ(details->downloads.client->size, 12U);
    EXPECT_EQ(details->downloads.client->url, "c");
    // A null download counts the same as one that is absent.
    EXPECT_FALSE(details->downloads.server);
    // Libraries are kept as a JSON tree, which is null when the key is missing.
    EXPECT_TRUE(details->libraries.is_null());

    // Picks the download for one side and turns an absent one into an error that names the side.
    auto client = download_for_side(details->downloads, meta::Side::client);
    auto server = download_for_side(details->downloads, meta::Side::server);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->url, "c");
    ASSERT_FALSE(server);
    EXPECT_EQ(server.error().message(), "Version does not have download for side server");
}

TEST(DecodeTest, DetailsAreStrictWhereRequired) {
    // The content of libraries is not checked at this stage, so a numeric name passes. An empty
    // downloads object is accepted, but the key itself is required, and a download that is present
    // must be complete. The paths in the messages go down to the nested field, as in
    // downloads.server.size.
    const std::vector<DecodeCase> cases = {
        {"libraries kept as a tree",
         R"({"normalizedVersion": "x", "downloads": {}, "libraries": [{"name": 1}]})", "<decoded>"},
        {"no downloads", R"({"normalizedVersion": "x"})",
         R"(missing key "downloads" at the top level)"},
        {"negative size",
         R"({"normalizedVersion": "x", "downloads": {"server": {"sha1": "a", "size": -1,
            "url": "u"}}})",
         "expected an integer within the range of u32 at downloads.server.size, found -1"},
        {"download without sha1",
         R"({"normalizedVersion": "x", "downloads": {"client": {"size": 1, "url": "u"}}})",
         R"(missing key "sha1" at downloads.client)"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure<VersionDetails>(c.text), c.want);
    }
}

TEST(DecodeTest, MavenVersionNeedsBothKeys) {
    EXPECT_EQ(failure<MavenVersion>(R"({"version": "1.2.0"})"),
              R"(missing key "isSnapshot" at the top level)");
    // Here isSnapshot is true, so the check below cannot pass on a field left at false. The
    // unknown timestamp is ignored.
    auto version =
        decode<MavenVersion>(R"({"version": "1.2.0", "isSnapshot": true, "timestamp": 17})");
    ASSERT_TRUE(version) << version.error().message();
    EXPECT_EQ(version->version, "1.2.0");
    EXPECT_TRUE(version->is_snapshot);
}

TEST(Rfc3339Test, AcceptsOnlyRealDateTimesWithAnOffset) {
    using namespace std::chrono;
    // 2019-07-19 09:25:47 in UTC, the moment that most of the accepted texts stand for.
    const auto base =
        date::sys_days(date::year{2019} / 7 / 19) + hours(9) + minutes(25) + seconds(47);
    struct TimeCase {
        std::string text;
        // No value means that the text has to be refused.
        std::optional<sys_time<nanoseconds>> want;
    };
    // Offsets are taken off to reach UTC: 11:25:47+02:00 and 04:55:47-04:30 are both 09:25:47.
    // Fractions are kept to nine digits and the rest is cut off, so .1234567891 gives 123456789
    // nanoseconds. 29 February passes in 2020 but not in 2019. The whole text must fit the format,
    // so a space at either end, a one-digit month or hour, an offset without its colon and a dot
    // without digits are all refused.
    const std::vector<TimeCase> cases = {
        {"2019-07-19T09:25:47+00:00", base},
        {"2019-07-19T09:25:47Z", base},
        {"2019-07-19t09:25:47z", base},
        {"2019-07-19T11:25:47+02:00", base},
        {"2019-07-19T04:55:47-04:30", base},
        {"2019-07-19T09:25:47.5Z", base + milliseconds(500)},
        {"2019-07-19T09:25:47.123456789Z", base + nanoseconds(123456789)},
        {"2019-07-19T09:25:47.1234567891Z", base + nanoseconds(123456789)},
        {"2020-02-29T00:00:00Z", date::sys_days(date::year{2020} / 2 / 29)},
        {"2019-07-19", std::nullopt},
        {"2019-07-19T09:25:47", std::nullopt},
        {"2019-7-19T09:25:47Z", std::nullopt},
        {"2019-07-19T9:25:47Z", std::nullopt},
        {"2019-02-29T00:00:00Z", std::nullopt},
        {"2019-13-01T00:00:00Z", std::nullopt},
        {"2019-07-19T24:00:00Z", std::nullopt},
        {"2019-07-19T09:60:00Z", std::nullopt},
        {"2019-07-19T09:25:47+25:00", std::nullopt},
        {"2019-07-19T09:25:47+0000", std::nullopt},
        {"2019-07-19T09:25:47.Z", std::nullopt},
        {" 2019-07-19T09:25:47Z", std::nullopt},
        {"2019-07-19T09:25:47Z ", std::nullopt},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rfc3339(c.text), c.want);
    }
}

}  // namespace
}  // namespace pellaro::net
