/*
 * Checks convert_launch_json, which turns a vanilla launch JSON and a loader profile into the
 * patch for the game component. The two vanilla builders supply a document of the old and of the
 * new argument style; a test alters a copy, converts it and looks at the parsed patch, mostly
 * through convert and keys_of. One test compares the whole text, the others a single rule such as
 * which arguments win, which keys are left out or which input is refused.
 */
#include "actions/prism_pack/launch_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellaro::actions::prism_pack {
namespace {

using Json = nlohmann::ordered_json;

// A pre-1.13 launch JSON: "minecraftArguments" and the launchwrapper main class.
Json old_style_vanilla() {
    // The asm-all library is there to be removed by the conversion, while the entries without a
    // usable name must pass through unchanged. The id differs from the version passed to the
    // conversion, which shows that the patch takes its version from the argument.
    return Json::parse(R"({
        "id": "1.8.9-gen2",
        "assetIndex": {"id": "1.8", "url": "https://vendor.test/1.8.json"},
        "downloads": {"client": {"sha1": "abc", "size": 123, "url": "https://vendor.test/c.jar"}},
        "libraries": [
            {"name": "org.ow2.asm:asm-all:5.0.3"},
            {"name": "net.minecraft:launchwrapper:1.12"},
            {"downloads": {}},
            "not an object",
            {"name": 5}
        ],
        "mainClass": "net.minecraft.launchwrapper.Launch",
        "minecraftArguments": "--username ${auth_player_name} --tweakClass x",
        "releaseTime": "2015-12-03T09:24:39+00:00",
        "type": "release"
    })");
}

// A 1.13+ launch JSON: "arguments"."game" with rule objects between the strings.
Json new_style_vanilla() {
    // The rule object and the blank string in "game" must leave no trace in the joined arguments,
    // not even a second space.
    return Json::parse(R"({
        "arguments": {"game": ["--demo", {"rules": [], "value": "--x"}, "--fullscreen", " "],
                      "jvm": ["-Xss1M"]},
        "assetIndex": {"id": "1.14"},
        "downloads": {"client": {"url": "https://vendor.test/c.jar"}},
        "id": "1.14.4-gen2",
        "libraries": [],
        "mainClass": "net.minecraft.client.main.Main",
        "releaseTime": "2019-07-19T09:25:47+00:00",
        "type": "release"
    })");
}

Json loader_profile_with_jvm(Json jvm) {
    Json profile =
        Json::parse(R"({"id": "fabric-loader-0.16.5-1.8.9", "arguments": {"game": []}})");
    // The non-const operator[] adds the "jvm" key, so jvm may be a value of another type than a
    // list, such as a plain string.
    profile["arguments"]["jvm"] = std::move(jvm);
    return profile;
}

// A failed conversion is recorded and gives a null JSON value, so the calling test goes on and its
// own checks fail too. The default loader profile is an empty object, which yields no "+jvmArgs".
Json convert(const Json& vanilla, std::string_view lwjgl = "2.9.4",
             const Json& loader_profile = Json::object()) {
    const auto text = convert_launch_json(vanilla.dump(), "1.8.9", lwjgl, loader_profile);
    EXPECT_TRUE(text.has_value()) << text.error().message();
    return text ? Json::parse(*text) : Json();
}

// ordered_json keeps keys in the order of the text, so this list also tells where a key stands.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

TEST(ConvertLaunchJson, OldStyleGameVersionGivesThePatchTextExactly) {
    // The rule object is dropped although it has a string value, and the first string keeps its
    // inner and trailing spaces: arguments are passed on unaltered, not trimmed or split.
    const Json loader = loader_profile_with_jvm(
        Json::parse(R"(["-DFabricMcEmu= x ", {"rules": [], "value": "-Dno"}, "-Dyes"])"));
    const auto text = convert_launch_json(old_style_vanilla().dump(), "1.8.9", "2.9.4", loader);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    // The client download moves to "mainJar" as an artifact under a coordinate with the game
    // version, and LWJGL 2.9.4 becomes a requirement on "org.lwjgl". Up to "version" the keys are
    // in alphabetical order; the two with a plus sign follow, traits before JVM arguments.
    EXPECT_EQ(*text, R"({
  "assetIndex": {
    "id": "1.8",
    "url": "https://vendor.test/1.8.json"
  },
  "compatibleJavaMajors": [
    25,
    21,
    17,
    8
  ],
  "compatibleJavaName": "java-runtime-epsilon",
  "formatVersion": 1,
  "libraries": [
    {
      "name": "net.minecraft:launchwrapper:1.12"
    },
    {
      "downloads": {}
    },
    "not an object",
    {
      "name": 5
    }
  ],
  "mainClass": "net.minecraft.launchwrapper.Launch",
  "mainJar": {
    "downloads": {
      "artifact": {
        "sha1": "abc",
        "size": 123,
        "url": "https://vendor.test/c.jar"
      }
    },
    "name": "com.mojang:minecraft:1.8.9:client"
  },
  "minecraftArguments": "--username ${auth_player_name} --tweakClass x",
  "name": "Minecraft",
  "releaseTime": "2015-12-03T09:24:39+00:00",
  "requires": [
    {
      "suggests": "2.9.4",
      "uid": "org.lwjgl"
    }
  ],
  "type": "release",
  "uid": "net.minecraft",
  "version": "1.8.9",
  "+traits": [
    "texturepacks"
  ],
  "+jvmArgs": [
    "-DFabricMcEmu= x ",
    "-Dyes"
  ]
})");
}

TEST(ConvertLaunchJson, NewStyleGameArgumentsWinAndNeedTheFirstThreadOnMacOS) {
    Json vanilla = new_style_vanilla();
    // With both styles present the game list wins, so "--old" must not appear anywhere in the
    // result.
    vanilla["minecraftArguments"] = "--old";
    const Json patch = convert(vanilla, "3.3.3");
    EXPECT_EQ(keys_of(patch),
              (std::vector<std::string>{"assetIndex", "compatibleJavaMajors", "compatibleJavaName",
                                        "formatVersion", "libraries", "mainClass", "mainJar",
                                        "minecraftArguments", "name", "releaseTime", "requires",
                                        "type", "uid", "version", "+traits"}));
    // The list "--demo", a rule object, "--fullscreen" and a blank string comes out as two
    // arguments with one space between them.
    EXPECT_EQ(patch["minecraftArguments"], "--demo --fullscreen");
    EXPECT_EQ(patch["+traits"], Json::parse(R"(["FirstThreadOnMacOS"])"));
    EXPECT_EQ(patch["requires"], Json::parse(R"([{"suggests": "3.3.3", "uid": "org.lwjgl3"}])"));
}

TEST(ConvertLaunchJson, EmptyGameArgumentListKeepsMinecraftArguments) {
    Json vanilla = new_style_vanilla();
    // An empty list counts as no game arguments, so the old key is used and the macOS trait is not
    // added. The old key does not bring "texturepacks" by itself either: the patch has no traits
    // at all.
    vanilla["arguments"]["game"] = Json::array();
    vanilla["minecraftArguments"] = "--old";
    const Json patch = convert(vanilla);
    EXPECT_EQ(patch["minecraftArguments"], "--old");
    EXPECT_FALSE(patch.contains("+traits"));
}

TEST(ConvertLaunchJson, NoArgumentsAtAllGiveAnEmptyText) {
    Json vanilla = new_style_vanilla();
    vanilla.erase("arguments");
    // A number is not taken as argument text. The key still appears in the patch, with an empty
    // string.
    vanilla["minecraftArguments"] = 7;
    EXPECT_EQ(convert(vanilla)["minecraftArguments"], "");
}

// Two keys are erased and two are set to null, and both kinds must disappear from the patch.
// Copying the nulls across would leave keys without a usable value, which the search for "null" in
// the dumped text rules out.
TEST(ConvertLaunchJson, LeavesOutVanillaKeysThatAreMissingOrNull) {
    Json vanilla = new_style_vanilla();
    vanilla.erase("assetIndex");
    vanilla.erase("releaseTime");
    vanilla["mainClass"] = nullptr;
    vanilla["type"] = nullptr;
    const Json patch = convert(vanilla);
    EXPECT_EQ(keys_of(patch), (std::vector<std::string>{
                                  "compatibleJavaMajors", "compatibleJavaName", "formatVersion",
                                  "libraries", "mainJar", "minecraftArguments", "name", "requires",
                                  "uid", "version", "+traits"}));
    EXPECT_EQ(patch.dump().find("null"), std::string::npos) << patch.dump();
}

TEST(ConvertLaunchJson, JvmArgumentsAreTheLoaderProfilesStrings) {
    struct Case {
        const char* name;
        Json loader_profile;
        // nullopt means that the patch must have no "+jvmArgs" key, which is different from an
        // empty list: a profile whose list holds no strings still gives the key with an empty
        // array.
        std::optional<Json> want;
    };
    const std::vector<Case> cases = {
        {"empty list", loader_profile_with_jvm(Json::array()), Json::array()},
        {"only rules", loader_profile_with_jvm(Json::parse(R"([{"rules": []}, 3])")),
         Json::array()},
        {"strings in order", loader_profile_with_jvm(Json::parse(R"(["-Db", "-Da"])")),
         Json::parse(R"(["-Db", "-Da"])")},
        {"not a list", loader_profile_with_jvm("-Dx"), std::nullopt},
        {"no arguments", Json::parse(R"({"id": "x"})"), std::nullopt},
        {"arguments not an object", Json::parse(R"({"arguments": []})"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json patch = convert(old_style_vanilla(), "2.9.4", c.loader_profile);
        if (c.want) {
            // The key has to be the last one, after "+traits".
            EXPECT_EQ(keys_of(patch).back(), "+jvmArgs");
            EXPECT_EQ(patch["+jvmArgs"], *c.want);
        } else {
            EXPECT_FALSE(patch.contains("+jvmArgs"));
        }
    }
}

TEST(ConvertLaunchJson, RefusesVanillaItCannotConvert) {
    struct Case {
        const char* name;
        std::string vanilla_text;
        std::string lwjgl;
        std::string want;
    };
    // Both helpers start from a fresh document, so a case differs from a convertible one in the
    // named key alone.
    auto without = [](const char* key) {
        Json vanilla = old_style_vanilla();
        vanilla.erase(key);
        return vanilla.dump();
    };
    auto with = [](const char* key, Json value) {
        Json vanilla = old_style_vanilla();
        vanilla[key] = std::move(value);
        return vanilla.dump();
    };
    // A missing "downloads", one of the wrong type and a "client" that is no object share one
    // message, and a missing library list shares its message with one of the wrong type. The last
    // case has good vanilla text and fails on the empty LWJGL version alone.
    const std::vector<Case> cases = {
        {"no downloads", without("downloads"), "2.9.4",
         "The launch JSON of Minecraft 1.8.9 has no client download"},
        {"client is a string", with("downloads", Json::parse(R"({"client": "x"})")), "2.9.4",
         "The launch JSON of Minecraft 1.8.9 has no client download"},
        {"downloads is a list", with("downloads", Json::array()), "2.9.4",
         "The launch JSON of Minecraft 1.8.9 has no client download"},
        {"no libraries", without("libraries"), "2.9.4",
         "The launch JSON of Minecraft 1.8.9 has no library list"},
        {"libraries is an object", with("libraries", Json::object()), "2.9.4",
         "The launch JSON of Minecraft 1.8.9 has no library list"},
        {"top level is a list", "[]", "2.9.4",
         "The launch JSON of Minecraft 1.8.9 is not an object"},
        {"empty LWJGL version", old_style_vanilla().dump(), "",
         "No LWJGL version for Minecraft 1.8.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = convert_launch_json(c.vanilla_text, "1.8.9", c.lwjgl, Json::object());
        ASSERT_FALSE(text.has_value());
        // The whole message is compared, including the game version, which comes from the
        // argument: the "[]" case has no id to read it from.
        EXPECT_EQ(text.error().message(), c.want);
    }
}

TEST(ConvertLaunchJson, TextThatIsNotJsonIsAJsonError) {
    // The text breaks off after the colon. The parser's exception must come back as an error
    // value, with the library's own message at its start, and not leave the function as a throw.
    const auto text = convert_launch_json("{\"id\":", "1.8.9", "2.9.4", Json::object());
    ASSERT_FALSE(text.has_value());
    EXPECT_TRUE(text.error().message().starts_with("[json.exception.parse_error.101]"))
        << text.error().message();
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
