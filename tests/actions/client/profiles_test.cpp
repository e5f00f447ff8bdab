/*
 * Checks how the launcher's profile registry is rewritten: what a new entry holds, what an
 * existing one keeps, which registry file is chosen, and which registries and names are refused
 * with which message. A registry case writes a file into the fixture's temporary launcher
 * directory with put(), calls update() or update_with(), then compares the file's text, its parsed
 * JSON or the directory listing. Comparing raw text also pins key order and compact output. The
 * last tests need no directory: they check the icon's data URL, the PNG behind it and the UTC time
 * format.
 */
#include "actions/client/profiles.hpp"

#include <date/date.h>
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>

#include "actions/client/registry_fixture.hpp"
#include "resources.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using registry_test::k_key;
using registry_test::k_plain_file;
using registry_test::k_profile_id;
using registry_test::k_store_file;
using registry_test::RegistryTest;
using testing::read_file;

TEST_F(RegistryTest, NewEntryHasSixKeysInOrder) {
    // The line breaks and spaces are there to disappear: a single line afterwards shows that the
    // whole document was written anew, not patched in place.
    const fs::path file = put(k_plain_file, "{\n  \"profiles\" : {},\n  \"version\" : 3\n}\n");
    ASSERT_TRUE(update());

    const std::string text = read_file(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json document = Json::parse(text);
    // Ordered JSON keeps the keys in file order, so dumping the parsed text gives the same bytes
    // only if the file was already compact. The plain json type would sort the keys and spoil this
    // check and the one on key order below.
    EXPECT_EQ(text, document.dump());
    ASSERT_EQ(document["profiles"].size(), 1U);
    const Json& entry = document["profiles"][std::string(k_key)];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "created", "lastUsed", "icon",
                                              "lastVersionId"}));
    EXPECT_EQ(entry["name"], k_key);
    EXPECT_EQ(entry["type"], "custom");
    EXPECT_EQ(entry["icon"], get_icon_string());
    EXPECT_EQ(entry["lastVersionId"], k_profile_id);
    // Only the form of the times is checked, not their value. The fraction is optional but has
    // three, six or nine digits: 12:00:00Z and 12:00:00.250Z pass, 12:00:00.25Z does not.
    const std::regex rfc3339(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?Z)");
    for (const char* key : {"created", "lastUsed"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(std::regex_match(entry[key].get<std::string>(), rfc3339)) << entry[key];
    }
    EXPECT_EQ(document["version"], 3);
}

TEST_F(RegistryTest, ProfileNameNamesGenerationLoaderAndVersion) {
    const fs::path file = put(k_plain_file, R"({"profiles":{}})");
    // update() hands m_version to the installer code, so the id has to change before the call.
    // Generation 17, quilt and 1.2.5 then give the key checked below.
    m_version.id = "1.2.5";
    ASSERT_TRUE(update("quilt-loader-0.26.0-1.2.5", net::LoaderType::quilt, 17));
    const Json document = Json::parse(read_file(file));
    ASSERT_TRUE(document["profiles"].contains("Pellaro Gen17 Quilt 1.2.5"));
    EXPECT_EQ(document["profiles"]["Pellaro Gen17 Quilt 1.2.5"]["name"],
              "Pellaro Gen17 Quilt 1.2.5");
}

TEST_F(RegistryTest, ExistingEntryOnlyGetsItsVersion) {
    const std::string before =
        R"({"clientToken":"abc","profiles":{"other":{"name":"x","lastVersionId":"1.20"},)"
        R"("Pellaro Gen2 Fabric 1.8.9":{"name":"Mine","type":"custom","created":"2020-01-01T00:00:00Z",)"
        R"("lastUsed":"2021-01-01T00:00:00.5Z","icon":"Furnace","lastVersionId":"old","javaArgs":"-Xmx4G"},)"
        R"("last":{}},"settings":{"a":[1,2.5,null,true]},"version":3})";
    const fs::path file = put(k_plain_file, before);
    ASSERT_TRUE(update("fabric-loader-0.16.9-1.8.9"));
    // The expected text is the input with the five characters of "old", quotes included, swapped
    // for the new id. A moved key, a reformatted number or a refreshed lastUsed would show as a
    // difference; even the one-digit fraction in lastUsed, a form new entries do not use, has to
    // survive.
    std::string want = before;
    want.replace(want.find("\"old\""), 5, "\"fabric-loader-0.16.9-1.8.9\"");
    EXPECT_EQ(read_file(file), want);
}

// The missing key is appended after the existing ones, and the other keys of a new entry, such as
// type or icon, are not filled in.
TEST_F(RegistryTest, ExistingEntryWithoutVersionGetsItLast) {
    const fs::path file =
        put(k_plain_file, R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":{"name":"n"}}})");
    ASSERT_TRUE(update());
    EXPECT_EQ(read_file(file),
              R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":{"name":"n","lastVersionId":")" +
                  std::string(k_profile_id) + "\"}}}");
}

TEST_F(RegistryTest, StoreFileIsPreferred) {
    // The spaces would vanish in a compact rewrite, so an equal text later shows that the plain
    // file was not even rewritten with the same data.
    const std::string plain = R"({"profiles":{}, "untouched": true})";
    put(k_plain_file, plain);
    const fs::path store = put(k_store_file, R"({"profiles":{}})");
    ASSERT_TRUE(update());
    EXPECT_EQ(read_file(m_dir / k_plain_file), plain);
    EXPECT_TRUE(Json::parse(read_file(store))["profiles"].contains(std::string(k_key)));
}

TEST_F(RegistryTest, BadRegistriesFailAndStayUntouched) {
    struct Case {
        std::string name;
        std::string contents;
        std::string message;
    };
    // The messages say launcher_profiles.json even here, where the registry is the store file.
    const std::string invalid = "Invalid launcher_profiles.json file!";
    // A root that is not an object or lacks "profiles" gets the general message, while a
    // "profiles" of the wrong type gets its own. Bytes that are not UTF-8 count as a failed read,
    // not as a parse error, and an empty file is a parse error.
    const std::vector<Case> cases = {
        {"empty object", "{}", invalid},
        {"array", "[]", invalid},
        {"string", "\"profiles\"", invalid},
        {"profiles array", R"({"profiles":[]})", "\"profiles\" field must be an object"},
        {"profiles null", R"({"profiles":null})", "\"profiles\" field must be an object"},
        {"not json", "{\"profiles\":{}", "Failed to parse launcher_profiles.json json"},
        {"empty file", "", "Failed to parse launcher_profiles.json json"},
        {"not utf-8", "{\"profiles\":{},\"x\":\"\xff\xfe\"}",
         "Failed to read launcher_profiles.json"},
        {"entry not an object", R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":"x"}})",
         "Cannot update profile of name Pellaro Gen2 Fabric 1.8.9 because it is not an object!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = put(k_store_file, c.contents);
        const Status result = update();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_EQ(read_file(file), c.contents);
        // The registry must be alone in the directory: an update refused for the file's contents
        // leaves neither a temporary file nor a lock file behind.
        EXPECT_EQ(files(), std::vector<std::string>{std::string(k_store_file)});
    }
}

TEST_F(RegistryTest, MissingOrUnreadableRegistry) {
    const Status missing = update();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Could not find a launcher_profiles json!");
    EXPECT_TRUE(files().empty());

    // A directory under the registry's name is found but cannot be read, so the failure is
    // reported as a failed read and not as a missing registry.
    fs::create_directory(m_dir / k_plain_file);
    const Status directory = update();
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().message(), "Failed to read launcher_profiles.json");
}

// The name is the entry's key as the default name is: the JSON library writes it escaped, and
// the game folder comes last.
TEST_F(RegistryTest, NamedEntryWithGameFolder) {
    const fs::path file = put(k_plain_file, R"({"profiles":{"other":{"name":"x"}}})");
    const std::string name = "Zoë's \"modded\" \\ run";
    // A path built from a narrow string may be read in another encoding on Windows, so the UTF-8
    // text goes through the helper to keep the ë.
    ASSERT_TRUE(update_with({name, util::path_from_utf8("/home/zoë/games/modded")}));

    const std::string text = read_file(file);
    EXPECT_NE(text.find(R"("Zoë's \"modded\" \\ run":{"name":"Zoë's \"modded\" \\ run",)"),
              std::string::npos)
        << text;
    const Json document = Json::parse(text);
    EXPECT_EQ(document["profiles"].size(), 2U);
    // A given name replaces the default key; it does not add a second entry beside it.
    EXPECT_FALSE(document["profiles"].contains(std::string(k_key)));
    const Json& entry = document["profiles"][name];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "created", "lastUsed", "icon",
                                              "lastVersionId", "gameDir"}));
    EXPECT_EQ(entry["name"], name);
    EXPECT_EQ(entry["lastVersionId"], k_profile_id);
    EXPECT_EQ(entry["gameDir"], "/home/zoë/games/modded");
}

// A second install under a name that is there changes what it starts and, when given, the game
// folder; the launcher's keys and the user's changes (a new display name, an icon, Java
// arguments) stay where and as they were.
TEST_F(RegistryTest, SecondInstallUnderTheSameNameKeepsEverythingElse) {
    const std::string before =
        R"({"profiles":{"Modded":{"name":"Renamed in the launcher","type":"custom",)"
        R"("created":"2020-01-01T00:00:00Z","lastUsed":"2021-01-01T00:00:00.5Z","icon":"Furnace",)"
        R"("lastVersionId":"old","gameDir":"/old/games","javaArgs":"-Xmx4G","resolution":)"
        R"({"width":854,"height":480}}},"version":3})";
    struct Case {
        std::string name;
        std::optional<fs::path> game_dir;
        std::string want_game_dir;
    };
    const Case cases[] = {
        {"a new game folder", fs::path("/new/games"), "/new/games"},
        {"no game folder given", std::nullopt, "/old/games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = put(k_plain_file, before);
        ASSERT_TRUE(update_with({"Modded", c.game_dir}, "fabric-loader-0.16.9-1.8.9"));
        std::string want = before;
        want.replace(want.find("\"old\""), 5, "\"fabric-loader-0.16.9-1.8.9\"");
        // The 12 characters are the old path with its two quotes. When no folder is given, the
        // replacement equals what was there, so the expected gameDir is the old one.
        want.replace(want.find("\"/old/games\""), 12, "\"" + c.want_game_dir + "\"");
        EXPECT_EQ(read_file(file), want);
    }
}

// Names that make no sense in the launcher's list are refused before the registry is read, and
// say why.
TEST_F(RegistryTest, UnusableNamesAreRefusedAndTheRegistryStays) {
    const std::string blank = "The launcher profile name must not be empty or only spaces";
    // Takes the name as the message should show it: control and direction characters as escapes, a
    // byte that is not UTF-8 as the replacement character U+FFFD, which is ef bf bd in UTF-8.
    auto not_printable = [](std::string shown) {
        return "The launcher profile name \"" + shown +
               "\" holds control characters or bytes that are not UTF-8";
    };
    // 256 times é is 512 bytes in UTF-8, so accepting this name shows that the limit counts
    // characters, not bytes. One more x makes 257 and is refused.
    std::string longest;
    for (int i = 0; i < 256; ++i) {
        longest += "é";
    }
    struct Case {
        std::string name;
        std::string profile_name;
        std::string message;  // empty: accepted
    };
    // A \x escape in a literal takes every hex digit that follows it, so the text after one has to
    // start with some other character, as the t of "txt" does.
    const std::vector<Case> cases = {
        {"empty", "", blank},
        {"spaces and a tab", "  \t ", blank},
        {"a line break", "Two\nlines", not_printable("Two\\nlines")},
        {"an escape sequence", "red\x1b[31m", not_printable("red\\x1b[31m")},
        {"DEL", "a\x7f", not_printable("a\\x7f")},
        {"a C1 control", "a\xc2\x9b", not_printable("a\\u009b")},
        {"a bidirectional override", "abc\xe2\x80\xaetxt", not_printable("abc\\u202etxt")},
        {"not UTF-8", "caf\xe9", not_printable("caf\xef\xbf\xbd")},
        {"257 characters", longest + "x",
         "The launcher profile name is 257 characters long; at most 256 are allowed"},
        {"256 characters of two bytes each", longest, ""},
        {"letters of any script", "Старый мир 旧世界", ""},
    };
    const std::string before = R"({"profiles":{}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = put(k_plain_file, before);
        const Status result = update_with({c.profile_name, std::nullopt});
        // An accepted name gives an empty string on both sides, so one comparison covers both
        // outcomes.
        EXPECT_EQ(result ? std::string() : result.error().message(), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(read_file(file), before);
            EXPECT_EQ(files(), std::vector<std::string>{std::string(k_plain_file)});
        } else {
            EXPECT_TRUE(Json::parse(read_file(file))["profiles"].contains(c.profile_name));
        }
    }
}

// Base64 without padding back to bytes, written out here so the check does not lean on the
// encoder's own library.
std::string base64_decode_unpadded(const std::string& text) {
    static constexpr std::string_view k_alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const auto value = k_alphabet.find(c);
        // ASSERT_NE would not compile in a function that returns a value. After a failure the loop
        // goes on, and the mask below turns npos into 63.
        EXPECT_NE(value, std::string_view::npos) << "not Base64: " << c;
        // Old bits are never cleared: the unsigned shift pushes them out at the top, and the mask
        // further down picks the newest full byte. For "TWE", T (19) and W (22) give 12 bits,
        // whose upper eight are 0x4D; with E (4) the remaining four become ten, whose upper eight
        // are 0x61.
        bits = (bits << 6U) | static_cast<std::uint32_t>(value & 0x3FU);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> static_cast<unsigned>(count)) & 0xFFU));
        }
    }
    // Two or four bits can be left over here; they only fill up the last character and are
    // dropped.
    return bytes;
}

TEST(IconString, DataUrlOfThePngWithoutPadding) {
    const std::string prefix = "data:image/png;base64,";
    const std::string icon = get_icon_string();
    ASSERT_TRUE(icon.starts_with(prefix));
    EXPECT_EQ(icon.find('='), std::string::npos);
    const auto png = resources::bytes("icon/pellaro.png");
    const std::string encoded = icon.substr(prefix.size());
    // This is four thirds of the size, rounded up: 1 byte takes 2 characters, 2 take 3 and 3 take
    // 4.
    EXPECT_EQ(encoded.size(), (png.size() * 4 + 2) / 3);
    const std::string decoded = base64_decode_unpadded(encoded);
    // Equal sizes are asserted first because memcmp reads png.size() bytes from both buffers.
    ASSERT_EQ(decoded.size(), png.size());
    EXPECT_EQ(std::memcmp(decoded.data(), png.data(), png.size()), 0);
}

TEST(IconString, IconIs512SquareRgb) {
    const auto png = resources::bytes("icon/pellaro.png");
    // The checks below read fixed offsets up to 25: the signature at 0, the chunk type at 12,
    // width at 16, height at 20, then bit depth and colour type.
    ASSERT_GT(png.size(), 26U);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(png[i]); };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 12, 4), "IHDR");
    // PNG stores integers with the highest byte first, so 512 is the bytes 00 00 02 00.
    const auto u32 = [&](std::size_t i) {
        return (byte(i) << 24) | (byte(i + 1) << 16) | (byte(i + 2) << 8) | byte(i + 3);
    };
    EXPECT_EQ(u32(16), 512U);
    EXPECT_EQ(u32(20), 512U);
    EXPECT_EQ(byte(24), 8U);  // bit depth
    EXPECT_EQ(byte(25), 2U);  // truecolour, no alpha
}

TEST(UtcTime, FractionOnlyWhenNonZeroWithThreeSixOrNineDigits) {
    using namespace std::chrono;
    const sys_time<nanoseconds> base = date::sys_days(date::year(2024) / 5 / 1) + hours(12);
    struct Case {
        nanoseconds offset;
        std::string_view want;
    };
    // The shortest of three, six or nine digits that loses nothing is expected, with zeros kept:
    // 250 ms is .250, and 100001 µs needs six digits. The last case, one nanosecond before
    // midnight, must not round up into the next day.
    const Case cases[] = {
        {nanoseconds(0), "2024-05-01T12:00:00Z"},
        {milliseconds(250), "2024-05-01T12:00:00.250Z"},
        {milliseconds(1), "2024-05-01T12:00:00.001Z"},
        {microseconds(123456), "2024-05-01T12:00:00.123456Z"},
        {microseconds(100001), "2024-05-01T12:00:00.100001Z"},
        {nanoseconds(123456789), "2024-05-01T12:00:00.123456789Z"},
        {nanoseconds(1), "2024-05-01T12:00:00.000000001Z"},
        {hours(12) - nanoseconds(1), "2024-05-01T23:59:59.999999999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.want));
        EXPECT_EQ(format_utc_time(base + c.offset), c.want);
    }
}

}  // namespace
}  // namespace pellaro::actions::client
