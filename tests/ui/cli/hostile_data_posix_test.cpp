// Hostile answers through the real program: remote texts that become paths or zip entry names
// ("..", absolute, backslashes, NUL, very long, and names that Windows cannot store: devices such
// as CON or nul.txt, drives, trailing dots and spaces, < > : " | ? * and control characters), line
// breaks aimed at instance.cfg, a JSON body nested 100 000 deep and a 200 MiB body. Each must end
// with one clear error line, and nothing may be written outside the target directory (a sibling
// directory and the parent stay as they were). Names outside ASCII are no hazard: they land byte
// for byte.
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "actions/prism_pack/zip_entries.hpp"
#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string k_client_profile = "/v3/versions/fabric-loader/1.8.9/0.16.5/profile/json";
const std::string k_server_profile = "/v3/versions/fabric-loader/1.8.9/0.16.5/server/json";
const std::string k_library_upgrades = "/v3/versions/libraries/1.8.9";
const std::string k_plix_version = "/api/maven/latest/version/releases/net/pellaromc/plix";
const std::string k_vanilla_json = "/vendor/v1/packages/1.8.9.json";
const std::string k_long(5000, 'x');

// Relative path -> bytes for files, "/" appended for directories.
using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& root, const fs::path& skipped = {}) {
    Files files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (!skipped.empty() && it->path() == skipped) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(it->path(), root).generic_string();
        files[it->is_directory() ? name + "/" : name] = it->is_directory() ? "" : read_file(*it);
    }
    return files;
}

// The path that the program's request for `url` arrives with: the HTTP client encodes the URL
// and removes dot segments, the service decodes it again.
std::string request_path(const std::string& url) {
    CURLU* handle = curl_url();
    char* path = nullptr;
    std::string result;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) ==
            CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
        result = path;
    }
    curl_free(path);
    curl_url_cleanup(handle);
    return result;
}

// Runs the test build of the program and measures its peak resident set, which only wait4 gives
// for one child (RUSAGE_CHILDREN holds the largest of every child the test program ever had).
struct Measured {
    int status = -1;
    std::string out;
    long peak_kib = 0;
};

Measured run_measured(const std::vector<std::string>& args, const std::string& origin,
                      const fs::path& scratch) {
    CliSpawnArgs spawn_args(args, origin);

    const fs::path out = scratch / "stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Measured measured;
    const int rc = posix_spawn(&pid, spawn_args.program(), &actions, nullptr, spawn_args.argv(),
                               spawn_args.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start the program: " << rc;
        return measured;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    measured.out = read_file(out);
    measured.peak_kib = usage.ru_maxrss;
    return measured;
}

class HostileData : public ::testing::Test {
  protected:
    HostileData() {
        fs::create_directories(target());
        write_file(sibling() / "keep.txt", "a neighbour's file");
        write_file(parent() / "beside.txt", "a file beside the target");
    }

    fs::path parent() const { return m_temp / "parent"; }
    fs::path target() const { return parent() / "target"; }
    fs::path sibling() const { return parent() / "sibling"; }

    // A launcher directory with a registry and old version folders of the usual names.
    void arrange_launcher() {
        write_file(target() / "launcher_profiles.json", R"({"profiles":{},"settings":{}})");
        write_file(target() / "versions/1.8.9-gen2/1.8.9-gen2.json", R"({"old":true})");
        write_file(target() / "versions/fabric-loader-0.16.5-1.8.9/fabric-loader-0.16.5-1.8.9.json",
                   R"({"old":true})");
    }

    // Offers one game version with this id: in the manifest and the intermediary list, with
    // launch profiles and an empty library upgrade list on the paths its requests will take.
    void offer_game_version(const std::string& id) {
        const std::string base = m_service.base_url();
        const Json latest = {{"release", id},       {"snapshot", id}, {"pending", id},
                             {"old_alpha", id},     {"old_beta", id}, {"alpha_server", id},
                             {"classic_server", id}};
        const Json entry = {{"id", id},
                            {"type", "release"},
                            {"url", base + k_vanilla_json},
                            {"time", "2015-12-03T09:24:39+00:00"},
                            {"releaseTime", "2015-12-03T09:24:39+00:00"},
                            {"details", base + "/mc-versions/details/1.8.9.json"}};
        m_service.serve("/mc-versions/version_manifest.json",
                        Json{{"latest", latest}, {"versions", Json::array({entry})}}.dump());
        const Json intermediary = {{"maven", "net.pellaromc:verdane-intermediary:" + id},
                                   {"version", id},
                                   {"stable", true}};
        m_service.serve("/v3/versions/intermediary", Json::array({intermediary}).dump());
        const std::string versions = base + "/v3/versions/";
        m_service.serve(request_path(versions + "fabric-loader/" + id + "/0.16.5/profile/json"),
                        profile("net.fabricmc.loader.impl.launch.knot.KnotClient"));
        m_service.serve(request_path(versions + "fabric-loader/" + id + "/0.16.5/server/json"),
                        profile("net.fabricmc.loader.impl.launch.knot.KnotServer"));
        m_service.serve(request_path(versions + "libraries/" + id), "[]");
    }

    static std::string profile(const std::string& main_class) {
        return Json{{"id", "fabric-loader-0.16.5-offered"},
                    {"inheritsFrom", "offered"},
                    {"mainClass", main_class},
                    {"arguments", {{"game", Json::array()}, {"jvm", Json::array()}}},
                    {"libraries", Json::array()}}
            .dump();
    }

    // A server profile from the fixture data with one more library.
    void serve_server_profile_with_library(const std::string& name) {
        Json profile = Json::parse(fetch(k_server_profile));
        profile["libraries"] =
            Json::array({{{"name", name}, {"url", m_service.base_url() + "/releases/"}}});
        m_service.serve(k_server_profile, profile.dump());
    }

    // What the service answers for `path` now.
    std::string fetch(const std::string& path) {
        httplib::Client client(m_service.base_url());
        auto response = client.Get(path.c_str());
        EXPECT_TRUE(response && response->status == 200) << path;
        return response ? response->body : "";
    }

    ProcessResult run(const std::vector<std::string>& args) {
        return run_cli(args, m_service.base_url());
    }

    std::vector<std::string> client_args(const std::string& version = "1.8.9") const {
        return {"client", "-m", version, "--loader-version", "0.16.5", "--dir", target().string()};
    }
    std::vector<std::string> mmc_args(const std::string& version, bool zip) const {
        return {"mmc",
                "-m",
                version,
                "--loader-version",
                "0.16.5",
                "-z",
                zip ? "true" : "false",
                "--dir",
                target().string()};
    }
    std::vector<std::string> server_args(const std::string& version = "1.8.9") const {
        return {"server", "-m", version, "--loader-version", "0.16.5", "--dir", target().string()};
    }

    enum class Match { whole, start };
    // Status 1 and one error line: the message `want`, or a message starting with it.
    static void expect_error(const ProcessResult& result, const std::string& want,
                             Match match = Match::whole) {
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_EQ(line_count(result.out), 1U) << result.out;
        const std::string line = std::string(k_error) + want;
        if (match == Match::whole) {
            EXPECT_EQ(result.out, line + "\n");
        } else {
            EXPECT_EQ(result.out.substr(0, line.size()), line);
        }
    }

    Files outside_target() const { return snapshot(m_temp.path(), target()); }

    FixtureService m_service;
    TempDir m_temp;
};

struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error message
};

// A profile id becomes a folder that is removed and rewritten under versions/.
TEST_F(HostileData, ProfileIdsThatAreNoPlainFolderName) {
    arrange_launcher();
    const std::string versions = (target() / "versions").string();
    const auto refused = [&](const std::string& shown) {
        return "The version name " + shown + " sent by the server is not a plain folder name in " +
               versions + "; nothing was installed";
    };
    const std::string absolute = (sibling() / "evil").string();
    const std::vector<Case> cases = {
        {"dot-dot", "..", refused(R"("..")")},
        {"absolute", absolute, refused("\"" + absolute + "\"")},
        {"backslashes", "..\\..\\sibling\\evil", refused(R"("..\\..\\sibling\\evil")")},
        {"nul", std::string("fabric\0loader", 13), refused(R"("fabric\u0000loader")")},
        {"line break", "fabric\nloader", refused(R"("fabric\nloader")")},
        // Too long for a file name: refused before the old vanilla folder is removed, not found
        // only when the new folder cannot be created.
        {"long", k_long, refused("\"" + k_long + "\"")},
        // What Windows cannot store is refused everywhere: the folders may be copied there.
        {"backslash", "fabric\\loader", refused(R"("fabric\\loader")")},
        {"drive", "C:fabric", refused(R"("C:fabric")")},
        {"device", "CON", refused(R"("CON")")},
        {"device with an extension", "nul.txt", refused(R"("nul.txt")")},
        {"numbered device", "com1", refused(R"("com1")")},
        {"trailing dot", "fabric-loader.", refused(R"("fabric-loader.")")},
        {"trailing space", "fabric-loader ", refused(R"("fabric-loader ")")},
        {"question mark", "fabric?", refused(R"("fabric?")")},
        {"pipe", "fabric|loader", refused(R"("fabric|loader")")},
        {"tab", "fabric\tloader", refused(R"("fabric\tloader")")},
    };
    const Files before = snapshot(m_temp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.serve(k_client_profile,
                        Json{{"id", c.text}, {"libraries", Json::array()}}.dump());
        expect_error(run(client_args()), c.want);
        EXPECT_EQ(snapshot(m_temp.path()), before);
    }
}

// The game version id comes from the manifest, and the user types it; it names the vanilla folder
// (launcher) and the instance (MultiMC/Prism). A NUL cannot be typed, so it has no case here. For
// a server the id is only a label in the launch jar.
TEST_F(HostileData, GameVersionIdsThatNameFoldersOrInstances) {
    arrange_launcher();
    const fs::path instances = parent() / "instances";
    fs::create_directories(instances);
    const std::string absolute = (sibling() / "evil").string();
    const std::string versions = (target() / "versions").string();
    const auto refused_folder = [&](const std::string& shown) {
        return "The version name " + shown + " sent by the server is not a plain folder name in " +
               versions + "; nothing was installed";
    };
    const auto refused_instance = [](const std::string& id) {
        return "Game version '" + id + "' cannot be used in an instance name";
    };
    struct IdCase {
        std::string name;
        std::string id;
        std::string client;  // the error message of each install kind
        std::string mmc_zip;
        std::string mmc_folder;
    };
    // Refused before the first write, for the zip as for the folder.
    const std::string long_instance =
        "Game version '" + k_long + "' makes the instance name too long for a file name";
    const std::vector<IdCase> cases = {
        {"parent path", "../../sibling/evil", refused_folder(R"("../../sibling/evil-gen2")"),
         refused_instance("../../sibling/evil"), refused_instance("../../sibling/evil")},
        {"absolute", absolute, refused_folder("\"" + absolute + "-gen2\""),
         refused_instance(absolute), refused_instance(absolute)},
        // The instance is named before the id goes into the component list, where a backslash or
        // a line break would only show as broken JSON.
        {"backslashes", "..\\..\\sibling\\evil", refused_folder(R"("..\\..\\sibling\\evil-gen2")"),
         refused_instance("..\\..\\sibling\\evil"), refused_instance("..\\..\\sibling\\evil")},
        {"drive", "C:evil", refused_folder(R"("C:evil-gen2")"), refused_instance("C:evil"),
         refused_instance("C:evil")},
        {"pipe", "1.8.9|evil", refused_folder(R"("1.8.9|evil-gen2")"),
         refused_instance("1.8.9|evil"), refused_instance("1.8.9|evil")},
        {"long", k_long, refused_folder("\"" + k_long + "-gen2\""), long_instance, long_instance},
        // The launcher's requests fail first: the id is part of the launch profile's URL.
        {"line break", "1.8.9\nname=evil",
         "builder error for url (" + m_service.base_url() +
             "/v3/versions/fabric-loader/1.8.9\\nname=evil/0.16.5/profile/json): Bad path",
         refused_instance("1.8.9\\nname=evil"), refused_instance("1.8.9\\nname=evil")},
    };
    const Files before = snapshot(m_temp.path());
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        offer_game_version(c.id);
        expect_error(run(client_args(c.id)), c.client);
        for (bool zip : {true, false}) {
            SCOPED_TRACE(zip ? "zip" : "folder");
            std::vector<std::string> args = mmc_args(c.id, zip);
            args.back() = instances.string();
            expect_error(run(args), zip ? c.mmc_zip : c.mmc_folder);
        }
        EXPECT_EQ(snapshot(m_temp.path()), before);
    }
}

// An id whose trailing dot or space is harmless inside "<id>-gen2" still cannot end the instance
// name: Windows would drop it from the folder.
TEST_F(HostileData, GameVersionIdsThatCannotEndAnInstanceName) {
    const std::vector<std::string> ids = {"1.8.9.", "1.8.9 "};
    const Files before = snapshot(m_temp.path());
    for (const std::string& id : ids) {
        SCOPED_TRACE("'" + id + "'");
        offer_game_version(id);
        for (bool zip : {true, false}) {
            SCOPED_TRACE(zip ? "zip" : "folder");
            expect_error(run(mmc_args(id, zip)),
                         "Game version '" + id + "' cannot be used in an instance name");
            EXPECT_EQ(snapshot(m_temp.path()), before);
        }
    }
}

// A library upgrade's uid names its patch file: "patches/<uid>.json" in the folder or the zip.
TEST_F(HostileData, LibraryUpgradeNamesThatAreNoSafePatchName) {
    const std::string absolute = (sibling() / "evil").string();
    const auto refused = [](const std::string& shown) {
        return "Library upgrade '" + shown + "' does not give a safe patch file name";
    };
    const std::vector<Case> cases = {
        {"parent path", "../../../sibling/evil:y:1", refused("../../../sibling/evil:y:1")},
        {"absolute", absolute + ":y:1", refused(absolute + ":y:1")},
        {"backslashes", "..\\..\\..\\sibling\\evil:y:1", refused("..\\..\\..\\sibling\\evil:y:1")},
        {"nul", std::string("a\0b:y:1", 7), refused("a\\x00b:y:1")},
        {"line break", "a:b\nc:1", refused("a:b\\nc:1")},
        // Too long for a file name: the folder form failed half-way, leaving an instance that
        // blocks the next attempt; the zip held an entry that no file system can unpack.
        {"long", k_long + ":y:1", refused(k_long + ":y:1")},
        // The instance zip may be unpacked on Windows.
        {"device", "nul:y:1", refused("nul:y:1")},
        {"numbered device", "COM1:y:1", refused("COM1:y:1")},
        {"question mark", "a?:y:1", refused("a?:y:1")},
        {"quotation mark", "a\"b:y:1", refused("a\"b:y:1")},
        {"tab", "a\tb:y:1", refused("a\\tb:y:1")},
    };
    const Files before = snapshot(m_temp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.serve(
            k_library_upgrades,
            Json::array({{{"name", c.text}, {"url", m_service.base_url() + "/releases/"}}}).dump());
        for (bool zip : {true, false}) {
            SCOPED_TRACE(zip ? "zip" : "folder");
            expect_error(run(mmc_args("1.8.9", zip)), c.want);
            EXPECT_EQ(snapshot(m_temp.path()), before);
        }
    }
}

// In an instance the Plix version is only data inside the Plix patch, whatever it holds.
TEST_F(HostileData, PlixVersionIsDataInAnInstance) {
    const std::vector<std::string> versions = {"/../../../../sibling/evil", "..\\..\\x",
                                               std::string("1\0", 2),       "1.2.0\nname=evil",
                                               "1.2.0\"}],\"x\":{\"y\":\"", k_long};
    const Files before = outside_target();
    for (const std::string& version : versions) {
        SCOPED_TRACE(version.substr(0, 40));
        m_service.serve(k_plix_version, Json{{"version", version}, {"isSnapshot", false}}.dump());
        const ProcessResult result = run(mmc_args("1.8.9", true));
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(k_installed));
        std::map<std::string, std::string> files;
        for (const ZipEntry& entry : read_zip_entries(target() / "Pellaro Gen2 Fabric 1.8.9.zip")) {
            files[entry.name] = entry.data;
        }
        EXPECT_EQ(files.size(), 10U);
        const Json patch = Json::parse(files["patches/net.pellaromc.plix.json"]);
        EXPECT_EQ(patch["version"], version);
        EXPECT_EQ(patch["+agents"][0]["name"], "net.pellaromc:plix:" + version);
        EXPECT_EQ(Json::parse(files["mmc-pack.json"])["components"].back()["cachedVersion"],
                  version);
        EXPECT_EQ(std::count(files["instance.cfg"].begin(), files["instance.cfg"].end(), '\n'), 7);
        EXPECT_EQ(outside_target(), before);
    }
}

// On a server the Plix version names the agent jar under libraries/.
TEST_F(HostileData, PlixVersionOfAServerStaysInTheLibraries) {
    const fs::path plix_dir = target() / "libraries/net/pellaromc/plix";
    const auto refused = [](const std::string& shown) {
        return "Plix version " + shown + " would be written outside the libraries directory";
    };
    const auto unstorable = [](const std::string& shown, const std::string& reason) {
        return "Plix version " + shown + " cannot be written as net/pellaromc/plix/plix-" + shown +
               ".jar in the libraries directory: " + reason;
    };
    const std::vector<Case> cases = {
        {"parent path", "/../../../../../../sibling/evil",
         refused("/../../../../../../sibling/evil")},
        {"backslashes", "..\\..\\..\\..\\..\\..\\sibling\\evil",
         refused("..\\..\\..\\..\\..\\..\\sibling\\evil")},
        {"nul", std::string("1\0", 2), unstorable("1\\x00", "it holds a control character")},
        {"line break", "1.2.0\nname=evil",
         unstorable("1.2.0\\nname=evil", "it holds a control character")},
        // The server directory may be copied to Windows.
        {"backslash", "1\\x", unstorable("1\\x", "it holds a backslash")},
        {"colon", "1:x",
         unstorable("1:x", R"(it holds ":", which Windows does not allow in a name)")},
        {"device", "1/nul", unstorable("1/nul", R"("nul.jar" is a device name on Windows)")},
        {"trailing dot", "1./x",
         unstorable("1./x", R"("plix-1." ends in a dot, which Windows drops)")},
        {"long", k_long,
         "Failed to download library: " + (plix_dir / ("plix-" + k_long + ".jar")).string() +
             ": File name too long (os error 36)"},
    };
    const Files before = outside_target();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.serve(k_plix_version, Json{{"version", c.text}, {"isSnapshot", false}}.dump());
        expect_error(run(server_args()), c.want);
        EXPECT_FALSE(fs::exists(target() / "fabric-server-launch.jar"));
        EXPECT_EQ(outside_target(), before);
    }
    // "plix-" + an absolute path is a relative path: it stays below the libraries.
    const std::string absolute = (sibling() / "evil").string();
    m_service.serve(k_plix_version, Json{{"version", absolute}, {"isSnapshot", false}}.dump());
    const ProcessResult result = run(server_args());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(read_file(plix_dir / ("plix-" + absolute + ".jar")),
              fetch("/api/maven/latest/file/releases/net/pellaromc/plix"));
    EXPECT_EQ(outside_target(), before);
}

// A server library's maven name becomes its path under libraries/.
TEST_F(HostileData, ServerLibraryNamesThatLeaveTheLibraries) {
    const std::string absolute = (sibling() / "evil").string();
    const auto refused = [](const std::string& name, const std::string& path) {
        return "Library " + name + " would be written outside the libraries directory: " + path;
    };
    // The version appears twice in the URL: 3000 characters keep it within the service's URI limit.
    const std::string long_version(3000, 'x');
    const std::string long_jar = "g/x/" + long_version + "/x-" + long_version + ".jar";
    // Served, so that the long name reaches the file system.
    m_service.serve("/releases/" + long_jar, "a jar");
    const std::vector<Case> cases = {
        {"absolute", absolute + ":x:1", refused(absolute + ":x:1", absolute + "/x/1/x-1.jar")},
        {"backslashes", "g:x:..\\..\\..\\..\\sibling",
         refused("g:x:..\\..\\..\\..\\sibling",
                 "g/x/..\\..\\..\\..\\sibling/x-..\\..\\..\\..\\sibling.jar")},
        {"long", "g:x:" + long_version,
         "Failed to download library: " + (target() / "libraries/g/x" / long_version).string() +
             ": File name too long (os error 36)"},
    };
    const Files before = outside_target();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve_server_profile_with_library(c.text);
        expect_error(run(server_args()), c.want);
        EXPECT_FALSE(fs::exists(target() / "fabric-server-launch.jar"));
        EXPECT_EQ(outside_target(), before);
    }
}

// A server directory may be copied to Windows, so its library paths must be names that Windows
// can store, on every system. The check comes before the first download: nothing is written.
TEST_F(HostileData, ServerLibraryNamesThatWindowsCannotStore) {
    const auto refused = [](const std::string& name, const std::string& path,
                            const std::string& reason) {
        return "Library " + name + " cannot be written as " + path +
               " in the libraries directory: " + reason;
    };
    const std::string control = "it holds a control character";
    const std::vector<Case> cases = {
        {"nul", std::string("g:x:1\0", 6),
         refused("g:x:1\\x00", "g/x/1\\x00/x-1\\x00.jar", control)},
        {"line break", "g:x:1\n2", refused("g:x:1\\n2", "g/x/1\\n2/x-1\\n2.jar", control)},
        {"backslash", "g:x:1\\2",
         refused("g:x:1\\2", "g/x/1\\2/x-1\\2.jar", "it holds a backslash")},
        // A fourth part stays in the version, where its ":" would name an alternate data stream.
        {"classifier", "g:x:1:natives",
         refused("g:x:1:natives", "g/x/1:natives/x-1:natives.jar",
                 R"(it holds ":", which Windows does not allow in a name)")},
        {"asterisk", "g:x*:1",
         refused("g:x*:1", "g/x*/1/x*-1.jar",
                 R"(it holds "*", which Windows does not allow in a name)")},
        {"device", "g:con:1",
         refused("g:con:1", "g/con/1/con-1.jar", R"("con" is a device name on Windows)")},
        {"device in the group", "org.aux:x:1",
         refused("org.aux:x:1", "org/aux/x/1/x-1.jar", R"("aux" is a device name on Windows)")},
        {"numbered device", "g:LPT1:1",
         refused("g:LPT1:1", "g/LPT1/1/LPT1-1.jar", R"("LPT1" is a device name on Windows)")},
        {"trailing dot", "g:x:1.",
         refused("g:x:1.", "g/x/1./x-1..jar", R"("1." ends in a dot, which Windows drops)")},
        {"trailing space", "g:x :1",
         refused("g:x :1", "g/x /1/x -1.jar", R"("x " ends in a space, which Windows drops)")},
    };
    const Files before = snapshot(m_temp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve_server_profile_with_library(c.text);
        expect_error(run(server_args()), c.want);
        EXPECT_EQ(snapshot(m_temp.path()), before);
    }
}

// A user folder and remote names outside ASCII are no hazard. Each install writes them byte for
// byte, and the texts that name the files (the agent argument, the registry entry, the instance
// settings) hold the same bytes.
TEST_F(HostileData, NamesOutsideAsciiLandByteForByte) {
    const std::string user = "Zo\xC3\xAB M\xC3\xBCller";                  // Zoë Müller
    const std::string snapshot_id = "20w14\xE2\x88\x9E";                  // 20w14∞
    const std::string group = "net.zo\xC3\xAB", artifact = "m\xC3\xBCl";  // net.zoë, mül
    const std::string home = util::path_text(parent()) + "/" + user;
    const auto names_in = [](const std::string& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(util::path_from_utf8(dir))) {
            names.insert(util::path_text(entry.path().filename()));
        }
        return names;
    };

    // Launcher: the folder as typed, a profile id from the metadata service.
    const std::string launcher = home + "/.minecraft";
    write_file(util::path_from_utf8(launcher + "/launcher_profiles.json"), R"({"profiles":{}})");
    const std::string profile_id = "fabric-loader-0.16.5-" + snapshot_id;
    Json profile = Json::parse(fetch(k_client_profile));
    profile["id"] = profile_id;
    m_service.serve(k_client_profile, profile.dump());
    ProcessResult result =
        run({"client", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir", launcher});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(names_in(launcher + "/versions"), (std::set<std::string>{"1.8.9-gen2", profile_id}));
    const std::string profile_dir = launcher + "/versions/" + profile_id;
    EXPECT_EQ(names_in(profile_dir), (std::set<std::string>{profile_id + ".json", "plix.jar"}));
    const Json written =
        Json::parse(read_file(util::path_from_utf8(profile_dir + "/" + profile_id + ".json")));
    EXPECT_EQ(written["arguments"]["jvm"][0], "-javaagent:" + profile_dir + "/plix.jar");
    const Json registry =
        Json::parse(read_file(util::path_from_utf8(launcher + "/launcher_profiles.json")));
    EXPECT_EQ(registry["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["lastVersionId"], profile_id);

    // Server: a library whose maven name leaves ASCII, below a folder that does too.
    const std::string server = home + "/server";
    const std::string jar_path = "net/zo\xC3\xAB/" + artifact + "/1/" + artifact + "-1.jar";
    m_service.serve(request_path(m_service.base_url() + "/releases/" + jar_path), "a jar");
    serve_server_profile_with_library(group + ":" + artifact + ":1");
    result = run({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir", server});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(names_in(server + "/libraries/net/zo\xC3\xAB"), (std::set<std::string>{artifact}));
    EXPECT_EQ(read_file(util::path_from_utf8(server + "/libraries/" + jar_path)), "a jar");

    // Instances: a game version id from the manifest names the instance, as a zip and a folder.
    offer_game_version(snapshot_id);
    const std::string instance = "Pellaro Gen2 Fabric " + snapshot_id;
    for (bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        std::vector<std::string> args = mmc_args(snapshot_id, zip);
        args.back() = home + "/instances";
        result = run(args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
    EXPECT_EQ(names_in(home + "/instances"), (std::set<std::string>{instance, instance + ".zip"}));
    std::map<std::string, std::string> zipped;
    for (const ZipEntry& entry :
         read_zip_entries(util::path_from_utf8(home + "/instances/" + instance + ".zip"))) {
        zipped[entry.name] = entry.data;
    }
    const std::string cfg =
        read_file(util::path_from_utf8(home + "/instances/" + instance + "/instance.cfg"));
    EXPECT_EQ(zipped["instance.cfg"], cfg);
    EXPECT_NE(cfg.find("\nname=" + instance + "\n"), std::string::npos) << cfg;
    EXPECT_EQ(Json::parse(zipped["mmc-pack.json"])["components"][1]["version"], snapshot_id);
}

// The strict reader refuses depth past 512 levels without recursing into it; the vanilla launch
// JSON is read as text first, and its error carries the fetched text (here 200 000 brackets).
TEST_F(HostileData, JsonNested100000DeepIsRefused) {
    arrange_launcher();
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string nested = "the document is nested deeper than 512 levels at [0][0][0]";
    struct DeepCase {
        std::string path;
        std::string want;
    };
    const std::vector<DeepCase> cases = {
        {k_client_profile,
         "decode error for url (" + m_service.base_url() + k_client_profile + "): " + nested},
        {k_vanilla_json, nested},
    };
    const Files before = snapshot(m_temp.path());
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string normal = fetch(c.path);
        m_service.serve(c.path, deep);
        expect_error(run(client_args()), c.want, Match::start);
        EXPECT_EQ(snapshot(m_temp.path()), before);
        m_service.serve(c.path, normal);
    }
}

// ThreadSanitizer keeps shadow memory several times the size of what the program touches, so the
// program's resident set there is mostly the sanitizer's: about 8 times the plain build's here. A
// program that held the whole body would still pass the limit many times over.
#if defined(__SANITIZE_THREAD__)
constexpr long k_resident_set_factor = 4;
#else
constexpr long k_resident_set_factor = 1;
#endif

// A 200 MiB answer where a JSON document is expected is cut off at the 64 MiB cap, so the program
// never holds more than the cap plus its own working set.
TEST_F(HostileData, HugeJsonBodyIsCutOffAtTheCap) {
    constexpr std::size_t k_body = std::size_t{200} << 20;
    constexpr long k_peak_limit_kib = k_resident_set_factor * 100 * 1024;
    m_service.handle(k_client_profile, [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(k_body, "application/json",
                                      [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                          static const std::string chunk(64 * 1024, ' ');
                                          return sink.write(chunk.data(),
                                                            std::min(length, chunk.size()));
                                      });
    });
    arrange_launcher();
    const Files before = snapshot(m_temp.path());
    TempDir scratch;
    const Measured result = run_measured(client_args(), m_service.base_url(), scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(k_error) + "body error for url (" + m_service.base_url() +
                              k_client_profile +
                              "): the response body is larger than the limit of 67108864 bytes\n");
    EXPECT_LT(result.peak_kib, k_peak_limit_kib);
    EXPECT_EQ(snapshot(m_temp.path()), before);
    std::cout << "[hostile] peak resident set with a 200 MiB body: " << result.peak_kib / 1024
              << " MiB\n";
}

}  // namespace
}  // namespace pellaro::testing
