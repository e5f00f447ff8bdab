// MultiMC/Prism instances made by the real program against the fixture service: the zip and the
// folder form, the game patch of an old-style and a new-style game version, the LWJGL patch rule,
// a refused second run and the clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/prism_pack/zip_entries.hpp"
#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Gives the keys in document order, which works only because Json is ordered_json. The plain
// nlohmann::json sorts its keys, and the order checks below would then no longer see the order the
// program wrote.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Gives the uids in component order. Text that is not JSON makes parse throw, which GoogleTest
// reports as a failure of the calling test.
std::vector<std::string> component_uids(const std::string& pack_text) {
    const Json pack = Json::parse(pack_text);
    std::vector<std::string> uids;
    for (const Json& component : pack["components"]) {
        uids.push_back(component["uid"].get<std::string>());
    }
    return uids;
}

// The names come out sorted, because a std::map iterates by key. Expected lists must therefore be
// sorted too, with "patches/" ahead of the files in it.
std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, contents] : files) {
        names.push_back(name);
    }
    return names;
}

// The service is shared by the tests, but each test has its own temporary folder, so an instance
// made by one cannot make another fail as already existing.
class MmcInstall : public ::testing::Test {
  protected:
    // One service for the suite: stopping one waits for its idle connections to time out.
    static void SetUpTestSuite() { s_service = std::make_unique<FixtureService>(); }
    // Released here because a static member would otherwise keep the service running until the
    // process exits.
    static void TearDownTestSuite() { s_service.reset(); }

    ProcessResult run(std::vector<std::string> args, ProcessOptions options = {}) {
        return run_cli(args, s_service->base_url(), std::move(options));
    }
    // The fixture does not create this folder, so a run into it also shows that the program makes
    // its own output folder.
    fs::path out() const { return m_temp / "out"; }

    static inline std::unique_ptr<FixtureService> s_service;
    TempDir m_temp;
};

TEST_F(MmcInstall, ZipOfAnOldStyleGameVersion) {
    const ProcessResult result = run({"mmc", "-m", "1.8.9", "--dir", out().string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(k_success)) << result.out;

    const auto entries = read_zip_entries(out() / "Pellaro Gen2 Fabric 1.8.9.zip");
    // The map serves lookups by name and the vector keeps the archive order, which the map would
    // lose by sorting.
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) {
        names.push_back(entry.name);
        files[entry.name] = entry.data;
        EXPECT_EQ(entry.mtime, dos_epoch()) << entry.name;
        // The folder entry has no data to compress, so it is stored; the files are deflated.
        EXPECT_EQ(entry.method, entry.name == "patches/" ? ZIP_CM_STORE : ZIP_CM_DEFLATE)
            << entry.name;
    }
    // Compared in archive order: the folder entry comes before the files in it, and mmc-pack.json
    // comes last.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "instance.cfg", "pellaro.png", "patches/",
                         "patches/net.fabricmc.intermediary.json", "patches/net.minecraft.json",
                         "patches/org.ow2.asm.asm.json", "patches/com.google.guava.guava.json",
                         "patches/com.google.code.gson.gson.json",
                         "patches/net.pellaromc.plix.json", "mmc-pack.json"}));
    // The pack lists eight components but the zip holds six patches: org.lwjgl and
    // net.fabricmc.fabric-loader are named here without a patch file of their own.
    EXPECT_EQ(component_uids(files["mmc-pack.json"]),
              (std::vector<std::string>{"org.lwjgl", "net.minecraft", "net.fabricmc.intermediary",
                                        "net.fabricmc.fabric-loader", "org.ow2.asm.asm",
                                        "com.google.guava.guava", "com.google.code.gson.gson",
                                        "net.pellaromc.plix"}));
    const Json game = Json::parse(files["patches/net.minecraft.json"]);
    // Order counts here, with "+jvmArgs" after the plain keys. There is no "+traits" key for this
    // version, not even an empty one.
    EXPECT_EQ(keys_of(game),
              (std::vector<std::string>{"assetIndex", "compatibleJavaMajors", "compatibleJavaName",
                                        "formatVersion", "libraries", "mainClass", "mainJar",
                                        "minecraftArguments", "name", "releaseTime", "requires",
                                        "type", "uid", "version", "+jvmArgs"}));
    EXPECT_EQ(game["mainJar"]["name"], "com.mojang:minecraft:1.8.9:client");
    // The spaces around the class name belong to the value, so a trimmed argument fails.
    EXPECT_EQ(game["+jvmArgs"],
              Json::parse(R"(["-DFabricMcEmu= net.minecraft.client.main.Main "])"));
    // In a raw string the backslashes are literal, so the file must contain \" around the name and
    // the value. ends_with also means that no newline may follow the closing brace.
    EXPECT_TRUE(files["instance.cfg"].ends_with(R"(Env={\"__GL_THREADED_OPTIMIZATIONS\":\"0\"})"));
}

TEST_F(MmcInstall, FolderOfANewStyleGameVersionHoldsTheSameKindOfFiles) {
    const ProcessResult result =
        run({"prism", "-m", "1.14.4", "--generate-zip", "false", "--dir", out().string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const auto files = read_folder(out() / "Pellaro Gen2 Fabric 1.14.4");
    // Sorted by name, unlike the zip's list. The asm, guava and gson patches of 1.8.9 do not
    // appear for this version.
    EXPECT_EQ(
        names_of(files),
        (std::vector<std::string>{
            "instance.cfg", "mmc-pack.json", "patches/", "patches/net.fabricmc.intermediary.json",
            "patches/net.minecraft.json", "patches/net.pellaromc.plix.json", "pellaro.png"}));
    const Json game = Json::parse(files.at("patches/net.minecraft.json"));
    EXPECT_EQ(keys_of(game),
              (std::vector<std::string>{"assetIndex", "compatibleJavaMajors", "compatibleJavaName",
                                        "formatVersion", "libraries", "mainClass", "mainJar",
                                        "minecraftArguments", "name", "releaseTime", "requires",
                                        "type", "uid", "version", "+traits", "+jvmArgs"}));
    EXPECT_EQ(game["+traits"], Json::parse(R"(["FirstThreadOnMacOS"])"));
    // Objects of ordered_json compare with their key order, so "suggests" has to come before "uid"
    // in the program's file as well.
    EXPECT_EQ(game["requires"], Json::parse(R"([{"suggests": "3.2.2", "uid": "org.lwjgl3"}])"));
    EXPECT_FALSE(game["minecraftArguments"].get<std::string>().empty());
    // The LWJGL component is org.lwjgl3 here, where 1.8.9 has org.lwjgl; it still comes first,
    // ahead of the game.
    EXPECT_EQ(component_uids(files.at("mmc-pack.json")),
              (std::vector<std::string>{"org.lwjgl3", "net.minecraft", "net.fabricmc.intermediary",
                                        "net.fabricmc.fabric-loader", "net.pellaromc.plix"}));
}

TEST_F(MmcInstall, LwjglPatchOnlyForLwjglOffTheVendorRepository) {
    struct Case {
        std::string version;
        bool patch;
    };
    // The three runs share one output folder without clashing, because the instance folder's name
    // ends in the version.
    for (const Case& c : {Case{"1.5.2", true}, Case{"a1.2.6", true}, Case{"1.8.9", false}}) {
        SCOPED_TRACE(c.version);
        const ProcessResult result = run(
            {"--prism", "-m", c.version, "-z", "false", "--exclude-plix", "--dir", out().string()});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        const auto files = read_folder(out() / ("Pellaro Gen2 Fabric " + c.version));
        EXPECT_EQ(files.contains("patches/org.lwjgl.json"), c.patch);
        EXPECT_FALSE(files.contains("patches/net.pellaromc.plix.json"));
        if (c.patch) {
            // Compared as text and not as parsed JSON, so the key order and the absence of
            // whitespace count too. The two raw strings join into one.
            EXPECT_EQ(files.at("patches/org.lwjgl.json"),
                      R"({"formatVersion":1,"name":"LWJGL 2","type":"release","uid":"org.lwjgl",)"
                      R"("version":"2.9.0"})");
        }
    }
    // 1.5.2 starts the game through launchwrapper and lists asm-all, which the loader replaces.
    const Json game = Json::parse(
        read_file(out() / "Pellaro Gen2 Fabric 1.5.2" / "patches" / "net.minecraft.json"));
    EXPECT_EQ(game["+traits"], Json::parse(R"(["texturepacks"])"));
    // Searches the whole document as text, so the group is found wherever it stands, in a
    // library's name or elsewhere.
    EXPECT_EQ(game.dump().find("org.ow2.asm"), std::string::npos);
}

TEST_F(MmcInstall, QuiltInstanceNamesItsLoader) {
    const ProcessResult result = run({"mmc", "-m", "1.8.9", "--loader-type", "quilt", "-z", "false",
                                      "--gen", "3", "--dir", out().string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const fs::path instance = out() / "Pellaro Gen3 Quilt 1.8.9";
    const Json pack = Json::parse(read_file(instance / "mmc-pack.json"));
    // Index 3 is the loader's place, after LWJGL, the game and the intermediary, as in the Fabric
    // lists above. dump() keeps the key order, so that is checked too.
    EXPECT_EQ(
        pack["components"][3].dump(),
        R"({"cachedName":"Quilt Loader","cachedRequires":[{"uid":"net.fabricmc.intermediary"}],)"
        R"("cachedVersion":"0.29.1","uid":"org.quiltmc.quilt-loader","version":"0.29.1"})");
    // The newlines on both sides pin a whole line: a longer name, or the same text inside another
    // setting, does not match.
    EXPECT_NE(read_file(instance / "instance.cfg").find("\nname=Pellaro Gen3 Quilt 1.8.9\n"),
              std::string::npos);
    // The Fabric instances of 1.8.9 and 1.14.4 have this key; here it must be missing altogether,
    // not merely empty.
    EXPECT_FALSE(
        Json::parse(read_file(instance / "patches" / "net.minecraft.json")).contains("+jvmArgs"));
}

TEST_F(MmcInstall, SecondFolderRunFailsAndLeavesTheFirstInstanceUntouched) {
    const std::vector<std::string> args = {"mmc",   "-m", "1.8.9",       "-z",
                                           "false", "-d", out().string()};
    ASSERT_EQ(run(args).status, 0);
    const fs::path instance = out() / "Pellaro Gen2 Fabric 1.8.9";
    // Written before the snapshot so that it is part of it. A second run that deleted the folder
    // and built the same instance again would lose this file and fail the comparison.
    write_file(instance / "options.txt", "the player's settings");
    const auto before = read_folder(instance);

    const ProcessResult again = run(args);
    EXPECT_EQ(again.status, 1);
    // The error line is expected on standard output, and as the whole of it, so no progress text
    // may come before it.
    EXPECT_EQ(again.out, "Error while running Pellaro Installer CLI: Instance already exists\n");
    EXPECT_EQ(read_folder(instance), before);
}

TEST_F(MmcInstall, SecondZipRunReplacesTheZip) {
    const std::vector<std::string> args = {"mmc", "-m",          "1.8.9", "--exclude-plix",
                                           "-d",  out().string()};
    const fs::path zip = out() / "Pellaro Gen2 Fabric 1.8.9.zip";
    fs::create_directories(out());
    // The first run meets a file that is no archive and the second a real zip; both must be
    // replaced without an error.
    write_file(zip, "not a zip");
    ASSERT_EQ(run(args).status, 0);
    ASSERT_EQ(run(args).status, 0);
    // Nine entries are the ten of the full zip without the plix patch, which --exclude-plix leaves
    // out.
    EXPECT_EQ(read_zip_entries(zip).size(), 9U);
}

TEST_F(MmcInstall, FailureGivesOneErrorLineAndNoInstance) {
    const ProcessResult result = run({"mmc", "-m", "1.9-pending", "-d", out().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "Error while running Pellaro Installer CLI: Unable to find lwjgl version for "
              "Minecraft 1.9-pending\n");
    // is_empty throws for a path that does not exist, so this also expects the output folder to
    // have been made before the failure.
    EXPECT_TRUE(fs::is_empty(out()));
}

}  // namespace
}  // namespace pellaro::testing
