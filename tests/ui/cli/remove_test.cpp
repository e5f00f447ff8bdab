// "remove" run by the real program on folders that real installs against the fixture service
// made, with what players and other tools put beside them: what it tells as this program's and
// takes away, what it leaves, and how it finishes a removal that was cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/launcher_folder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Paths = std::vector<std::string>;

// The tests build a folder with real installs, take a snapshot of its file tree and often of the
// launcher's registry, run `remove`, and compare the result with the snapshot less what should
// have gone. Without `--yes` the command only lists, so the same snapshot must come back
// unchanged. `without` and `registry_without` do the subtracting, so anything else that disappears
// or changes its place fails the comparison. Tests that loop over cases delete the folder at the
// end of each round, because the next round installs afresh at the same path.
constexpr std::string_view k_fabric_version = "fabric-loader-0.16.5-1.8.9";
// The install of this one passes no `--loader-version`, so 0.29.1 has to be the version that the
// program picks from the fixture service.
constexpr std::string_view k_quilt_version = "quilt-loader-0.29.1-1.14.4";
constexpr std::string_view k_fabric_profile = "Pellaro Gen2 Fabric 1.8.9";
constexpr std::string_view k_quilt_profile = "Pellaro Gen3 Quilt 1.14.4";

// `paths` without those under any of `prefixes`.
Paths without(const Paths& paths, const Paths& prefixes) {
    // Prefixes are compared as plain text and the order of `paths` is kept. The trailing "/" that
    // callers give a folder matters: "versions/fabric-loader-0.16.5-1.8.9/" takes the folder's own
    // entry and all below it, but no sibling whose name merely starts the same way.
    Paths kept;
    std::ranges::copy_if(paths, std::back_inserter(kept), [&](const std::string& path) {
        return std::ranges::none_of(
            prefixes, [&](const std::string& prefix) { return path.starts_with(prefix); });
    });
    return kept;
}

class Remove : public LauncherFolderTest {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it: the test is marked as
    // failed and carries on.
    void installed(const std::vector<std::string>& args) {
        const ProcessResult result = run(args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
    // With no options this is a listing; a test has to pass `--yes` for anything to be removed.
    ProcessResult remove(const fs::path& dir, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"remove", "-d", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    fs::path server() const { return m_temp / "srv"; }

    // A launcher folder as players have it: the vanilla version, another loader's version, two
    // profiles of the user's and two installs of this program, the registry entry of the second
    // pointed at the vanilla version by the user.
    void make_launcher_folder() {
        // The user's own registry and versions come first, so that the installs add to a folder
        // already in use.
        fs::create_directories(versions());
        put_registry(Json::parse(R"({"profiles": {
            "Other": {"name": "Other", "type": "custom",
                      "lastVersionId": "fabric-loader-0.15.0-1.8.9"},
            "Plain": {"name": "Plain", "type": "custom", "lastVersionId": "1.8.9"}},
            "settings": {"locale": "en-gb"}})"));
        put_version("1.8.9", Json::parse(R"({"mainClass": "net.minecraft.client.main.Main",
            "libraries": [{"name": "org.lwjgl.lwjgl:lwjgl:2.9.4"}]})"));
        // Its name has the same form as that of this program's Fabric version, so a removal that
        // went by the folder name alone would take it too.
        put_version("fabric-loader-0.15.0-1.8.9", Json::parse(R"({"inheritsFrom": "1.8.9",
            "libraries": [{"name": "net.fabricmc:intermediary:1.8.9"},
                          {"name": "net.fabricmc:fabric-loader:0.15.0"}]})"));
        installed(
            {"client", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", launcher().string()});
        installed({"client", "-m", "1.14.4", "--gen", "3", "--loader-type", "quilt",
                   "--exclude-plix", "-d", launcher().string()});
        // Read again here because the two installs have added their entries since the registry was
        // written above. After the change no profile starts the Quilt version any more: its folder
        // may go, while the entry, now on 1.8.9, has to stay.
        Json document = registry();
        document["profiles"][std::string(k_quilt_profile)]["lastVersionId"] = "1.8.9";
        put_registry(document);
    }

    // The registry as it was, without the entries of `keys`.
    static std::string registry_without(Json document, const Paths& keys) {
        // `document` is a copy, so the caller's snapshot stays whole. Erasing a key that is not
        // there does nothing. The JSON type keeps keys in the order they were inserted, so
        // comparing the dumped text also checks that the remaining entries kept their places.
        for (const std::string& key : keys) {
            document["profiles"].erase(key);
        }
        return document.dump();
    }

    // A server install with a player's files beside it and the loader's cache.
    void make_server_folder() {
        installed({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "--download-minecraft",
                   "-d", server().string()});
        // Each file's content is its own path, which lets a test tell later that the file is still
        // the same one. The jar under "libraries/mine" shares a folder with the libraries of the
        // install, so that folder cannot be deleted as a whole.
        for (const char* file :
             {"world/level.dat", "mods/a-mod.jar", "config/a-mod.json", "logs/latest.log",
              "eula.txt", "server.properties", "libraries/mine/my-own.jar"}) {
            write_file(server() / file, file);
        }
        write_file(server() / ".fabric/remappedJars/minecraft-1.8.9/x.jar", "cache");
    }
};

TEST_F(Remove, ListsWhatWouldGoAndChangesNothingWithoutYes) {
    make_launcher_folder();
    const Paths before = tree(launcher());
    // The tree holds paths only, so the registry's text is compared separately to catch a rewrite
    // in place.
    const std::string registry_before = read_file(launcher() / "launcher_profiles.json");

    const ProcessResult result = remove(launcher());

    EXPECT_EQ(result.status, 0) << result.err;
    // The whole text is compared, so the order of the lines counts too: what would go comes before
    // what is kept.
    EXPECT_EQ(result.out,
              "Official launcher folder: " + launcher().string() +
                  "\n"
                  "  Would remove launcher profile Pellaro Gen2 Fabric 1.8.9\n"
                  "  Would remove versions/fabric-loader-0.16.5-1.8.9\n"
                  "  Would remove versions/quilt-loader-0.29.1-1.14.4\n"
                  "  Keeps launcher profile Pellaro Gen3 Quilt 1.14.4: made by this program, but "
                  "it now starts 1.8.9, which this program did not make\n"
                  "Nothing was removed: run again with --yes to remove what is listed.\n");
    EXPECT_EQ(tree(launcher()), before);
    EXPECT_EQ(read_file(launcher() / "launcher_profiles.json"), registry_before);
}

TEST_F(Remove, WithYesRemovesExactlyTheProgramsEntriesAndVersions) {
    make_launcher_folder();
    const Paths before = tree(launcher());
    const Json registry_before = registry();

    const ProcessResult result = remove(launcher(), {"--yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  Removed versions/fabric-loader-0.16.5-1.8.9\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(result.out.ends_with("Removed.\n")) << result.out;
    // The vanilla versions (the launcher's and the program's) and the other loader's stay.
    EXPECT_EQ(tree(launcher()),
              without(before, {"versions/" + std::string(k_fabric_version) + "/",
                               "versions/" + std::string(k_quilt_version) + "/"}));
    // Checked by name because the comparison of trees would also pass if the installs had never
    // made this folder.
    EXPECT_TRUE(fs::is_directory(versions() / "1.8.9-gen2"));
    // Every other entry and key as it was, in its place.
    EXPECT_EQ(registry().dump(),
              registry_without(registry_before, {std::string(k_fabric_profile)}));

    // A second run is no error. Only the end of its output is compared, which leaves room for
    // lines about the Quilt entry that is still kept.
    const ProcessResult again = remove(launcher(), {"--yes"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.out.ends_with("Nothing to remove in " + launcher().string() + "\n"))
        << again.out;
}

// An entry the user made for one of the program's versions is theirs: it stays, and so does the
// version it starts; the program's own entry for that version goes.
TEST_F(Remove, KeepsAVersionThatAProfileOfTheUsersStarts) {
    make_launcher_folder();
    Json document = registry();
    // It starts the same version as the program's own entry, under another key. Of the two entries
    // only the program's may go, and the version must outlive it because this one still needs it.
    document["profiles"]["Modded"] = {{"name", "Modded"},
                                      {"type", "custom"},
                                      {"lastVersionId", k_fabric_version},
                                      {"gameDir", "/games/modded"}};
    put_registry(document);
    // Taken after the user's entry was added, so that the entry is part of what has to survive.
    const Paths before = tree(launcher());

    const ProcessResult result = remove(launcher(), {"--yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  Keeps launcher profile Modded: not made by this program (it "
                              "starts fabric-loader-0.16.5-1.8.9)\n"
                              "  Keeps versions/fabric-loader-0.16.5-1.8.9: launcher profile "
                              "Modded starts it\n"),
              std::string::npos)
        << result.out;
    // Only the Quilt folder goes: no entry starts it, while "Modded" holds the Fabric one.
    EXPECT_EQ(tree(launcher()),
              without(before, {"versions/" + std::string(k_quilt_version) + "/"}));
    EXPECT_EQ(registry().dump(), registry_without(document, {std::string(k_fabric_profile)}));
}

// A removal cut short, or files the user deleted by hand: the next one finishes it.
TEST_F(Remove, FinishesAHalfRemovedInstall) {
    struct Case {
        std::string name;
        // Does by hand a part of what a removal does; it runs after the snapshots are taken.
        std::function<void()> cut;
    };
    const std::vector<Case> cases = {
        {"entries gone, folders left",
         [this] {
             Json document = registry();
             document["profiles"].erase(std::string(k_fabric_profile));
             put_registry(document);
             // With this jar missing as well, the version folder is no longer complete and must
             // still be recognised and removed.
             fs::remove(versions() / k_fabric_version / "plix.jar");
         }},
        {"folders deleted by hand, entries left",
         [this] {
             fs::remove_all(versions() / k_fabric_version);
             fs::remove_all(versions() / k_quilt_version);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_launcher_folder();
        // Both snapshots show the folder before the cut. The end state must therefore be that of
        // one uninterrupted removal, whichever part was already gone: an entry erased by the cut
        // is expected to be missing anyway.
        const Paths before = tree(launcher());
        const Json registry_before = registry();
        c.cut();

        const ProcessResult result = remove(launcher(), {"--yes"});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(tree(launcher()),
                  without(before, {"versions/" + std::string(k_fabric_version) + "/",
                                   "versions/" + std::string(k_quilt_version) + "/"}));
        EXPECT_EQ(registry().dump(),
                  registry_without(registry_before, {std::string(k_fabric_profile)}));
        fs::remove_all(launcher());
    }
}

// Nothing of this program's: another loader's folder and the user's profiles stay, also with
// --yes; a registry that cannot be read stops the removal before anything goes.
TEST_F(Remove, LeavesFoldersOfOthersAndStopsAtABrokenRegistry) {
    const fs::path other = m_temp / "other";
    write_file(
        other / "launcher_profiles.json",
        R"({"profiles": {"Fab": {"name": "Fab", "lastVersionId": "fabric-loader-0.15.0-1.8.9"}}})");
    write_file(other / "versions/fabric-loader-0.15.0-1.8.9/fabric-loader-0.15.0-1.8.9.json",
               R"({"id": "fabric-loader-0.15.0-1.8.9", "inheritsFrom": "1.8.9",
                   "libraries": [{"name": "net.fabricmc:intermediary:1.8.9"},
                                 {"name": "net.fabricmc:fabric-loader:0.15.0"}]})");
    const Paths other_before = tree(other);
    const ProcessResult nothing = remove(other, {"--yes"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    // The profile "Fab" is not mentioned at all. In the test with "Modded" the user's profile is
    // named because it starts one of this program's versions; this one does not.
    EXPECT_EQ(nothing.out, "Nothing to remove in " + other.string() + "\n");
    EXPECT_EQ(tree(other), other_before);

    make_launcher_folder();
    // JSON cut off in the middle. The installs have already run, so there are versions that could
    // go, and the unchanged tree shows that none did.
    write_file(launcher() / "launcher_profiles.json", "{\"profiles\": ");
    const Paths before = tree(launcher());
    const ProcessResult broken = remove(launcher(), {"--yes"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_TRUE(broken.out.starts_with(std::string(k_error))) << broken.out;
    EXPECT_EQ(tree(launcher()), before);

    // A folder that does not exist is an error with status 1, unlike an existing folder with
    // nothing to remove, which gives 0.
    const ProcessResult missing = remove(m_temp / "gone");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.starts_with(std::string(k_error))) << missing.out;
}

// The launch jar, the libraries it names and the loader's cache go; the player's files stay,
// server.jar too unless asked.
TEST_F(Remove, TakesAServerInstallAndLeavesThePlayersFiles) {
    struct Case {
        std::vector<std::string> options;
        bool server_jar_stays;
    };
    for (const Case& c : {Case{{"--yes"}, true}, Case{{"--yes", "--server-jar"}, false}}) {
        SCOPED_TRACE(c.server_jar_stays ? "without --server-jar" : "with --server-jar");
        make_server_folder();
        const Paths before = tree(server());
        // Skips the first option to get the listing for the same case, so `--yes` has to stay
        // first in each case's options.
        const ProcessResult listing = remove(server(), {c.options.begin() + 1, c.options.end()});
        EXPECT_EQ(listing.status, 0) << listing.err;
        EXPECT_NE(listing.out.find("  Would remove fabric-server-launch.jar\n"), std::string::npos)
            << listing.out;
        // Both sides are true or both false: without `--server-jar` the line must be absent, with
        // it the line must be there.
        EXPECT_EQ(listing.out.find("Would remove server.jar") == std::string::npos,
                  c.server_jar_stays)
            << listing.out;
        EXPECT_EQ(tree(server()), before);

        const ProcessResult result = remove(server(), c.options);

        EXPECT_EQ(result.status, 0) << result.err;
        // Written out in full and not derived from `before`, so a library folder left behind empty
        // would show. "libraries/" itself stays only because the player's jar is in it. The
        // comparison includes the order, so a new entry belongs in its sorted place.
        Paths expected = {".fabric/",        ".fabric/remappedJars/",
                          "config/",         "config/a-mod.json",
                          "eula.txt",        "libraries/",
                          "libraries/mine/", "libraries/mine/my-own.jar",
                          "logs/",           "logs/latest.log",
                          "mods/",           "mods/a-mod.jar",
                          "server.jar",      "server.properties",
                          "world/",          "world/level.dat"};
        expected = without(expected, {".fabric/"});
        if (!c.server_jar_stays) {
            // As a prefix, "server.jar" matches that one entry; "server.properties" differs after
            // the dot and stays.
            expected = without(expected, {"server.jar"});
        }
        EXPECT_EQ(tree(server()), expected);
        EXPECT_EQ(read_file(server() / "world/level.dat"), "world/level.dat");
        fs::remove_all(server());
    }
}

// Libraries the player deleted by hand, and the cache gone: the rest still goes, and a second
// removal finds nothing.
TEST_F(Remove, FinishesAHalfRemovedServerInstall) {
    make_server_folder();
    // Takes only some of the libraries that the launch jar names, so the removal meets missing
    // files as well as present ones.
    fs::remove_all(server() / "libraries/org/ow2");
    fs::remove_all(server() / ".fabric");

    const ProcessResult result = remove(server(), {"--yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    // Files that are already gone are not reported as removed.
    EXPECT_EQ(result.out.find("org/ow2"), std::string::npos) << result.out;
    // Paths here are relative to "libraries", and the folders that held the program's libraries
    // are gone with them.
    EXPECT_EQ(tree(server() / "libraries"), (Paths{"mine/", "mine/my-own.jar"}));
    EXPECT_FALSE(fs::exists(server() / "fabric-server-launch.jar"));
    const ProcessResult again = remove(server(), {"--yes"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Nothing to remove in " + server().string() + "\n");
}

TEST_F(Remove, WithJsonTheDocumentListsWhatGoesAndWhatWent) {
    make_launcher_folder();
    const Paths before = tree(launcher());
    const ProcessResult listing = remove(launcher(), {"--json"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    const Json document = Json::parse(listing.out);
    // The folder goes in as a value: a Windows path's backslashes are no JSON text.
    Json expected = Json::parse(R"({"dir": null,
        "removed": false, "nothing_to_remove": false,
        "launcher": {"registry": "launcher_profiles.json",
            "profiles": [{"key": "Pellaro Gen2 Fabric 1.8.9", "name": "Pellaro Gen2 Fabric 1.8.9"}],
            "versions": ["versions/fabric-loader-0.16.5-1.8.9",
                         "versions/quilt-loader-0.29.1-1.14.4"],
            "kept_profiles": [{"key": "Pellaro Gen3 Quilt 1.14.4",
                "name": "Pellaro Gen3 Quilt 1.14.4", "last_version_id": "1.8.9",
                "reason": "moved"}],
            "kept_versions": []},
        "server": null, "instances": []})");
    // `dir` was parsed as null to hold its place: assigning to an existing key leaves it first,
    // and with this JSON type the order of the keys counts in the comparison.
    expected["dir"] = launcher().string();
    EXPECT_EQ(document, expected) << listing.out;
    EXPECT_EQ(tree(launcher()), before);

    make_server_folder();
    const ProcessResult removed = remove(server(), {"--json", "--yes"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    const Json gone = Json::parse(removed.out);
    EXPECT_TRUE(gone["removed"].get<bool>());
    // Stops here if the value is null, since looking up "files" in a constant null value throws.
    ASSERT_TRUE(gone["server"].is_object()) << removed.out;
    const Json& files = gone["server"]["files"];
    // An empty list would make `back()` undefined and let the loop below pass without checking a
    // file.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back(), "fabric-server-launch.jar");
    for (const Json& file : files) {
        EXPECT_FALSE(fs::exists(server() / file.get<std::string>())) << file;
    }
    // Only the cache is listed as a folder; the libraries are listed file by file, as "libraries"
    // can hold the player's own jars.
    EXPECT_EQ(gone["server"]["folders"], Json::parse(R"([".fabric"])"));
}

// An instance holds the player's worlds: it is named, never removed.
TEST_F(Remove, NamesInstancesAndLeavesThem) {
    const fs::path dir = m_temp / "instances";
    // With `-z false` the instance is a folder under `dir`, which is what the expected text names.
    installed({"mmc", "-m", "1.8.9", "-z", "false", "-d", dir.string()});
    const Paths before = tree(dir);

    const ProcessResult result = remove(dir, {"--yes"});

    EXPECT_EQ(result.status, 0) << result.err;
    // Naming the instance does not count as finding something to remove: the closing line still
    // says there is nothing, and the status is 0 even with `--yes`.
    EXPECT_EQ(result.out,
              "MultiMC/Prism instance: " + (dir / "Pellaro Gen2 Fabric 1.8.9").string() +
                  "\n  Not removed: the instance holds its worlds and settings; "
                  "delete the folder, or the instance in the launcher, to remove it\n"
                  "Nothing to remove in " +
                  dir.string() + "\n");
    EXPECT_EQ(tree(dir), before);
}

}  // namespace
}  // namespace pellaro::testing
