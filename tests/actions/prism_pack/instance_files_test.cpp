/*
 * Checks the builders of an instance's text and JSON files by calling them directly, without a
 * service or a disk. Plain cases compare the output byte for byte, as key order and line ends are
 * part of the result. Others feed in text that could break a file name, a config line or a JSON
 * string, and expect either an error or the exact text back after parsing. Tests whose output
 * holds a repository URL first create a ScopedEndpoints, which fixes the origin.
 */
#include "actions/prism_pack/instance_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/endpoints.hpp"
#include "net/json_parse.hpp"

namespace pellaro::actions::prism_pack {
namespace {

using Json = nlohmann::ordered_json;

// Points the program at made-up origins for one test and puts the previous ones back.
class ScopedEndpoints {
  public:
    // The member initialiser saves the current endpoints before the body replaces them.
    ScopedEndpoints() : m_saved(net::endpoints()) {
        net::testing::override_endpoints(
            {"http://meta.test", "http://maven.test", "http://web.test", "http://vendor.test"});
    }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~ScopedEndpoints() { net::testing::override_endpoints(m_saved); }

  private:
    net::Endpoints m_saved;
};

TEST(TemplateFilling, ReplacesEveryOccurrenceInTheGivenOrder) {
    // The second value holds the first placeholder's name: it is inserted after that placeholder
    // was filled, so it stays as it is; the first value holds the second's and gets filled.
    const std::string filled =
        fill_template("${a}-${b}-${a}-${c}", {{"a", "x${b}"}, {"b", "${a}"}, {"c", ""}});
    // Filling a gives "x${b}-${b}-x${b}-${c}", filling b turns the three "${b}" into "${a}", and
    // filling c with an empty value leaves the final hyphen. A single pass over the template would
    // give another result.
    EXPECT_EQ(filled, "x${a}-${a}-x${a}-");
}

TEST(InstanceCfg, KeepsTheTemplateBytesAndEndsWithoutLineFeed) {
    // The string is raw, so the backslashes before the quotation marks are part of the expected
    // file. The closing delimiter follows the last brace directly, which is what checks the
    // missing line feed.
    EXPECT_EQ(instance_cfg("Pellaro Gen2 Fabric 1.8.9"),
              R"(InstanceType=OneSix
MCLaunchMethod=LauncherPart
iconKey=pellaro
name=Pellaro Gen2 Fabric 1.8.9
OverrideModDownloadLoaders=true
ModDownloadLoaders=[\"pellaro\", \"legacy-fabric\", \"babric\"]
OverrideEnv=true
Env={\"__GL_THREADED_OPTIMIZATIONS\":\"0\"})");
}

TEST(InstanceName, NamesGenerationLoaderAndVersion) {
    EXPECT_EQ(instance_name(2, net::LoaderType::fabric, "1.8.9").value(),
              "Pellaro Gen2 Fabric 1.8.9");
    // 4294967295 is the largest 32-bit unsigned value; it must be printed in full and not as a
    // negative number.
    EXPECT_EQ(instance_name(4294967295U, net::LoaderType::quilt, "b1.7.3").value(),
              "Pellaro Gen4294967295 Quilt b1.7.3");
}

TEST(InstanceName, RefusesVersionsThatLeaveTheDirectoryOrBreakTheLine) {
    // A slash or backslash would make the name a path of several parts, and a line break would
    // start a new line in the config text, as "name=other" does here. The last id is given its
    // length of 6 because a string_view made from the bare literal would stop at the NUL and hold
    // just "1.8", a harmless name.
    for (const std::string_view id :
         std::initializer_list<std::string_view>{"../../x", "1.8/9", "1.8\\9", "1.8.9\nname=other",
                                                 "1.8.9\r", std::string_view("1.8\0.9", 6)}) {
        SCOPED_TRACE(id);
        const auto name = instance_name(2, net::LoaderType::fabric, id);
        ASSERT_FALSE(name.has_value());
        EXPECT_NE(name.error().message().find("cannot be used in an instance name"),
                  std::string::npos);
    }
}

TEST(IntermediaryMaven, CutsTheVersionSuffix) {
    struct Case {
        std::string version;
        std::string maven;
        std::string want;  // empty: fails
    };
    // The suffix to cut is ":" plus the exact version. "mappings:1.8.8" has another version and
    // "mappings1.8.9" lacks the colon, so both fail rather than being returned uncut; empty
    // coordinates fail the same way.
    const std::vector<Case> cases = {
        {"1.8.9", "org.example:mappings:1.8.9", "org.example:mappings"},
        {"1.2.5-client", "net.pellaromc:verdane-intermediary:1.2.5-client",
         "net.pellaromc:verdane-intermediary"},
        {"1.8.9", "org.example:mappings:1.8.8", ""},
        {"1.8.9", "org.example:mappings1.8.9", ""},
        {"1.8.9", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maven);
        const auto maven = intermediary_maven({c.version, true, c.maven});
        if (c.want.empty()) {
            ASSERT_FALSE(maven.has_value());
            EXPECT_EQ(maven.error().message(), "Failed to retrieve intermediary maven coordinates");
        } else {
            EXPECT_EQ(maven.value(), c.want);
        }
    }
}

// Version 2.9.4 gives the uid "org.lwjgl" and 3.2.2 gives "org.lwjgl3". The name, the uid and the
// game's requirement have to change together, or the game component would ask for a component that
// the pack does not hold.
TEST(MmcPack, NamesLwjglByItsMajorVersion) {
    struct Case {
        std::string lwjgl_version;
        std::string name;
        std::string uid;
    };
    for (const Case& c :
         {Case{"2.9.4", "LWJGL 2", "org.lwjgl"}, Case{"3.2.2", "LWJGL 3", "org.lwjgl3"}}) {
        SCOPED_TRACE(c.lwjgl_version);
        const Json pack =
            mmc_pack({"1.8.9", "1.8.9", "0.16.5", net::LoaderType::fabric, c.lwjgl_version})
                .value();
        const Json& lwjgl = pack["components"][0];
        EXPECT_EQ(lwjgl["cachedName"], c.name);
        EXPECT_EQ(lwjgl["cachedVersion"], c.lwjgl_version);
        EXPECT_EQ(lwjgl["uid"], c.uid);
        EXPECT_EQ(lwjgl["version"], c.lwjgl_version);
        // The game component suggests the same LWJGL version and uid that component 0 carries.
        EXPECT_EQ(
            pack["components"][1]["cachedRequires"],
            Json::parse(R"([{"suggests":")" + c.lwjgl_version + R"(","uid":")" + c.uid + R"("}])"));
    }
}

TEST(MmcPack, FillsGameIntermediaryAndLoader) {
    // The game version and the intermediary version differ on purpose, so that a mix-up of the two
    // arguments shows.
    const Json pack =
        mmc_pack({"1.14.4", "1.14.4-x", "0.29.1", net::LoaderType::quilt, "3.2.2"}).value();
    // This has to be an ASSERT: indexing a const JSON array past its end is undefined, so the test
    // must stop if a component is absent.
    ASSERT_EQ(pack["components"].size(), 4U);
    const Json& game = pack["components"][1];
    EXPECT_EQ(game["cachedVersion"], "1.14.4");
    EXPECT_EQ(game["version"], "1.14.4");
    const Json& intermediary = pack["components"][2];
    EXPECT_EQ(intermediary["cachedRequires"][0]["equals"], "1.14.4");
    // The intermediary's own version goes into "cachedVersion", while "version" and the
    // requirement hold the game version, 1.14.4.
    EXPECT_EQ(intermediary["cachedVersion"], "1.14.4-x");
    EXPECT_EQ(intermediary["version"], "1.14.4");
    const Json& loader = pack["components"][3];
    // Comparing the dumped text covers the order of the keys as well as their values.
    EXPECT_EQ(
        loader.dump(),
        R"({"cachedName":"Quilt Loader","cachedRequires":[{"uid":"net.fabricmc.intermediary"}],)"
        R"("cachedVersion":"0.29.1","uid":"org.quiltmc.quilt-loader","version":"0.29.1"})");
    EXPECT_EQ(pack["formatVersion"], 1);
}

// Remote text fills the strings of the JSON files: whatever it holds, each file parses, holds the
// text exactly and has no key of the text's making.
TEST(JsonTemplates, HoldRemoteTextExactly) {
    const ScopedEndpoints endpoints;
    struct Case {
        std::string name;
        std::string text;  // without ":", which would split a library upgrade's name
    };
    const std::vector<Case> cases = {
        {"quotation mark", R"(0.16"}, "evil)"},
        {"backslash", R"(0.16\5\u0041\)"},
        {"control characters", std::string("0.16\n\t\x01\x1f\0x", 10)},
        {"non-ASCII text", "0.16-\u00fc\u20ac\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.text;
        const Json pack = mmc_pack({"1.8.9", text, text, net::LoaderType::fabric, "2.9.4"}).value();
        EXPECT_EQ(pack["components"][2]["cachedVersion"], text);
        EXPECT_EQ(pack["components"][3]["cachedVersion"], text);
        EXPECT_EQ(pack["components"][3]["version"], text);
        // The loader component has five keys: cachedName, cachedRequires, cachedVersion, uid and
        // version. A sixth would have been made by the inserted text.
        EXPECT_EQ(pack["components"][3].size(), 5U);

        const std::string maven = "org." + text + ":mappings";
        // Comparing the parsed document as a whole also catches extra keys. In this patch
        // "version" holds the intermediary version, unlike the "version" of the pack's
        // intermediary component.
        EXPECT_EQ(Json::parse(intermediary_patch("1.8.9", text, maven).value()),
                  (Json{{"formatVersion", 1},
                        {"libraries",
                         {{{"name", maven + ":" + text}, {"url", "http://maven.test/releases"}}}},
                        {"name", "Intermediary Mappings"},
                        {"requires", {{{"equals", "1.8.9"}, {"uid", "net.minecraft"}}}},
                        {"type", "release"},
                        {"uid", "net.fabricmc.intermediary"},
                        {"version", text}}));

        // The text becomes the version part of the name and the end of the URL, so the patch has
        // to carry it in three places: name, url and version.
        const LibraryUpgrade upgrade =
            library_upgrade({"org.ow2.asm:asm:" + text, "https://r/" + text}).value();
        EXPECT_EQ(Json::parse(library_patch(upgrade).value()),
                  (Json{{"formatVersion", 1},
                        {"libraries", {{{"name", upgrade.name}, {"url", "https://r/" + text}}}},
                        {"name", "asm"},
                        {"type", "release"},
                        {"uid", "org.ow2.asm.asm"},
                        {"version", text}}));
    }
}

TEST(IntermediaryPatch, FillsTheTemplateWithTheProjectRepository) {
    const ScopedEndpoints endpoints;
    // The indentation and the final line feed belong to the expected text. The URL is the maven
    // origin plus "/releases", without a slash at the end.
    EXPECT_EQ(intermediary_patch("1.8.9", "1.8.9", "org.example:mappings").value(), R"({
    "formatVersion": 1,
    "libraries": [
        {
            "name": "org.example:mappings:1.8.9",
            "url": "http://maven.test/releases"
        }
    ],
    "name": "Intermediary Mappings",
    "requires": [
        {
            "equals": "1.8.9",
            "uid": "net.minecraft"
        }
    ],
    "type": "release",
    "uid": "net.fabricmc.intermediary",
    "version": "1.8.9"
}
)");
}

TEST(LibraryUpgrade, SplitsGroupArtifactAndVersion) {
    struct Case {
        std::string name;
        std::string uid;
        std::string artifact;
        std::string version;
    };
    // The version is what follows the last colon and the artifact is what lies between the first
    // colon and the last. In "a:b:c:d" that gives the artifact "b:c" and the version "d", and the
    // uid "a.b.c" is the rest with its colons turned into dots. An empty version, as in "g:a:", is
    // accepted.
    const std::vector<Case> cases = {
        {"org.ow2.asm:asm:9.6", "org.ow2.asm.asm", "asm", "9.6"},
        {"a:b:c:d", "a.b.c", "b:c", "d"},
        {"g:a:", "g.a", "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LibraryUpgrade upgrade = library_upgrade({c.name, "https://repo/"}).value();
        EXPECT_EQ(upgrade.name, c.name);
        EXPECT_EQ(upgrade.url, "https://repo/");
        EXPECT_EQ(upgrade.uid, c.uid);
        EXPECT_EQ(upgrade.artifact, c.artifact);
        EXPECT_EQ(upgrade.version, c.version);
    }
}

TEST(LibraryUpgrade, RefusesNamesThatAreNoCoordinateOrLeaveThePatches) {
    struct Case {
        std::string name;
        std::string_view message_part;
    };
    // Fewer than two colons make no coordinate. The other names do split, but their uid does not
    // suit a file name: ".::1" would give "..", "::1" would give ".", and the rest hold a slash, a
    // backslash or a line break.
    const std::vector<Case> cases = {
        {"asm", "is not a maven coordinate"},
        {"org.ow2.asm:asm", "is not a maven coordinate"},
        {".::1", "safe patch file name"},
        {"::1", "safe patch file name"},
        {"../../../etc/x:y:1", "safe patch file name"},
        {"/abs:x:1", "safe patch file name"},
        {"a\\..\\..\\b:x:1", "safe patch file name"},
        {"a\nb:x:1", "safe patch file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto upgrade = library_upgrade({c.name, "https://repo/"});
        ASSERT_FALSE(upgrade.has_value());
        EXPECT_NE(upgrade.error().message().find(c.message_part), std::string::npos)
            << upgrade.error().message();
    }
}

TEST(LibraryPatch, FillsTheOneLineTemplateOnce) {
    // The URL itself holds "{}", which must come out unchanged: inserted text is not searched for
    // places to fill.
    const LibraryUpgrade upgrade = library_upgrade({"org.ow2.asm:asm:9.6", "https://r/{}"}).value();
    EXPECT_EQ(
        library_patch(upgrade).value(),
        R"({"formatVersion": 1, "libraries": [{"name": "org.ow2.asm:asm:9.6","url": "https://r/{}"}], )"
        R"("name": "asm", "type": "release", "uid": "org.ow2.asm.asm", "version": "9.6"})");
}

TEST(InstancePatches, LwjglAndPlixAreCompactWithTheirKeysInOrder) {
    const ScopedEndpoints endpoints;
    EXPECT_EQ(
        lwjgl_patch("2.9.4").value(),
        R"({"formatVersion":1,"name":"LWJGL 2","type":"release","uid":"org.lwjgl","version":"2.9.4"})");
    EXPECT_EQ(
        lwjgl_patch("3.3.1").value(),
        R"({"formatVersion":1,"name":"LWJGL 3","type":"release","uid":"org.lwjgl3","version":"3.3.1"})");
    // The Plix version appears both as "version" and inside the agent's coordinates. The agent's
    // URL ends in a slash, unlike the one in the intermediary patch, and "+agents" comes last.
    EXPECT_EQ(plix_patch("1.2.0").value(),
              R"({"formatVersion":1,"name":"Plix","type":"release","uid":"net.pellaromc.plix",)"
              R"("version":"1.2.0","+agents":[{"name":"net.pellaromc:plix:1.2.0",)"
              R"("url":"http://maven.test/releases/"}]})");
    EXPECT_EQ(added_component("asm", "9.6", "org.ow2.asm.asm").dump(),
              R"({"cachedName":"asm","cachedVersion":"9.6","uid":"org.ow2.asm.asm"})");
}

TEST(InstanceJson, InvalidUtf8IsAnError) {
    // The byte 0xff cannot occur in UTF-8. The JSON library throws type error 316 when it dumps
    // such a string, and dump_json hands that on as an error value whose message keeps the
    // library's text.
    const auto text = net::dump_json(Json("bad \xff byte"), 2);
    ASSERT_FALSE(text.has_value());
    EXPECT_TRUE(text.error().message().starts_with("[json.exception.type_error.316]"))
        << text.error().message();
}

TEST(InstanceJson, InvalidUtf8CannotFillATemplate) {
    const std::string bad = "bad \xff byte";
    // library_upgrade takes the bad URL without complaint; the error appears when the patch is
    // written. The loop checks that the pack and both patches report it alike, though they are
    // built from different templates.
    const LibraryUpgrade upgrade = library_upgrade({"org.ow2.asm:asm:9.6", bad}).value();
    for (const InstallerError& error :
         {mmc_pack({"1.8.9", "1.8.9", bad, net::LoaderType::fabric, "2.9.4"}).error(),
          intermediary_patch("1.8.9", "1.8.9", bad).error(), library_patch(upgrade).error()}) {
        EXPECT_TRUE(error.message().starts_with("[json.exception.type_error.316]"))
            << error.message();
    }
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
