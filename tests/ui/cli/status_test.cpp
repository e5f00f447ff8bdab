// "status" run by the real program on folders that real installs against the fixture service
// made, with what users and other tools put beside them: which installs it tells apart by their
// contents, the checks of a server's files, and what it says when the service cannot be reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/launcher_folder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "util/crypto.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Prepares folders with real installs, damages or surrounds them, and compares what status prints,
// mostly as the whole text, so that an extra line fails as much as a lost one. The fixture adds an
// install step, a status call and a mixed launcher folder to the helpers of its base class, which
// also holds the service and the temporary folder. Installs need the service, so the tests that
// work without it stop it only after their folder is made. The last test reads the same findings
// from the JSON form.
class Status : public LauncherFolderTest {
  protected:
    // Uses EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    // A failed install is therefore reported here and the test goes on.
    ProcessResult installed(const std::vector<std::string>& args) {
        ProcessResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(k_installed), std::string::npos) << result.out;
        return result;
    }
    // Leaves the exit status to the caller, since a folder that is not there is expected to give
    // 1.
    ProcessResult status(const fs::path& dir) { return run({"status", "-d", dir.string()}); }

    // A launcher folder as players have it: vanilla versions, a version of another installer,
    // a folder named as ours holding something else, profiles of the user's, and two installs of
    // this program, the registry entry of the second pointed elsewhere by the user.
    void make_launcher_folder() {
        fs::create_directories(versions());
        // "Modded" names fabric-loader-0.16.5-1.8.9 before that version exists. The first install
        // below creates it, so the listing must show this profile of the user's under that
        // version, with its game folder.
        put_registry(Json::parse(R"({"profiles": {
            "Modded": {"name": "Modded", "type": "custom",
                       "lastVersionId": "fabric-loader-0.16.5-1.8.9", "gameDir": "/games/modded"},
            "Plain": {"name": "Plain", "type": "custom", "lastVersionId": "1.8.9"}}})"));
        put_version("1.8.9", Json::parse(R"({"mainClass": "net.minecraft.client.main.Main",
            "libraries": [{"name": "org.lwjgl.lwjgl:lwjgl:2.9.4"}]})"));
        // Has the usual folder name and both Fabric libraries, but inherits plain 1.8.9, where an
        // install of this program inherits 1.8.9-gen2. It must not be listed.
        put_version("fabric-loader-0.15.0-1.8.9", Json::parse(R"({"inheritsFrom": "1.8.9",
            "libraries": [{"name": "net.fabricmc:intermediary:1.8.9"},
                          {"name": "net.fabricmc:fabric-loader:0.15.0"}]})"));
        // Here even the folder name ends in -gen2, yet the profile inside inherits plain 1.8.9 and
        // names no intermediary. The name alone must not be enough to have it listed.
        put_version("fabric-loader-0.16.4-1.8.9-gen2", Json::parse(R"({"inheritsFrom": "1.8.9",
            "libraries": [{"name": "net.fabricmc:fabric-loader:0.16.4"}]})"));
        installed(
            {"client", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", launcher().string()});
        // No loader version is given, so the install takes 0.29.1, which the listing then shows as
        // up to date.
        installed({"client", "-m", "1.14.4", "--gen", "3", "--loader-type", "quilt",
                   "--exclude-plix", "-d", launcher().string()});
        // Read again, since the two installs have added their entries; writing the first document
        // back would lose them.
        Json document = registry();
        // The Quilt version is left with no profile that starts it. The listing then says
        // "Launcher profile: none" under the version and names the moved profile in its last line.
        document["profiles"]["Pellaro Gen3 Quilt 1.14.4"]["lastVersionId"] = "1.8.9";
        put_registry(document);
    }

    // The full expected output for make_launcher_folder(). Only the text after "Loader update: "
    // varies between the callers; the vanilla version and the two foreign folders have no line in
    // it.
    std::string launcher_listing(const std::string& fabric_update,
                                 const std::string& quilt_update) const {
        return "Official launcher folder: " + launcher().string() +
               "\n"
               "  Version fabric-loader-0.16.5-1.8.9\n"
               "    Game version: 1.8.9\n"
               "    Loader: Fabric 0.16.5\n"
               "    Generation: 2\n"
               "    Plix: yes\n"
               "    Vanilla profile: 1.8.9-gen2\n"
               "    Launcher profile: Modded (game folder: /games/modded)\n"
               "    Launcher profile: Pellaro Gen2 Fabric 1.8.9\n"
               "    Loader update: " +
               fabric_update +
               "\n"
               "  Version quilt-loader-0.29.1-1.14.4\n"
               "    Game version: 1.14.4\n"
               "    Loader: Quilt 0.29.1\n"
               "    Generation: 3\n"
               "    Plix: no\n"
               "    Vanilla profile: 1.14.4-gen3\n"
               "    Launcher profile: none\n"
               "    Loader update: " +
               quilt_update +
               "\n"
               "  Launcher profile Pellaro Gen3 Quilt 1.14.4 was made by this program and now "
               "starts 1.8.9, which this program did not make\n";
    }
};

TEST_F(Status, TellsTheInstallsOfALauncherFolderFromWhatElseIsThere) {
    make_launcher_folder();
    const std::string before = read_file(launcher() / "launcher_profiles.json");
    const auto files_before = tree(launcher());
    // The installs asked the service as well, and their requests would otherwise stand in the list
    // compared below.
    m_service->clear_requests();

    const ProcessResult result = status(launcher());

    EXPECT_EQ(result.status, 0) << result.err;
    // The install has 0.16.5, the newest stable version, so a plain update would not move it; the
    // text therefore names the option that installs the beta. With 0.16.4 installed it would say
    // "update installs 0.16.5" instead.
    EXPECT_EQ(
        result.out,
        launcher_listing(
            "0.17.0-beta.1 available (a beta: update --loader-version 0.17.0-beta.1 installs it)",
            "up to date"));
    // One question per generation and loader kind; nothing written.
    EXPECT_EQ(m_service->requests(), (std::vector<std::string>{"/v3/versions/gen2/fabric-loader",
                                                               "/v3/versions/gen3/quilt-loader"}));
    EXPECT_EQ(read_file(launcher() / "launcher_profiles.json"), before);
    // Status must not write to the folder it looks at: the tree is compared as well as the
    // registry's text.
    EXPECT_EQ(tree(launcher()), files_before);
}

TEST_F(Status, WithoutTheServiceListsTheInstallsAndNamesTheFailedCheck) {
    make_launcher_folder();
    // Stopped only now, because the installs that make the folder download from it.
    m_service->stop();

    const ProcessResult result = status(launcher());

    EXPECT_EQ(result.status, 0) << result.err;
    const std::string failed = "check failed: ";
    const std::string text = result.out;
    ASSERT_NE(text.find("Loader update: " + failed), std::string::npos) << text;
    // Every line but the two checks as with the service.
    std::string expected = launcher_listing("", "");
    // Rebuilds the output line by line with the reasons for the failed checks cut off, so that it
    // can be compared whole.
    std::string got;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        std::string one = text.substr(start, end - start);
        // The reason after the prefix is not fixed text. The line is cut back to its label, which
        // is what launcher_listing("", "") gives, after checking that the reason names the local
        // address the service was asked at.
        if (one.starts_with("    Loader update: " + failed)) {
            EXPECT_NE(one.find("127.0.0.1"), std::string::npos) << one;
            one = "    Loader update: ";
        }
        got += one + "\n";
        start = end + 1;
    }
    EXPECT_EQ(got, expected);
}

TEST_F(Status, ChecksTheFilesOfAServerFolder) {
    const fs::path dir = m_temp / "srv";
    // Plix is left in, which makes nine libraries; the tests with --exclude-plix have eight. The
    // server jar is not asked for, so the listing has it as missing.
    installed({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", dir.string()});
    const fs::path libraries = dir / "libraries";
    fs::remove(libraries / "com/google/code/gson/gson/2.10.1/gson-2.10.1.jar");
    // Three libraries are spoiled in three ways, leaving 9 - 3 = 6 whole. This one is cut to 10
    // bytes against 299 recorded, so its size gives it away.
    fs::resize_file(libraries / "org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar", 10);
    const fs::path mixin =
        libraries /
        "net/fabricmc/sponge-mixin/0.15.3+mixin.0.8.7/sponge-mixin-0.15.3+mixin.0.8.7.jar";
    std::string bytes = read_file(mixin);
    // Flips a single bit in the middle. The length stays the same, so the size check passes and
    // only the digest can tell.
    bytes[bytes.size() / 2] ^= 0x20;
    write_file(mixin, bytes);

    const ProcessResult result = status(dir);

    EXPECT_EQ(result.status, 0) << result.err;
    const std::string base = "libraries/";
    // The SHA-1 found is computed from the spoiled bytes, while the recorded one is a fixed text.
    // The damaged files come in the order of their paths (com, net, org), not grouped by what is
    // wrong with them.
    EXPECT_EQ(result.out,
              "Server folder: " + dir.string() +
                  "\n"
                  "  Launch jar: fabric-server-launch.jar\n"
                  "  Game version: 1.8.9\n"
                  "  Loader: Fabric 0.16.5\n"
                  "  Generation: not recorded in a server folder\n"
                  "  Plix: yes\n"
                  "  Server jar: missing\n"
                  "  Libraries: 6 of 9 whole\n"
                  "    missing: libraries/com/google/code/gson/gson/2.10.1/gson-2.10.1.jar\n"
                  "    wrong SHA-1: libraries/net/fabricmc/sponge-mixin/0.15.3+mixin.0.8.7/"
                  "sponge-mixin-0.15.3+mixin.0.8.7.jar (SHA-1 " +
                  util::digest_hex(util::DigestKind::sha1, bytes) +
                  ", recorded 0f94969fb8fc5baf7cdf301e4215fa354e6ef197)\n"
                  "    wrong size: libraries/org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar (10 "
                  "bytes, recorded 299)\n"
                  "  Loader update: 0.17.0-beta.1 available (a beta: update --loader-version "
                  "0.17.0-beta.1 installs it)\n");
}

TEST_F(Status, WithoutTheServiceAServerFolderIsCheckedForPresenceOnly) {
    const fs::path dir = m_temp / "srv";
    installed({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", dir.string(),
               "--download-minecraft", "--exclude-plix"});
    // This cut must go unnoticed: without the service only presence is checked, so the file still
    // counts. Only the library removed next is missing, which gives 7 of 8.
    fs::resize_file(dir / "libraries/org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar", 10);
    fs::remove(dir / "libraries/org/ow2/asm/asm/9.6/asm-9.6.jar");
    m_service->stop();

    const ProcessResult result = status(dir);

    EXPECT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    // The last two texts have no newline, because a reason that is not fixed follows them.
    for (const std::string line :
         {"  Plix: no\n", "  Server jar: present\n", "  Libraries: 7 of 8 present\n",
          "    missing: libraries/org/ow2/asm/asm/9.6/asm-9.6.jar\n",
          "  Library check: failed, only presence was checked: ",
          "  Loader update: check failed: "}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
    EXPECT_EQ(out.find("wrong size"), std::string::npos) << out;
}

TEST_F(Status, ReadsAnInstanceFolderAndTheFolderThatHoldsIt) {
    const fs::path dir = m_temp / "instances";
    // "-z false" leaves the instance as a folder, which status can read in place.
    installed({"mmc", "-m", "1.8.9", "--loader-type", "quilt", "-z", "false", "-d", dir.string()});
    const fs::path instance = dir / "Pellaro Gen2 Quilt 1.8.9";
    // Another launcher's instance beside it, named as ours.
    write_file(dir / "Pellaro Gen2 Fabric 1.8.9" / "mmc-pack.json",
               R"({"components": [{"uid": "net.minecraft", "version": "1.8.9"},
                   {"uid": "net.fabricmc.fabric-loader", "version": "0.16.5"}]})");
    // One listing for both calls: asking for the folder that holds the instance must give the same
    // text as asking for the instance itself. The instance written by hand beside it has the
    // component names of a Fabric instance and still must not appear.
    const std::string listing = "MultiMC/Prism instance: " + instance.string() +
                                "\n"
                                "  Name: Pellaro Gen2 Quilt 1.8.9\n"
                                "  Game version: 1.8.9\n"
                                "  Loader: Quilt 0.29.1\n"
                                "  Generation: 2\n"
                                "  Plix: yes, 1.2.0\n"
                                "  Loader update: up to date\n";
    for (const fs::path& asked : {dir, instance}) {
        SCOPED_TRACE(asked.string());
        const ProcessResult result = status(asked);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, listing);
    }
}

TEST_F(Status, SaysWhenNothingOfThisProgramIsThere) {
    const fs::path empty = m_temp / "empty";
    const fs::path other = m_temp / "other";
    fs::create_directories(empty);
    fs::create_directories(other / "versions" / "1.8.9");
    write_file(other / "launcher_profiles.json", R"({"profiles": {}})");
    write_file(other / "versions" / "1.8.9" / "1.8.9.json", R"({"id": "1.8.9"})");
    // Has the name of a server's launch jar but is no archive. It must neither count as a server
    // nor make the command fail.
    write_file(other / "fabric-server-launch.jar", "not a jar");
    for (const fs::path& dir : {empty, other}) {
        SCOPED_TRACE(dir.string());
        const ProcessResult result = status(dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Nothing installed by Pellaro Installer in " + dir.string() + "\n");
    }
    // With no install found there is no loader to ask about, so the service gets no request.
    EXPECT_TRUE(m_service->requests().empty());

    // A folder that is not there is an error with status 1, unlike an existing one that holds
    // nothing, which gives 0.
    const ProcessResult missing = status(m_temp / "gone");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.starts_with(std::string(k_error))) << missing.out;
}

// With --json the same findings come as the one document on standard output, the failed check
// named in it with status 0, and a folder that is not there gives the error object.
TEST_F(Status, WithJsonTheFindingsAreTheOneDocument) {
    make_launcher_folder();
    const ProcessResult result = run({"status", "--json", "-d", launcher().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(result.out.ends_with("\n")) << result.out;
    // parse() throws on anything before or after the document, so this also checks that no other
    // text was printed beside it.
    const Json document = Json::parse(result.out);
    EXPECT_EQ(document["dir"], launcher().string());
    EXPECT_FALSE(document["nothing_installed"].get<bool>());
    ASSERT_TRUE(document["launcher"].is_object()) << result.out;
    const Json& found = document["launcher"]["versions"];
    ASSERT_EQ(found.size(), 2U) << result.out;
    EXPECT_EQ(found[0]["update"]["state"], "available");
    EXPECT_EQ(found[0]["update"]["newest"], "0.17.0-beta.1");
    EXPECT_EQ(found[1]["update"]["state"], "up_to_date");

    // The same folder is asked about again: the versions are still listed, each with a failed
    // check and its reason, and the status stays 0.
    m_service->stop();
    const ProcessResult offline = run({"status", "--json", "-d", launcher().string()});
    EXPECT_EQ(offline.status, 0) << offline.err;
    const Json without = Json::parse(offline.out);
    for (const Json& version : without["launcher"]["versions"]) {
        EXPECT_EQ(version["update"]["state"], "failed");
        EXPECT_NE(version["update"]["error"].get<std::string>().find("127.0.0.1"),
                  std::string::npos);
    }

    const ProcessResult missing = run({"status", "--json", "-d", (m_temp / "gone").string()});
    EXPECT_EQ(missing.status, 1);
    const Json error = Json::parse(missing.out);
    ASSERT_TRUE(error["error"]["message"].is_string()) << missing.out;
    // With --json the error object goes to standard output and the plain message to standard
    // error. Both must carry the same text.
    EXPECT_EQ(missing.err,
              std::string(k_error) + error["error"]["message"].get<std::string>() + "\n");
}

}  // namespace
}  // namespace pellaro::testing
