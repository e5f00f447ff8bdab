// "update" run by the real program on folders that real installs against the fixture service
// made and that users changed since: what it brings to the newer loader, what it keeps, what it
// takes away, and that a failed update leaves the old install as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Installs an older loader, changes the folder as a user would, runs update and compares the files
// with a snapshot of their bytes. contents() takes the snapshot, the make_ functions prepare the
// three kinds of folder at Fabric 0.16.4, and update() runs the command. Tests of a successful
// update set apart the files that may change; tests of a failed one expect the old files back
// unchanged. The expected texts rest on the service offering 0.16.5 as the stable Fabric version
// and 0.17.0-beta.1 as a newer beta, and the service must be running while a folder is made.
constexpr std::string_view k_old_loader = "fabric-loader-0.16.4-1.8.9";
constexpr std::string_view k_new_loader = "fabric-loader-0.16.5-1.8.9";
// The one library that the old launch jar names and the new one does not, so it is the one file a
// server update reports as removed.
constexpr std::string_view k_old_loader_jar =
    "libraries/net/fabricmc/fabric-loader/0.16.4/fabric-loader-0.16.4.jar";
// This and the next are paths on the service, not on disk: the downloads that are made to fail in
// the test of a late failure.
constexpr std::string_view k_new_loader_jar_url =
    "/releases/net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar";
constexpr std::string_view k_plix_jar_url = "/api/maven/latest/file/releases/net/pellaromc/plix";

// Every regular file below `root` with its bytes: what a failed update must leave as it was.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders get no entry of their own, so an empty one that appears or goes makes no
        // difference between two snapshots.
        if (entry.is_regular_file()) {
            // generic_string() gives forward slashes on every platform, which the tests need to
            // match names by prefixes such as "libraries/net/".
            files[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

// Gtest builds a new fixture for each test, so each has its own service and temporary folder, and
// a stopped service or a leftover fault does not reach the next test.
class Update : public ::testing::Test {
  public:
    ProcessResult run(const std::vector<std::string>& args) {
        return run_cli(args, m_service->base_url());
    }
    // Returns void because the ASSERT macros need it. A failed assertion ends this helper only;
    // the test that called it goes on.
    void installed(const std::vector<std::string>& args) {
        const ProcessResult result = run(args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        ASSERT_NE(result.out.find(k_installed), std::string::npos) << result.out;
    }
    // Further options go after the folder, such as {"--loader-version", "9.9.9"} or {"--json"}.
    // The exit status is left to the caller, since many of the tests expect a failure.
    ProcessResult update(const fs::path& dir, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"update", "-d", dir.string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    fs::path launcher() const { return m_temp / "launcher"; }
    fs::path registry_file() const { return launcher() / "launcher_profiles.json"; }
    Json registry() const { return Json::parse(read_file(registry_file())); }
    fs::path server() const { return m_temp / "srv"; }
    fs::path instances() const { return m_temp / "instances"; }
    fs::path instance() const { return instances() / "Pellaro Gen2 Fabric 1.8.9"; }

    // A launcher folder with a profile of the user's, Fabric 0.16.4 installed with Plix, its
    // profile renamed and given an icon, a game folder, Java arguments and a key of the
    // launcher's, a second profile of the user's starting the same version, and Quilt 0.29.1
    // (the newest stable) without Plix.
    void make_launcher() {
        fs::create_directories(launcher());
        // Neither the "Mine" profile nor the "settings" key comes from this program. Both have to
        // come through an update unchanged, which the comparison of the whole registry checks.
        write_file(registry_file(),
                   R"({"profiles": {"Mine": {"name": "Mine", "lastVersionId": "1.8.9"}},
                       "settings": {"locale": "en-gb"}})");
        installed(
            {"client", "-m", "1.8.9", "--loader-version", "0.16.4", "-d", launcher().string()});
        // Already at the newest stable version, so a plain update has one install here that it
        // must report as up to date and leave alone.
        installed({"client", "-m", "1.14.4", "--gen", "3", "--loader-type", "quilt",
                   "--exclude-plix", "-d", launcher().string()});
        // Read back after the installs, so that their entries are in the document that is changed
        // and written.
        Json document = registry();
        Json& ours = document["profiles"]["Pellaro Gen2 Fabric 1.8.9"];
        // Changes the shown name only. The key stays "Pellaro Gen2 Fabric 1.8.9", and the update's
        // output lists the profile by that key.
        ours["name"] = "Modded";
        ours["icon"] = "Furnace";
        ours["gameDir"] = "/games/modded";
        ours["javaArgs"] = "-Xmx4G";
        ours["skipJreVersionCheck"] = true;
        // An ordered_json object keeps its entries in a vector, so adding one may move the others.
        // The reference `ours` must not be used after this line.
        document["profiles"]["Second"] =
            Json{{"name", "Second"}, {"type", "custom"}, {"lastVersionId", k_old_loader}};
        write_file(registry_file(), document.dump(2));
    }

    void make_server() {
        // --download-minecraft puts server.jar in the folder, which the update must keep.
        installed({"server", "-m", "1.8.9", "--loader-version", "0.16.4", "--download-minecraft",
                   "-d", server().string()});
        write_file(server() / "world" / "level.dat", "the world");
        write_file(server() / "mods" / "a-mod.jar", "a mod");
        write_file(server() / "config" / "a-mod.toml", "setting = 1");
        write_file(server() / "server.properties", "motd=mine");
        write_file(server() / "logs" / "latest.log", "started");
        // Not named by any launch jar: not the update's to take away.
        write_file(server() / "libraries" / "mine" / "extra.jar", "mine");
    }

    void make_instance() {
        installed({"mmc", "-m", "1.8.9", "--loader-version", "0.16.4", "-z", "false", "-d",
                   instances().string()});
        write_file(instance() / ".minecraft" / "saves" / "w" / "level.dat", "a save");
        write_file(instance() / ".minecraft" / "options.txt", "fov:90");
        // Adds to the file that the install wrote, so an update that wrote its own instance.cfg
        // again would lose the line.
        write_file(instance() / "instance.cfg",
                   read_file(instance() / "instance.cfg") + "notes=mine\n");
    }

    std::unique_ptr<FixtureService> m_service = std::make_unique<FixtureService>();
    TempDir m_temp;
};

TEST_F(Update, SwitchesEveryProfileOfALauncherVersionAndKeepsWhatTheUserChanged) {
    make_launcher();
    const Json before = registry();
    // The new version goes on using this vanilla profile, so the update must leave its bytes as
    // they are.
    const std::string vanilla = read_file(launcher() / "versions/1.8.9-gen2/1.8.9-gen2.json");
    // The status names the beta as the newest and what the update takes instead.
    EXPECT_NE(run({"status", "-d", launcher().string()})
                  .out.find("Loader update: 0.17.0-beta.1 available (update installs 0.16.5)\n"),
              std::string::npos);

    const ProcessResult result = update(launcher());

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // Both profiles that started the old version are named, the user's own "Second" among them.
    // The old folder is removed, since no profile starts it any more.
    EXPECT_EQ(result.out, "Updated launcher version " + std::string(k_old_loader) +
                              ": Fabric 0.16.4 -> 0.16.5\n"
                              "  Launcher profile: Pellaro Gen2 Fabric 1.8.9\n"
                              "  Launcher profile: Second\n"
                              "  Removed: versions/" +
                              std::string(k_old_loader) +
                              "\n"
                              "Up to date launcher version quilt-loader-0.29.1-1.14.4: Quilt "
                              "0.29.1\n");
    // Every entry as it was, only the two that started the old version pointed at the new one.
    Json expected = before;
    expected["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["lastVersionId"] = k_new_loader;
    expected["profiles"]["Second"]["lastVersionId"] = k_new_loader;
    EXPECT_EQ(registry(), expected);
    EXPECT_FALSE(fs::exists(launcher() / "versions" / k_old_loader));
    // The update was given no choice about Plix: it carries over from the old install, and the jar
    // is put in the new folder.
    EXPECT_TRUE(fs::is_regular_file(launcher() / "versions" / k_new_loader / "plix.jar"));
    EXPECT_EQ(read_file(launcher() / "versions/1.8.9-gen2/1.8.9-gen2.json"), vanilla);
    const Json profile = Json::parse(
        read_file(launcher() / "versions" / k_new_loader / (std::string(k_new_loader) + ".json")));
    // The generation carries over too: the new profile still inherits the generation 2 vanilla
    // profile and not plain 1.8.9.
    EXPECT_EQ(profile["inheritsFrom"], "1.8.9-gen2");

    // The status tells the new version with the same choices.
    const ProcessResult status = run({"status", "-d", launcher().string()});
    EXPECT_NE(status.out.find("  Version " + std::string(k_new_loader) +
                              "\n"
                              "    Game version: 1.8.9\n"
                              "    Loader: Fabric 0.16.5\n"
                              "    Generation: 2\n"
                              "    Plix: yes\n"),
              std::string::npos)
        << status.out;
}

TEST_F(Update, WithNothingToDoSaysSoAndChangesNothing) {
    make_launcher();
    // The first update does the work. The snapshot is taken after it, so the second has nothing
    // left to bring up.
    ASSERT_EQ(update(launcher()).status, 0);
    const auto files = contents(launcher());

    const ProcessResult result = update(launcher());

    EXPECT_EQ(result.status, 0) << result.err;
    // Each install still gets its own line before the closing one, and having nothing to do is a
    // success with status 0.
    EXPECT_EQ(result.out, "Up to date launcher version " + std::string(k_new_loader) +
                              ": Fabric 0.16.5\n"
                              "Up to date launcher version quilt-loader-0.29.1-1.14.4: Quilt "
                              "0.29.1\n"
                              "Nothing to do in " +
                              launcher().string() +
                              ": every install has the loader version asked for\n");
    EXPECT_EQ(contents(launcher()), files);
}

TEST_F(Update, TakesTheAskedLoaderVersionAndRefusesOneTheServiceDoesNotList) {
    make_launcher();
    const auto files = contents(launcher());

    // The version is checked against the service's list before anything is written, so the refusal
    // leaves every file as it was.
    const ProcessResult unlisted = update(launcher(), {"--loader-version", "9.9.9"});
    EXPECT_EQ(unlisted.status, 1);
    EXPECT_TRUE(unlisted.out.starts_with(std::string(k_error))) << unlisted.out;
    EXPECT_EQ(contents(launcher()), files);

    // The beta that a plain update passes over; Quilt has no such version, so a launcher folder
    // with both refuses before touching either: only the Fabric folder is asked here.
    fs::remove_all(launcher() / "versions" / "quilt-loader-0.29.1-1.14.4");
    // The registry still has the Quilt profile, whose version folder is now gone. The update must
    // succeed despite that entry.
    const ProcessResult beta = update(launcher(), {"--loader-version", "0.17.0-beta.1"});
    ASSERT_EQ(beta.status, 0) << beta.out << beta.err;
    EXPECT_EQ(registry()["profiles"]["Second"]["lastVersionId"],
              "fabric-loader-0.17.0-beta.1-1.8.9");

    // A plain update then keeps the newer beta rather than take it back to the stable version.
    const auto with_beta = contents(launcher());
    // The stable version the service offers is 0.16.5, older than the installed 0.17.0-beta.1, so
    // taking it would be a step back.
    const ProcessResult plain = update(launcher());
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("Nothing to do in "), std::string::npos) << plain.out;
    EXPECT_EQ(contents(launcher()), with_beta);
}

TEST_F(Update, ReplacesAServersLaunchJarAndLibrariesAndNothingElse) {
    make_server();
    auto kept = contents(server());
    // Takes the launch jar and the downloaded libraries out of the snapshot, as those may change.
    // What stays must match byte for byte: the world, mods, settings, logs, server.jar and the
    // user's own libraries/mine/extra.jar.
    std::erase_if(kept, [](const auto& file) {
        return file.first.starts_with("libraries/net/") || file.first.ends_with("-launch.jar") ||
               file.first.starts_with("libraries/org/") || file.first.starts_with("libraries/com/");
    });
    // Guards the comparison below: if the install had brought no server.jar, the loop would pass
    // without having checked it.
    ASSERT_TRUE(kept.contains("server.jar"));
    ASSERT_TRUE(fs::exists(server() / k_old_loader_jar));

    const ProcessResult result = update(server());

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "Updated server " + server().string() +
                              ": Fabric 0.16.4 -> 0.16.5\n"
                              "  Removed: " +
                              std::string(k_old_loader_jar) + "\n");
    auto after = contents(server());
    for (const auto& [path, bytes] : kept) {
        // operator[] makes an empty entry for a path that is gone, so a deleted file shows up as a
        // mismatch under its own name.
        EXPECT_EQ(after[path], bytes) << path;
    }
    EXPECT_FALSE(fs::exists(server() / k_old_loader_jar));
    const ProcessResult status = run({"status", "-d", server().string()});
    // The libraries left out of the snapshot are checked here instead: status finds all nine that
    // the new launch jar names whole, Plix still included.
    for (const std::string line : {"  Loader: Fabric 0.16.5\n", "  Plix: yes\n",
                                   "  Server jar: present\n", "  Libraries: 9 of 9 whole\n"}) {
        EXPECT_NE(status.out.find(line), std::string::npos) << line << " in\n" << status.out;
    }
}

TEST_F(Update, RewritesAnInstancesPatchesAndComponentsAndKeepsItsGameFolder) {
    make_instance();
    const std::string cfg = read_file(instance() / "instance.cfg");
    const auto game = contents(instance() / ".minecraft");

    // Given the folder that holds the instance; the update finds the instance in it and names its
    // full path in the output.
    const ProcessResult result = update(instances());

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out,
              "Updated instance " + instance().string() + ": Fabric 0.16.4 -> 0.16.5\n");
    // The whole file is compared, so both what the install wrote and the added notes line must
    // survive.
    EXPECT_EQ(read_file(instance() / "instance.cfg"), cfg);
    EXPECT_EQ(contents(instance() / ".minecraft"), game);
    const Json pack = Json::parse(read_file(instance() / "mmc-pack.json"));
    // Without this flag a pack that had lost its loader component would pass, because the check in
    // the loop would not run.
    bool loader_found = false;
    for (const Json& component : pack["components"]) {
        if (component["uid"] == "net.fabricmc.fabric-loader") {
            EXPECT_EQ(component["version"], "0.16.5");
            loader_found = true;
        }
    }
    EXPECT_TRUE(loader_found) << pack.dump(2);
    const ProcessResult status = run({"status", "-d", instance().string()});
    EXPECT_NE(status.out.find("  Loader: Fabric 0.16.5\n  Generation: 2\n  Plix: yes, 1.2.0\n"),
              std::string::npos)
        << status.out;
}

// A download late in each update fails (after the versions were resolved and the profiles
// fetched): the update fails and every file of the old install is as it was, so it still starts.
TEST_F(Update, AFailedLateDownloadLeavesTheOldInstallAsItWas) {
    // Holds pointers to the fixture's own methods, so one loop can make and find a different kind
    // of folder for each case. The two folders lie side by side in the temporary folder and do not
    // touch each other.
    struct Case {
        std::string_view name;
        void (Update::*make)();
        fs::path (Update::*dir)() const;
        std::string_view fault_path;
    };
    const Case cases[] = {
        {"launcher, Plix jar", &Update::make_launcher, &Update::launcher, k_plix_jar_url},
        {"server, loader library", &Update::make_server, &Update::server, k_new_loader_jar_url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        (this->*c.make)();
        const fs::path dir = (this->*c.dir)();
        const auto files = contents(dir);
        // Set only once the install is made, since that downloads from the service as well. The
        // snapshot is taken before the update, so it holds the complete old install.
        m_service->fault(std::string(c.fault_path), Fault::error_status);

        const ProcessResult result = update(dir);

        // Cleared before the next case, whose install includes Plix and needs that download to
        // work.
        m_service->clear_fault(std::string(c.fault_path));
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(std::string(k_error))) << result.out;
        // The message must pass on the HTTP status that the service answered with.
        EXPECT_NE(result.out.find("500"), std::string::npos) << result.out;
        auto after = contents(dir);
        // A launcher's new version folder may stay half-made: no profile starts it.
        std::erase_if(after, [](const auto& file) {
            // Only the snapshot taken afterwards is filtered, as the one before has no such
            // folder. The registry stays in the comparison, so a profile already switched to the
            // half-made version would fail the test. For a server nothing matches the prefix.
            return file.first.starts_with("versions/" + std::string(k_new_loader));
        });
        EXPECT_EQ(after, files);
    }
}

TEST_F(Update, WithoutTheServiceNothingIsTouched) {
    make_launcher();
    make_server();
    make_instance();
    const auto launcher_files = contents(launcher());
    const auto server_files = contents(server());
    const auto instance_files = contents(instances());
    // All three folders are made and their snapshots taken before this, as the installs need the
    // service.
    m_service->stop();

    for (const fs::path& dir : {launcher(), server(), instances()}) {
        SCOPED_TRACE(dir.string());
        const ProcessResult result = update(dir);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(std::string(k_error))) << result.out;
        EXPECT_NE(result.out.find("127.0.0.1"), std::string::npos) << result.out;
    }
    EXPECT_EQ(contents(launcher()), launcher_files);
    EXPECT_EQ(contents(server()), server_files);
    EXPECT_EQ(contents(instances()), instance_files);
}

// Checks that need no service run first: a registry that cannot be read, a folder holding
// nothing of this program, a folder that is not there.
TEST_F(Update, RefusesBeforeWritingWhenTheFolderCannotBeUpdated) {
    make_launcher();
    // The snapshot comes after this, so the unreadable text itself must be left in place: the
    // update may not replace it with a new registry.
    write_file(registry_file(), "{ not JSON");
    const auto files = contents(launcher());
    const fs::path empty = m_temp / "empty";
    fs::create_directories(empty);

    struct Case {
        fs::path dir;
        std::string_view message;
    };
    // An empty message checks the error prefix alone. Finding nothing installed is an error for
    // update, while status prints the same sentence and exits with 0.
    const Case cases[] = {
        {launcher(), "The launcher profiles cannot be read: "},
        {empty, "Nothing installed by Pellaro Installer in "},
        {m_temp / "gone", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir.string());
        const ProcessResult result = update(c.dir);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(std::string(k_error) + std::string(c.message)))
            << result.out;
    }
    // The installed versions are intact and only the registry is unreadable; even so nothing in
    // the folder may change.
    EXPECT_EQ(contents(launcher()), files);
}

TEST_F(Update, WithJsonTellsWhatWasUpdatedFromWhatToWhat) {
    make_server();

    const ProcessResult result = update(server(), {"--json"});

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const Json document = Json::parse(result.out);
    EXPECT_EQ(document["dir"], server().string());
    EXPECT_FALSE(document["nothing_to_do"].get<bool>());
    ASSERT_EQ(document["installs"].size(), 1U) << result.out;
    const Json& done = document["installs"][0];
    EXPECT_EQ(done["kind"], "server");
    EXPECT_EQ(done["loader_type"], "fabric");
    EXPECT_EQ(done["from"], "0.16.4");
    EXPECT_EQ(done["to"], "0.16.5");
    EXPECT_TRUE(done["updated"].get<bool>());
    // Removed files are given relative to the server folder, with forward slashes.
    EXPECT_EQ(done["removed"], Json::array({k_old_loader_jar}));
    EXPECT_EQ(done["install"]["loader_version"], "0.16.5");
    // Lists the files the new install wrote, also relative to the folder; the launch jar must be
    // among them, since it is what names the new libraries.
    const Json& written = done["install"]["written"];
    EXPECT_NE(std::ranges::find(written, Json("fabric-server-launch.jar")), written.end())
        << written.dump();

    const ProcessResult again = update(server(), {"--json"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Json second = Json::parse(again.out);
    // The install is still listed when there was nothing to do, with "updated" false and "install"
    // null, because nothing was written.
    EXPECT_TRUE(second["nothing_to_do"].get<bool>());
    EXPECT_FALSE(second["installs"][0]["updated"].get<bool>());
    EXPECT_TRUE(second["installs"][0]["install"].is_null());
}

}  // namespace
}  // namespace pellaro::testing
