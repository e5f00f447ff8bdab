/*
 * Runs whole installs against a local service double and checks what lands on disk, which requests
 * went out and which progress steps were reported. A test first arranges replies in m_service or
 * edits a copy of inputs(), then calls install(), then reads the result back with
 * read_zip_entries() or read_folder(). Replies and the output directory are shared between the
 * installs of one test, so tests that loop over cases set both up again before installing: a
 * folder instance left from one round would make the next one fail as already existing. Failure
 * tests also look at the output directory itself, because a refused install must leave nothing new
 * there.
 */
#include "actions/prism_pack/prism_pack.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actions/prism_pack/install_fixture.hpp"
#include "actions/prism_pack/zip_entries.hpp"
#include "resources.hpp"

namespace pellaro::actions::prism_pack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using install_test::k_lwjgl_version;
using install_test::k_pack_1_8_9;
using install_test::k_plix_path;
using install_test::PrismPackInstall;
using testing::read_file;
using testing::write_file;

// Returns the embedded icon as a string so it can be compared with an entry's data. The size is
// passed explicitly because a PNG contains zero bytes, at which a constructor taking only a
// pointer would stop.
std::string icon_bytes() {
    const auto icon = resources::bytes("icon/pellaro.png");
    return std::string(reinterpret_cast<const char*>(icon.data()), icon.size());
}

// Pins the archive's layout and the content of its main entries under the fixture's default
// replies. Some entries are compared byte for byte and others only after parsing, so a change of
// spacing or key order matters in the first group alone.
TEST_F(PrismPackInstall, ZipHoldsTheInstanceFilesInOrder) {
    const Status status = install(GenerateZip::yes);
    ASSERT_TRUE(status.has_value()) << status.error().message();

    const auto entries = testing::read_zip_entries(zip_path());
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
        // A fixed time in the entries keeps the moment of the run out of the archive.
        EXPECT_EQ(entry.mtime, testing::dos_epoch()) << entry.name;
        // Directory entries, recognised by their trailing slash, have no data to compress and are
        // stored; files are deflated.
        EXPECT_EQ(entry.method, entry.name.ends_with("/") ? ZIP_CM_STORE : ZIP_CM_DEFLATE)
            << entry.name;
    }
    // An assertion rather than an expectation: the checks below pick entries by index 0 to 8, so a
    // missing or moved entry would make them read the wrong one or run past the end.
    ASSERT_EQ(names, (std::vector<std::string>{
                         "instance.cfg", "pellaro.png", "patches/",
                         "patches/net.fabricmc.intermediary.json", "patches/net.minecraft.json",
                         "patches/org.ow2.asm.asm.json", "patches/com.example.group.lib.json",
                         "patches/net.pellaromc.plix.json", "mmc-pack.json"}));
    // Only the beginning is compared, so settings that follow these five lines are not pinned
    // here.
    EXPECT_TRUE(entries[0].data.starts_with(
        "InstanceType=OneSix\nMCLaunchMethod=LauncherPart\niconKey=pellaro\n"
        "name=Pellaro Gen2 Fabric 1.8.9\nOverrideModDownloadLoaders=true\n"));
    EXPECT_EQ(entries[1].data, icon_bytes());
    EXPECT_NE(entries[3].data.find("\"name\": \"net.pellaromc:verdane-intermediary:1.8.9\""),
              std::string::npos);
    // The closing quotation mark is part of the searched text, so this URL must end without a
    // slash. The Plix patch below expects the same address with one.
    EXPECT_NE(entries[3].data.find("\"url\": \"" + m_service.base_url() + "/releases\""),
              std::string::npos);
    // Parsing first makes the game patch's layout irrelevant; only the values of the chosen keys
    // count.
    const Json game = Json::parse(entries[4].data);
    EXPECT_EQ(game["libraries"], Json::parse(R"([{"name": "com.mojang:netty:1.6"}])"));
    EXPECT_EQ(game["+traits"], Json::parse(R"(["texturepacks"])"));
    EXPECT_EQ(game["+jvmArgs"], Json::parse(R"(["-Dloader=yes"])"));
    EXPECT_EQ(game["requires"][0]["suggests"], k_lwjgl_version);
    // Exact text, including the spaces after the colons and the uneven spacing around the URL. The
    // Plix patch, by contrast, is expected without any spaces between its tokens.
    EXPECT_EQ(entries[5].data,
              R"({"formatVersion": 1, "libraries": [{"name": "org.ow2.asm:asm:9.6","url": )"
              R"("https://maven.test/"}], "name": "asm", "type": "release", "uid": )"
              R"("org.ow2.asm.asm", "version": "9.6"})");
    EXPECT_EQ(entries[7].data,
              R"({"formatVersion":1,"name":"Plix","type":"release","uid":"net.pellaromc.plix",)"
              R"("version":"1.2.0","+agents":[{"name":"net.pellaromc:plix:1.2.0","url":")" +
                  m_service.base_url() + R"(/releases/"}]})");
    EXPECT_EQ(entries[8].data, k_pack_1_8_9);
}

// Compares the complete list of progress reports, so an added, dropped or reordered step fails
// even when the instance itself is right.
TEST_F(PrismPackInstall, ReportsEachStepInOrder) {
    ASSERT_TRUE(install(GenerateZip::yes).has_value());
    struct Step {
        float fraction;
        std::string text;
    };
    // The fractions are compared exactly, without a tolerance, so a value summed up from smaller
    // steps could miss by a rounding error. The count of 2 corresponds to the asm and lib patches
    // that the default replies lead to.
    const std::vector<Step> want = {
        {0.1F, "Generating MMC/Prism instance for 1.8.9 using Fabric Loader 0.16.5 to " +
                   output_dir().string()},
        {0.2F, "Fetching version information..."},
        {0.4F, "Transforming templates..."},
        {0.5F, "Fetching library information..."},
        {0.6F, "Found 2 library upgrade patches"},
        {0.65F, "Generating instance zip..."},
        {0.75F, "Adding library components..."},
        {1.0F, "Done!"},
    };
    // Stops here on a different count, since the loop indexes m_progress by the positions of the
    // wanted list.
    ASSERT_EQ(m_progress.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(m_progress[i].fraction, want[i].fraction);
        EXPECT_EQ(m_progress[i].text, want[i].text);
    }
}

// Both runs write to the same output directory; that works because the zip and the folder have
// different names, so the second run does not find its target taken.
TEST_F(PrismPackInstall, FolderHoldsTheSameFilesAsTheZip) {
    ASSERT_TRUE(install(GenerateZip::yes).has_value());
    const Status status = install(GenerateZip::no);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    // Step 5 of a zip run reads "Generating instance zip...", so this holds only if the record
    // starts anew with each install.
    EXPECT_EQ(m_progress.at(5).text, "Generating output files...");

    // A map drops the archive's order, which a folder cannot have. The "patches/" entry matches
    // too: it has empty data here, and read_folder() lists directories with a trailing slash and
    // empty contents.
    std::map<std::string, std::string> zipped;
    for (const auto& entry : testing::read_zip_entries(zip_path())) {
        zipped[entry.name] = entry.data;
    }
    EXPECT_EQ(testing::read_folder(folder()), zipped);
}

TEST_F(PrismPackInstall, SecondFolderRunIsRefusedAndLeavesTheFirstUntouched) {
    ASSERT_TRUE(install(GenerateZip::no).has_value());
    write_file(folder() / "mods.txt", "the user's own file");
    const auto before = testing::read_folder(folder());
    // Forgets the first run's requests. That run asks this endpoint twice, so without the reset
    // the count below would be 3 instead of 1.
    m_service.clear_requests();

    const Status again = install(GenerateZip::no);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "Instance already exists");
    EXPECT_EQ(testing::read_folder(folder()), before);
    EXPECT_EQ(m_service.request_count("/v3/versions/libraries/1.8.9"), 1U)
        << "refused after the loader profile, before the library upgrades are asked for";
}

// Covers two kinds of predecessor: bytes that cannot be opened as an archive, then a real archive.
// Nine entries after the first run show that the new zip was written in place of the old content,
// not added to it.
TEST_F(PrismPackInstall, SecondZipRunReplacesTheOldZip) {
    fs::create_directories(output_dir());
    write_file(zip_path(), "an old archive that is not even a zip");
    const Status status = install(GenerateZip::yes);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_EQ(testing::read_zip_entries(zip_path()).size(), 9U);
    ASSERT_TRUE(install(GenerateZip::yes).has_value());
    EXPECT_EQ(testing::read_zip_entries(zip_path()).back().data, k_pack_1_8_9);
}

TEST_F(PrismPackInstall, WithoutGenerationTheStableOneNamesTheInstanceAndPlainEndpointsServe) {
    ASSERT_TRUE(install(GenerateZip::no).has_value());
    EXPECT_TRUE(fs::is_directory(folder("Pellaro Gen2 Fabric 1.8.9")));
    // The slash in the searched text matters: the query for "intermediary_generations" contains
    // "_gen" and must not count as a generation endpoint.
    for (const auto& request : m_service.requests()) {
        EXPECT_EQ(request.find("/gen"), std::string::npos) << request;
    }
    EXPECT_EQ(m_service.request_count("/v3/versions/libraries/1.8.9"), 2U)
        << "once for the loader profile, once for the upgrades";
}

// The paths with a generation differ from the default ones, so their replies are served before the
// install. With the number given there is nothing to look up, hence no request for the list of
// generations.
TEST_F(PrismPackInstall, GivenGenerationNamesTheInstanceAndSelectsItsEndpoints) {
    serve_profile("/v3/versions/gen5/fabric-loader/1.8.9/0.16.5/profile/json");
    serve_library_upgrades("/v3/versions/gen5/libraries/1.8.9", "[]");
    InstallInputs in = inputs();
    in.generation = 5;
    const Status status = install(GenerateZip::no, in);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_TRUE(fs::is_directory(folder("Pellaro Gen5 Fabric 1.8.9")));
    EXPECT_EQ(m_service.request_count("/v3/versions/intermediary_generations"), 0U);
    EXPECT_EQ(m_service.request_count("/v3/versions/gen5/libraries/1.8.9"), 2U)
        << "once for the loader profile, once for the upgrades";
}

TEST_F(PrismPackInstall, LwjglPatchOnlyWhenLwjglIsNotOnTheVendorRepository) {
    struct Case {
        const char* name;
        std::string url;
        std::string version;
        std::string want_file;  // empty: no LWJGL patch
        std::string want_patch;
    };
    const std::string vendor = m_service.vendor_url();
    const std::vector<Case> cases = {
        {"vendor repository", vendor + "/org/lwjgl/lwjgl.jar", "2.9.4", "", ""},
        {"vendor origin exactly", vendor, "2.9.4", "", ""},
        {"elsewhere", "https://mirror.test/lwjgl.jar", "2.9.4", "org.lwjgl.json",
         R"({"formatVersion":1,"name":"LWJGL 2","type":"release","uid":"org.lwjgl","version":"2.9.4"})"},
        {"no artifact", "", "3.2.2", "org.lwjgl3.json",
         R"({"formatVersion":1,"name":"LWJGL 3","type":"release","uid":"org.lwjgl3","version":"3.2.2"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between cases, because an existing instance folder would be refused.
        fs::remove_all(output_dir());
        serve_lwjgl(c.url, c.version);
        ASSERT_TRUE(install(GenerateZip::no).has_value());
        const auto files = testing::read_folder(folder());
        // The default instance in the byte order of the map's keys, not in the order of the zip's
        // entries.
        const std::vector<std::string> base = {"instance.cfg",
                                               "mmc-pack.json",
                                               "patches/",
                                               "patches/com.example.group.lib.json",
                                               "patches/net.fabricmc.intermediary.json",
                                               "patches/net.minecraft.json",
                                               "patches/net.pellaromc.plix.json",
                                               "patches/org.ow2.asm.asm.json",
                                               "pellaro.png"};
        if (c.want_file.empty()) {
            EXPECT_EQ(names_of(files), base);
        } else {
            EXPECT_EQ(files.at("patches/" + c.want_file), c.want_patch);
            EXPECT_EQ(files.size(), base.size() + 1);
        }
        // Seven is the template's four components, the two default upgrades and Plix; the number
        // is the same with and without the patch.
        EXPECT_EQ(Json::parse(files.at("mmc-pack.json"))["components"].size(), 7U)
            << "the LWJGL patch adds no component";
    }
}

// Leaving Plix out also means that its version is not asked for, so that endpoint cannot make such
// an install fail.
TEST_F(PrismPackInstall, WithoutPlixThereIsNoPlixPatchOrComponent) {
    ASSERT_TRUE(install(GenerateZip::no, inputs(), IncludePlix::no).has_value());
    const auto files = testing::read_folder(folder());
    EXPECT_FALSE(files.contains("patches/net.pellaromc.plix.json"));
    EXPECT_EQ(files.at("mmc-pack.json").find("Plix"), std::string::npos);
    EXPECT_EQ(m_service.request_count(k_plix_path), 0U);
}

TEST_F(PrismPackInstall, ZeroLibraryUpgradesKeepTheTemplateComponents) {
    serve_library_upgrades("/v3/versions/libraries/1.8.9", "[]");
    ASSERT_TRUE(install(GenerateZip::no, inputs(), IncludePlix::no).has_value());
    EXPECT_EQ(m_progress.at(4).text, "Found 0 library upgrade patches");
    const Json pack = Json::parse(read_file(folder() / "mmc-pack.json"));
    // Guards the access to index 3, the last of the four components that remain without upgrades
    // and Plix.
    ASSERT_EQ(pack["components"].size(), 4U);
    EXPECT_EQ(pack["components"][3]["cachedName"], "Fabric Loader");
}

// The services' texts land inside the patches' strings: quotation marks and backslashes stay
// data, and the launcher gets files it can read.
TEST_F(PrismPackInstall, RemoteTextInThePatchesStaysData) {
    // Pasted in unescaped, this text would end the URL string, close the library list and add a
    // second "uid". The "\b" is a valid JSON escape for a backspace, so a backslash left as it is
    // would change the value without a parse error.
    const std::string url = R"(https://m.test/a\b"}], "uid": "evil)";
    serve_library_upgrades("/v3/versions/libraries/1.8.9",
                           Json::array({{{"name", "org.ow2.asm:asm:9.6"}, {"url", url}}}).dump());
    InstallInputs in = inputs();
    // Here "\i" is no valid JSON escape, so unescaped text would make the patch unreadable. The
    // coordinate still ends in the game version, because one without it is rejected earlier.
    in.intermediary_version.maven = R"(net.pellaromc:verdane"-\intermediary:1.8.9)";
    const Status status = install(GenerateZip::no, in);
    ASSERT_TRUE(status.has_value()) << status.error().message();

    const auto files = testing::read_folder(folder());
    const Json library = Json::parse(files.at("patches/org.ow2.asm.asm.json"));
    // Compares with the text as it was served: escaping must be undone completely by parsing.
    EXPECT_EQ(library["libraries"], Json::array({{{"name", "org.ow2.asm:asm:9.6"}, {"url", url}}}));
    EXPECT_EQ(library["uid"], "org.ow2.asm.asm");
    const Json intermediary = Json::parse(files.at("patches/net.fabricmc.intermediary.json"));
    EXPECT_EQ(intermediary["libraries"][0]["name"], in.intermediary_version.maven);
}

// Runs every case as a folder and as a zip install, with an old zip already in place. Whatever
// goes wrong, the old zip must keep its content and nothing may appear beside it.
TEST_F(PrismPackInstall, FailuresBeforeWritingLeaveNoInstance) {
    // A case breaks one thing, either in its copy of the inputs or in the service's replies, so
    // that the message can be traced to that one cause.
    struct Case {
        const char* name;
        std::function<void(InstallInputs&)> arrange;
        std::string want;  // the message, or its start when it ends with "..."
    };
    const std::vector<Case> cases = {
        {"intermediary maven without the version",
         [](InstallInputs& in) { in.intermediary_version.maven = "a:b:1.8.8"; },
         "Failed to retrieve intermediary maven coordinates"},
        {"no LWJGL library",
         [this](InstallInputs&) {
             m_service.serve("/mc/1.8.9-details.json",
                             R"({"normalizedVersion": "1.8.9", "downloads": {}})");
         },
         "Unable to find lwjgl version for Minecraft 1.8.9"},
        {"game version leaving the directory",
         [](InstallInputs& in) { in.game_version.id = "../1.8.9"; },
         "Game version '../1.8.9' cannot be used in an instance name"},
        {"vanilla without a client download",
         [this](InstallInputs&) {
             // Edits a copy of the complete reply, so the absent client download is the only
             // difference from a run that succeeds.
             Json vanilla = vanilla_1_8_9();
             vanilla["downloads"].erase("client");
             m_service.serve("/mc/1.8.9.json", vanilla.dump());
         },
         "The launch JSON of Minecraft 1.8.9 has no client download"},
        {"library upgrade without two colons",
         [this](InstallInputs&) {
             serve_library_upgrades("/v3/versions/libraries/1.8.9",
                                    R"([{"name": "org.ow2.asm:asm", "url": "https://m/"}])");
         },
         "Library upgrade 'org.ow2.asm:asm' is not a maven coordinate (group:artifact:version)"},
        {"library upgrade leaving the patches",
         [this](InstallInputs&) {
             // The first upgrade is valid: one bad entry refuses the whole install instead of
             // being skipped.
             serve_library_upgrades("/v3/versions/libraries/1.8.9",
                                    R"([{"name": "a:b:1", "url": "https://m/"},
                                          {"name": "../../x:y:1", "url": "https://m/"}])");
         },
         "Library upgrade '../../x:y:1' does not give a safe patch file name"},
        {"Plix version query failing",
         [this](InstallInputs&) { m_service.fault(k_plix_path, testing::Fault::not_found); },
         "..."},
        // "Pellaro Gen2 Fabric " and 240 bytes passes 255 as a folder and as a zip. A zip once
        // failed only after the old zip had been removed.
        {"game version too long for the instance's name",
         [](InstallInputs& in) { in.game_version.id = std::string(240, '9'); },
         "Game version '" + std::string(240, '9') +
             "' makes the instance name too long for a file name"},
        // "<uid>.json" passes 255 bytes: the folder once failed half-way, leaving a half instance.
        {"library upgrade too long for the patch's name",
         [this](InstallInputs&) {
             // The uid joins group and artifact with a dot: 250 + 1 + 1 = 252 bytes, and ".json"
             // brings the file name to 257, over the limit of 255.
             serve_library_upgrades(
                 "/v3/versions/libraries/1.8.9",
                 Json::array({{{"name", std::string(250, 'a') + ":b:1"}, {"url", "https://m/"}}})
                     .dump());
         },
         "Library upgrade '" + std::string(250, 'a') +
             ":b:1' does not give a safe patch file name"},
    };
    for (const Case& c : cases) {
        for (const GenerateZip zip : {GenerateZip::no, GenerateZip::yes}) {
            SCOPED_TRACE(std::string(c.name) + (zip == GenerateZip::yes ? " (zip)" : " (folder)"));
            // Has to come before arrange(), which would otherwise be overwritten; it puts back the
            // replies that an earlier case replaced.
            serve_defaults();
            fs::remove_all(output_dir());
            fs::create_directories(output_dir());
            write_file(zip_path(), "old zip");
            InstallInputs in = inputs();
            c.arrange(in);

            const Status status = install(zip, in);
            ASSERT_FALSE(status.has_value());
            // The three dots are cut off and the rest is compared as a prefix. For a bare "..."
            // the prefix is empty, so that case checks only that the install fails and leaves the
            // directory alone.
            if (c.want.ends_with("...")) {
                EXPECT_TRUE(
                    status.error().message().starts_with(c.want.substr(0, c.want.size() - 3)))
                    << status.error().message();
            } else {
                EXPECT_EQ(status.error().message(), c.want);
            }
            // The exact list also rules out temporary files and half-built folders under other
            // names.
            EXPECT_EQ(names_of(testing::read_folder(output_dir())),
                      std::vector<std::string>{"Pellaro Gen2 Fabric 1.8.9.zip"});
            EXPECT_EQ(read_file(zip_path()), "old zip");
        }
    }
}

// A run killed while it built the folder left it under its temporary name: that does not block
// the next run, which removes it; a folder that only looks alike stays.
TEST_F(PrismPackInstall, FolderLeftByAKilledRunIsRemovedAndBlocksNothing) {
    // A leftover is known by its name: the instance name, ".tmp-" and sixteen hexadecimal digits.
    // The ending "mine" below has neither that length nor only such digits, so that folder belongs
    // to someone else.
    const fs::path left = output_dir() / "Pellaro Gen2 Fabric 1.8.9.tmp-0123456789abcdef";
    write_file(left / "instance.cfg", "half");
    // With a file and a subfolder inside, the leftover goes only if it is removed recursively.
    fs::create_directories(left / "patches");
    const fs::path alike = output_dir() / "Pellaro Gen2 Fabric 1.8.9.tmp-mine";
    write_file(alike / "notes.txt", "kept");

    const Status status = install(GenerateZip::no);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(read_file(alike / "notes.txt"), "kept");
    // Eight files and the "patches/" directory.
    EXPECT_EQ(testing::read_folder(folder()).size(), 9U);
    EXPECT_EQ(names_of(testing::read_folder(output_dir())).size(), 1U + 9U + 2U)
        << "the instance and its files, and the folder that only looks alike";
}

// A library upgrade's uid is its group and artifact: one that another component already has
// would replace that component's patch (the instance could not start) or break the zip half-way.
TEST_F(PrismPackInstall, UpgradeUidOfAnotherComponentIsRefusedBeforeWriting) {
    // Builds the expected message. The last argument is given only when the uid in use is spelled
    // differently: "Net:Minecraft:1.0" yields 'Net.Minecraft' followed by (as 'net.minecraft').
    const auto taken = [](const std::string& name, const std::string& uid,
                          const std::string& as = "") {
        return "Library upgrade '" + name + "' gives the patch name '" + uid +
               "', which the instance already uses" + (as.empty() ? "" : " (as '" + as + "')");
    };
    struct Case {
        const char* name;
        std::vector<std::string> coordinates;
        std::string want;
    };
    // The LWJGL and loader uids are taken although the default instance has no patch file for
    // either, so comparing file names alone would not be enough. The version is not part of the
    // uid: asm 9.6 and 9.7 both give "org.ow2.asm.asm", and the later one is reported. Letter case
    // is ignored because some file systems treat names that differ only in case as one file.
    const std::vector<Case> cases = {
        {"the game", {"net:minecraft:1.0"}, taken("net:minecraft:1.0", "net.minecraft")},
        {"the intermediary",
         {"org.ow2.asm:asm:9.6", "net.fabricmc:intermediary:1.0"},
         taken("net.fabricmc:intermediary:1.0", "net.fabricmc.intermediary")},
        {"LWJGL", {"org:lwjgl:2.9.4"}, taken("org:lwjgl:2.9.4", "org.lwjgl")},
        {"the loader",
         {"net.fabricmc:fabric-loader:0.16.5"},
         taken("net.fabricmc:fabric-loader:0.16.5", "net.fabricmc.fabric-loader")},
        {"Plix",
         {"net.pellaromc:plix:1.2.0"},
         taken("net.pellaromc:plix:1.2.0", "net.pellaromc.plix")},
        {"another upgrade",
         {"org.ow2.asm:asm:9.6", "org.ow2.asm:asm:9.7"},
         taken("org.ow2.asm:asm:9.7", "org.ow2.asm.asm")},
        {"the game in other letter case",
         {"Net:Minecraft:1.0"},
         taken("Net:Minecraft:1.0", "Net.Minecraft", "net.minecraft")},
    };
    for (const Case& c : cases) {
        for (const GenerateZip zip : {GenerateZip::no, GenerateZip::yes}) {
            SCOPED_TRACE(std::string(c.name) + (zip == GenerateZip::yes ? " (zip)" : " (folder)"));
            Json upgrades = Json::array();
            for (const std::string& coordinate : c.coordinates) {
                upgrades.push_back({{"name", coordinate}, {"url", "https://maven.test/"}});
            }
            serve_library_upgrades("/v3/versions/libraries/1.8.9", upgrades.dump());
            fs::remove_all(output_dir());

            const Status status = install(zip, inputs());
            ASSERT_FALSE(status.has_value());
            EXPECT_EQ(status.error().message(), c.want);
            // is_empty() throws for a path that does not exist, so the directory removed above has
            // to be there again, with nothing in it.
            EXPECT_TRUE(fs::is_empty(output_dir()));
        }
    }
}

// Plix's uid is free when Plix is not part of the instance.
TEST_F(PrismPackInstall, PlixUidIsFreeWithoutPlix) {
    // The same coordinate is refused in the test above, where Plix is included; the patch found
    // below therefore comes from the upgrade.
    serve_library_upgrades(
        "/v3/versions/libraries/1.8.9",
        R"([{"name": "net.pellaromc:plix:1.2.0", "url": "https://maven.test/"}])");
    const Status status = install(GenerateZip::no, inputs(), IncludePlix::no);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_TRUE(fs::exists(folder() / "patches" / "net.pellaromc.plix.json"));
}

// A plain file sits where the output directory should be, so the directory cannot be created. Only
// the path is looked for in the message, since the system's own error text differs between
// platforms.
TEST_F(PrismPackInstall, OutputDirectoryInTheWayIsAnIoError) {
    fs::create_directories(output_dir().parent_path());
    write_file(output_dir(), "a file, not a directory");
    const Status status = install(GenerateZip::no);
    ASSERT_FALSE(status.has_value());
    EXPECT_NE(status.error().message().find(output_dir().string()), std::string::npos)
        << status.error().message();
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
