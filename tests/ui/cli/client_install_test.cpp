// Official-launcher installations made by the real program against the fixture service: the two
// version folders byte for byte, the agent argument, the registry entry and its error messages,
// a second install, and failures that leave the user's folders as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "actions/client/install_expectations.hpp"
#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
namespace expect = testing::client;
using Json = nlohmann::ordered_json;

// When both registries are present the install changes this one and leaves the plain one alone, as
// the first test below checks by writing both.
constexpr std::string_view k_store_file = "launcher_profiles_microsoft_store.json";
constexpr std::string_view k_plain_file = "launcher_profiles.json";
// Serves as a whole route, for counting requests and for injecting a fault, and as the text an
// error message has to contain.
constexpr std::string_view k_plix_path = "/api/maven/latest/file/releases/net/pellaromc/plix";

// Each test gets its own temporary folder but shares the service. Routes and faults set on the
// service therefore outlive the test that set them: clear a fault again, and serve changed answers
// only on a route that other tests don't use.
class ClientInstall : public ::testing::Test {
  protected:
    // One service for the suite: stopping one waits for its idle connections to time out.
    static void SetUpTestSuite() { s_service = std::make_unique<FixtureService>(); }
    static void TearDownTestSuite() { s_service.reset(); }

    // m_temp is already built when this body runs, so dir() can be used. The launcher folder has
    // to exist because the install refuses a missing one, and the request log is emptied so that
    // counts don't include earlier tests' requests.
    ClientInstall() {
        fs::create_directory(dir());
        s_service->clear_requests();
    }

    // For command lines that install() can't express, such as another loader version, a relative
    // --dir or a different working directory.
    ProcessResult run(std::vector<std::string> args, ProcessOptions options = {}) {
        return run_cli(args, s_service->base_url(), std::move(options));
    }
    // client -m 1.8.9 --loader-version 0.16.5 --dir <dir>, then `extra`.
    ProcessResult install(std::vector<std::string> extra = {}) {
        // The loader version is pinned because the profile folder's name depends on it: with
        // 0.16.4 the id becomes fabric-loader-0.16.4-1.8.9, and profile_file() and agent() would
        // point at the wrong folder.
        std::vector<std::string> args = {"client", "-m",    "1.8.9",       "--loader-version",
                                         "0.16.5", "--dir", dir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    fs::path dir() const { return m_temp / "launcher"; }
    fs::path versions() const { return dir() / "versions"; }
    // A version's folder and the JSON file in it carry the same name, so the id appears twice in
    // the path.
    fs::path profile_file() const {
        return versions() / expect::k_profile_id / (std::string(expect::k_profile_id) + ".json");
    }
    fs::path vanilla_file() const {
        return versions() / expect::k_vanilla_name /
               (std::string(expect::k_vanilla_name) + ".json");
    }
    // Built from dir() exactly as install() passes it, since the program writes the path into the
    // argument as it was typed. A test that passes --dir in another form has to build its own
    // expected text.
    std::string agent() const {
        return "-javaagent:" + (versions() / expect::k_profile_id / "plix.jar").string();
    }
    void put_registry(std::string_view name, const std::string& text) {
        write_file(dir() / name, text);
    }
    std::string registry(std::string_view name) const { return read_file(dir() / name); }

    // Held by pointer so that the service starts in SetUpTestSuite and stops in TearDownTestSuite,
    // not during the program's static initialisation and destruction.
    static inline std::unique_ptr<FixtureService> s_service;
    TempDir m_temp;
};

TEST_F(ClientInstall, InstallsBothFoldersAndTheStoreRegistryEntry) {
    const std::string plain = R"({"profiles":{},"untouched":true})";
    put_registry(k_plain_file, plain);
    // Spread over five lines and already holding an entry, so the checks below can see both the
    // change of layout and whether the other entry survives.
    put_registry(k_store_file, "{\n  \"profiles\": {\n    \"other\": {\"name\": \"x\"}\n  }\n}\n");

    const ProcessResult result = install();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(k_success)) << result.out;
    EXPECT_EQ(line_count(result.out), 4U) << result.out;
    // Standard error is a pipe here, not a terminal: the progress bar stays hidden and draws
    // nothing, and a successful run has nothing to say there.
    EXPECT_EQ(result.err, "");

    const std::string id(expect::k_profile_id);
    const std::string vanilla(expect::k_vanilla_name);
    // The whole listing is compared, with folders marked by a trailing slash, so a leftover
    // temporary file or an extra folder fails here too.
    EXPECT_EQ(tree(versions()),
              (std::vector<std::string>{vanilla + "/", vanilla + "/" + vanilla + ".json", id + "/",
                                        id + "/" + id + ".json", id + "/plix.jar"}));
    EXPECT_EQ(read_file(profile_file()),
              expect::expected_profile_text(s_service->base_url(), agent()));
    EXPECT_EQ(read_file(vanilla_file()),
              expect::expected_vanilla_text(*s_service, "1.8.9", vanilla));
    EXPECT_EQ(read_file(versions() / id / "plix.jar"), expect::plix_jar());

    EXPECT_EQ(registry(k_plain_file), plain);
    const std::string text = registry(k_store_file);
    // No newline is left: the registry is written back in compact form, without a final line
    // break. Later tests rely on this when they compare the file with dump().
    EXPECT_EQ(line_count(text), 0U);
    const Json document = Json::parse(text);
    // ordered_json keeps the order of the file, so this list shows that the new entry goes after
    // the existing one. The default json type would sort the keys and put "Pellaro..." before
    // "other", as capitals sort first.
    std::vector<std::string> names;
    for (const auto& [key, value] : document["profiles"].items()) {
        names.push_back(key);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"other", "Pellaro Gen2 Fabric 1.8.9"}));
    const Json& entry = document["profiles"]["Pellaro Gen2 Fabric 1.8.9"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        keys.push_back(key);
    }
    // The exact list also shows what is left out: without --game-dir the entry has no gameDir key.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "created", "lastUsed", "icon",
                                              "lastVersionId"}));
    EXPECT_EQ(entry["lastVersionId"], id);
    EXPECT_TRUE(entry["icon"].get<std::string>().starts_with("data:image/png;base64,"));
}

TEST_F(ClientInstall, ExcludePlixWritesNoAgent) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    const ProcessResult result = install({"--exclude-plix"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string id(expect::k_profile_id);
    EXPECT_EQ(tree(versions() / id), std::vector<std::string>{id + ".json"});
    EXPECT_EQ(read_file(profile_file()), expect::expected_profile_text(s_service->base_url(), ""));
    // The agent is not even downloaded. Zero is a fair expectation only because the constructor
    // emptied the log; other tests fetch this route from the same service.
    EXPECT_EQ(s_service->request_count(std::string(k_plix_path)), 0U);
}

TEST_F(ClientInstall, RelativeDirectoryShowsInTheAgentAsTyped) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    ProcessOptions options;
    // From this folder "launcher" names the same place as dir(), so profile_file() still finds the
    // result by its full path.
    options.cwd = m_temp.path();
    const ProcessResult result =
        run({"client", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir", "launcher"}, options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // The agent path stays relative, starting with launcher/versions, unlike a relative
    // --game-dir, which is stored as an absolute path.
    EXPECT_EQ(
        read_file(profile_file()),
        expect::expected_profile_text(
            s_service->base_url(),
            "-javaagent:" +
                (fs::path("launcher") / "versions" / expect::k_profile_id / "plix.jar").string()));
}

TEST_F(ClientInstall, SecondInstallReplacesFoldersAndUpdatesTheEntryOnly) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    ASSERT_EQ(install().status, 0);
    // A stray file in the version folder shows whether the second install replaces the folder as a
    // whole or only overwrites its own files.
    write_file(versions() / expect::k_profile_id / "user.txt", "mine");
    // The edited document is both the input of the next install and the text expected after it, so
    // keep every later change to it in step with what the install should do.
    Json document = Json::parse(registry(k_plain_file));
    document["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["javaArgs"] = "-Xmx4G";
    document["settings"] = Json{{"keepLauncherOpen", true}};
    put_registry(k_plain_file, document.dump());

    const ProcessResult again = install();
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_FALSE(fs::exists(versions() / expect::k_profile_id / "user.txt"));
    EXPECT_EQ(read_file(profile_file()),
              expect::expected_profile_text(s_service->base_url(), agent()));
    // Byte for byte the same: the version id has not changed, so nothing else may either,
    // including the created and lastUsed values from the first run and the user's javaArgs and
    // settings.
    EXPECT_EQ(registry(k_plain_file), document.dump());

    const ProcessResult other = run({"client", "-m", "1.8.9", "--loader-version", "0.16.4", "--dir",
                                     dir().string(), "--exclude-plix"});
    ASSERT_EQ(other.status, 0) << other.out << other.err;
    // Assigning to a key that exists keeps its place in ordered_json, so dump() still matches the
    // file's key order and differs in this value alone.
    document["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["lastVersionId"] =
        "fabric-loader-0.16.4-1.8.9";
    EXPECT_EQ(registry(k_plain_file), document.dump());
}

// --profile-name names the entry and is its key; --game-dir typed relative lands absolute, taken
// from where the command ran, and the folder is made. A second install under that name changes
// only what it starts.
TEST_F(ClientInstall, NamedProfileWithARelativeGameFolder) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    // Kept apart from the launcher folder, so a relative game folder resolved against --dir
    // instead of the working directory would end up elsewhere and fail the checks.
    const fs::path work = m_temp / "work";
    fs::create_directory(work);
    ProcessOptions options;
    options.cwd = work;
    const ProcessResult result =
        run({"client", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir", dir().string(),
             "--profile-name", "Old Times", "--game-dir", "games/old"},
            options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::is_directory(work / "games" / "old"));
    Json document = Json::parse(registry(k_plain_file));
    ASSERT_EQ(document["profiles"].size(), 1U);
    // A reference into document: the edits through it below change what document.dump() returns.
    // Don't reassign document or add profiles while it is in use, as ordered_json may move its
    // elements when it grows.
    Json& entry = document["profiles"]["Old Times"];
    EXPECT_EQ(entry["name"], "Old Times");
    EXPECT_EQ(entry["lastVersionId"], expect::k_profile_id);
    EXPECT_EQ(entry["gameDir"], (work / "games" / "old").string());

    // The key stays "Old Times" while the displayed name changes. The next install has to find the
    // entry by its key and must not put the old name or icon back.
    entry["name"] = "Renamed";
    entry["icon"] = "Grass";
    entry["javaArgs"] = "-Xmx4G";
    put_registry(k_plain_file, document.dump());
    // Runs without --game-dir, so the comparison below also shows that a stored gameDir survives
    // an install that doesn't mention one.
    const ProcessResult again = run({"client", "-m", "1.8.9", "--loader-version", "0.16.4", "--dir",
                                     dir().string(), "--profile-name", "Old Times"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    entry["lastVersionId"] = "fabric-loader-0.16.4-1.8.9";
    EXPECT_EQ(registry(k_plain_file), document.dump());
}

// Names and folders that the install cannot use end the run before any request: an empty value
// is the parser's usage error, the rest the installer's message.
TEST_F(ClientInstall, UnusableProfileSettingsAreRefusedBeforeAnything) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    write_file(m_temp / "a file", "");
    // Covers the whole temporary folder, not just the launcher, so a game folder made too early
    // would show. It lists names only, which is why the registry's text is checked separately in
    // the loop.
    const std::vector<std::string> before = tree(m_temp.path());
    struct Case {
        std::string name;
        std::vector<std::string> extra;
        int status;
        std::string out;  // for status 1
    };
    // Status 2 reports on standard error, status 1 on standard output with the error prefix. In
    // the tab case the argument holds a real tab, while the message shows it escaped as a
    // backslash and a t.
    const std::vector<Case> cases = {
        {"empty name", {"--profile-name", ""}, 2, ""},
        {"empty game folder", {"--game-dir="}, 2, ""},
        {"a tab in the name",
         {"--profile-name", "a\tb"},
         1,
         "The launcher profile name \"a\\tb\" holds control characters or bytes that are not "
         "UTF-8"},
        {"a name too long",
         {"--profile-name", std::string(300, 'x')},
         1,
         "The launcher profile name is 300 characters long; at most 256 are allowed"},
        {"a file as the game folder",
         {"--game-dir", (m_temp / "a file").string()},
         1,
         "The game folder " + (m_temp / "a file").string() + " is not a folder"},
        {"no profile to carry them",
         {"--generate-profile", "false", "--profile-name", "Mine"},
         1,
         "A profile name or a game folder was given, but no launcher profile is to be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_service->clear_requests();
        const ProcessResult result = install(c.extra);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        if (c.status == 1) {
            EXPECT_EQ(result.out, std::string(k_error) + c.out + "\n");
        } else {
            EXPECT_NE(result.err.find("error: "), std::string::npos) << result.err;
        }
        EXPECT_TRUE(s_service->requests().empty());
        EXPECT_EQ(tree(m_temp.path()), before);
        EXPECT_EQ(registry(k_plain_file), R"({"profiles":{}})");
    }
}

TEST_F(ClientInstall, GenerateProfileFalseLeavesTheRegistryAlone) {
    // No registry was written first. That would fail a normal install, as the "none" case of the
    // next test shows, but here the file is neither needed nor created.
    const ProcessResult result = install({"--generate-profile", "false"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::exists(profile_file()));
    EXPECT_FALSE(fs::exists(dir() / k_plain_file));
}

// A registry that cannot take the entry fails the install before the old version folders go:
// the earlier install, with a file the user put into it, stays as it was.
TEST_F(ClientInstall, RegistryErrorsComeBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::optional<std::string> contents;  // absent: no registry file at all
        std::string message;
    };
    // Each case gets one step further than a plain read: bytes that are not UTF-8 fail as a read
    // error, broken JSON as a parse error, and valid JSON of the wrong shape gets a message about
    // the part that is wrong.
    const std::vector<Case> cases = {
        {"none", std::nullopt, "Could not find a launcher_profiles json!"},
        {"empty", "", "Failed to parse launcher_profiles.json json"},
        {"not utf-8", "{\"profiles\":{\"\xff\":{}}}", "Failed to read launcher_profiles.json"},
        {"not json", "{\"profiles\":", "Failed to parse launcher_profiles.json json"},
        {"no profiles", "{}", "Invalid launcher_profiles.json file!"},
        {"profiles array", R"({"profiles":[]})", "\"profiles\" field must be an object"},
        {"entry a string", R"({"profiles":{"Pellaro Gen2 Fabric 1.8.9":"x"}})",
         "Cannot update profile of name Pellaro Gen2 Fabric 1.8.9 because it is not an object!"},
    };
    put_registry(k_plain_file, R"({"profiles":{}})");
    ASSERT_EQ(install({"--exclude-plix"}).status, 0);
    write_file(profile_file().parent_path() / "mine.txt", "user's");
    // Taken once, before the loop, since no case may change the folders; damage done by one case
    // would also show in the cases after it.
    const std::vector<std::string> before = tree(versions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the "none" case, which writes no file of its own: the valid registry from the
        // install above would otherwise still be there and the run would succeed.
        fs::remove(dir() / k_plain_file);
        if (c.contents) {
            put_registry(k_plain_file, *c.contents);
        }
        const ProcessResult result = install({"--exclude-plix"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, std::string(k_error) + c.message + "\n");
        EXPECT_EQ(tree(versions()), before);
        if (c.contents) {
            EXPECT_EQ(registry(k_plain_file), *c.contents);
        }
    }
}

TEST_F(ClientInstall, MissingDirectoryFailsBeforeAnyLaunchProfileRequest) {
    const fs::path missing = m_temp / "nowhere";
    const ProcessResult result =
        run({"client", "-m", "1.8.9", "--dir", missing.string(), "--loader-version", "0.16.5"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(k_error) + "The directory " + missing.string() +
                              " does not exist. Make sure you selected the correct folder and "
                              "that you have started the game at least once before.\n");
    // Other requests are allowed before the folder is checked; only the launch profile and the
    // /vendor/ routes must not have been asked for.
    for (const std::string& path : s_service->requests()) {
        EXPECT_FALSE(path.ends_with("/profile/json")) << path;
        EXPECT_FALSE(path.starts_with("/vendor/")) << path;
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ClientInstall, FailuresBeforeWritingLeaveTheOldInstallation) {
    put_registry(k_plain_file, R"({"profiles":{}})");
    ASSERT_EQ(install().status, 0);
    const std::vector<std::string> before = tree(dir());
    const std::string registry_before = registry(k_plain_file);

    s_service->fault(std::string(k_plix_path), Fault::not_found);
    const ProcessResult plix = install();
    // Cleared straight after the run and before the checks, because the service is shared and
    // later tests need to download from this route.
    s_service->clear_fault(std::string(k_plix_path));
    EXPECT_EQ(plix.status, 1);
    EXPECT_TRUE(plix.out.starts_with(k_error)) << plix.out;
    EXPECT_EQ(line_count(plix.out), 1U) << plix.out;
    EXPECT_NE(plix.out.find(std::string(k_plix_path)), std::string::npos) << plix.out;
    EXPECT_EQ(tree(dir()), before);
    EXPECT_EQ(registry(k_plain_file), registry_before);

    // Generation 3 and loader 0.16.4: a route no other test asks for.
    s_service->serve("/v3/versions/gen3/fabric-loader/1.8.9/0.16.4/profile/json",
                     R"({"id":"../../outside","libraries":[]})");
    // From launcher/versions the id "../../outside" climbs two levels and would land in m_temp /
    // "outside". That is beyond what tree(dir()) lists, hence the separate check that this path
    // doesn't exist.
    const ProcessResult unsafe = run({"client", "-m", "1.8.9", "--gen", "3", "--loader-version",
                                      "0.16.4", "--dir", dir().string()});
    EXPECT_EQ(unsafe.status, 1);
    EXPECT_EQ(unsafe.out, std::string(k_error) +
                              "The version name \"../../outside\" sent by the server is not a "
                              "plain folder name in " +
                              versions().string() + "; nothing was installed\n");
    EXPECT_EQ(tree(dir()), before);
    EXPECT_FALSE(fs::exists(m_temp / "outside"));
    EXPECT_EQ(registry(k_plain_file), registry_before);
}

}  // namespace
}  // namespace pellaro::testing
