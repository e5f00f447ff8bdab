/*
 * Runs whole client installs against a fixture service and a temporary launcher folder, then
 * checks the files written, the requests made, the progress sent and the error texts. The fixture
 * points the endpoints at its own service and fills in one default set of inputs; a test changes
 * the inputs, a served body or the folder before it installs. Most tests go through the fixture's
 * install(), which collects the progress once the install has returned. The lock test runs the
 * install on a second thread instead, because it must watch the progress while the install is
 * still waiting.
 */
#include "actions/client/client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "actions/client/install_expectations.hpp"
#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
namespace expect = testing::client;
using Json = nlohmann::ordered_json;
using testing::read_file;
using testing::tree;

// The request that the fixture's default inputs lead to: generation 2, game 1.8.9, loader 0.16.5.
// Tests serve other bodies or faults under this path, so it has to change together with those
// inputs.
constexpr std::string_view k_profile_path =
    "/v3/versions/gen2/fabric-loader/1.8.9/0.16.5/profile/json";
constexpr std::string_view k_plix_path = "/api/maven/latest/file/releases/net/pellaromc/plix";

::testing::AssertionResult succeeded(const Status& status) {
    // As an assertion result, a failed install prints its error message instead of a bare "false".
    if (status) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << status.error().message();
}

// GoogleTest builds a new fixture object for each test, so changed inputs, served bodies and files
// do not carry over to the next one.
class ClientInstallTest : public ::testing::Test {
  protected:
    ClientInstallTest() {
        // Each fixture has a service of its own, so the endpoints are set again here, before any
        // install can make a request.
        net::testing::override_endpoints(m_service.endpoints());
        m_inputs.game_version.id = "1.8.9";
        m_inputs.game_version.type = "release";
        m_inputs.game_version.url = m_service.vendor_url() + "/v1/packages/1.8.9.json";
        m_inputs.intermediary_version.version = "1.8.9";
        m_inputs.loader = net::LoaderType::fabric;
        m_inputs.loader_version.version = "0.16.5";
        m_inputs.generation = 2;
    }

    // The install runs to its end on this thread before anything is received, so the channel has
    // to hold all updates meanwhile. A test that must act during the install cannot use this
    // helper.
    Status install(const fs::path& dir, GenerateProfile profile = GenerateProfile::yes,
                   IncludePlix plix = IncludePlix::yes, const ProfileSettings& settings = {}) {
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        const auto result = client::install(sender, m_inputs, dir, profile, plix, settings);
        m_progress.clear();
        // The loop below ends when recv() comes back empty, which needs a closed channel: with the
        // sender open it would wait for more.
        sender.close();
        while (auto update = receiver.recv()) {
            m_progress.push_back(std::move(*update));
        }
        // Checked only after the progress is drained, so that tests can also see how far a failed
        // install got.
        if (!result) {
            return std::unexpected(result.error());
        }
        m_report = std::move(*result);
        return {};
    }
    // What the last install that succeeded reported.
    actions::InstallReport m_report;

    // Every call writes an empty registry over the one that is there. Call it once at the start of
    // a test: a later call would wipe the entries of earlier installs or a registry broken on
    // purpose.
    fs::path launcher_dir() {
        testing::write_file(m_temp / "launcher_profiles.json", R"({"profiles":{}})");
        return m_temp.path();
    }

    // Right only while the profile has the default id. A test that installs another version builds
    // its own path.
    fs::path profile_file() const {
        return m_temp / "versions" / expect::k_profile_id /
               (std::string(expect::k_profile_id) + ".json");
    }

    // Built from the directory as the install was given it, not from m_temp, because a relative
    // directory is expected to stay relative in the argument.
    std::string agent_argument(const fs::path& dir) const {
        return "-javaagent:" + (dir / "versions" / expect::k_profile_id / "plix.jar").string();
    }

    testing::FixtureService m_service;
    testing::TempDir m_temp;
    InstallInputs m_inputs;
    // The updates of the latest install() call, failed or not; earlier ones are cleared.
    std::vector<ProgressUpdate> m_progress;
};

TEST_F(ClientInstallTest, WritesBothFoldersAndTheRegistryEntry) {
    const fs::path dir = launcher_dir();
    ASSERT_TRUE(succeeded(install(dir)));

    const std::string id(expect::k_profile_id);
    const std::string vanilla(expect::k_vanilla_name);
    // The whole listing is compared, so a stray temporary file fails the test as well. Names that
    // end in a slash are folders.
    EXPECT_EQ(tree(m_temp / "versions"),
              (std::vector<std::string>{vanilla + "/", vanilla + "/" + vanilla + ".json", id + "/",
                                        id + "/" + id + ".json", id + "/plix.jar"}));
    EXPECT_EQ(read_file(profile_file()),
              expect::expected_profile_text(m_service.base_url(), agent_argument(dir)));
    EXPECT_EQ(read_file(m_temp / "versions" / vanilla / (vanilla + ".json")),
              expect::expected_vanilla_text(m_service, "1.8.9", vanilla));
    EXPECT_EQ(read_file(m_temp / "versions" / id / "plix.jar"), expect::plix_jar());

    const Json registry = Json::parse(read_file(m_temp / "launcher_profiles.json"));
    // The launcher finds the version to start by this id, so it must equal the name of the
    // profile's folder under "versions".
    EXPECT_EQ(registry["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["lastVersionId"], id);
}

TEST_F(ClientInstallTest, ProgressFractionsAndTexts) {
    const fs::path dir = launcher_dir();
    ASSERT_TRUE(succeeded(install(dir)));
    struct Want {
        float fraction;
        std::string text;
    };
    // Five steps of a fifth each; the first text names the game, the loader and the target
    // directory as given.
    const std::vector<Want> wants = {
        {0.2F, "Installing client for 1.8.9 using Fabric Loader 0.16.5 to " + dir.string()},
        {0.4F, "Fetching launch jsons..."},
        {0.6F, "Setting up destination..."},
        {0.8F, "Creating Files..."},
        {1.0F, "Done!"},
    };
    // Fatal, because the loop indexes m_progress by the positions in `wants`.
    ASSERT_EQ(m_progress.size(), wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        SCOPED_TRACE(wants[i].text);
        // An exact comparison of floats: a fraction that is computed and rounds differently from
        // these literals fails.
        EXPECT_EQ(m_progress[i].fraction, wants[i].fraction);
        EXPECT_EQ(m_progress[i].text, wants[i].text);
    }
}

TEST_F(ClientInstallTest, MissingDirectoryFailsBeforeAnyRequestOrProgress) {
    const fs::path dir = m_temp / "no such launcher";
    const Status result = install(dir);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "The directory " + dir.string() +
                  " does not exist. Make sure you selected the correct folder and that you have "
                  "started the game at least once before.");
    // A normal install sends its first update at 0.2, so an empty list shows that the directory is
    // checked before that. The last check shows that the missing directory is not created either.
    EXPECT_TRUE(m_progress.empty());
    EXPECT_TRUE(m_service.requests().empty());
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ClientInstallTest, WithoutPlixOnlyTheProfileJson) {
    const fs::path dir = launcher_dir();
    ASSERT_TRUE(succeeded(install(dir, GenerateProfile::yes, IncludePlix::no)));
    const std::string id(expect::k_profile_id);
    EXPECT_EQ(tree(m_temp / "versions" / id), std::vector<std::string>{id + ".json"});
    // The empty agent argument stands for a profile without any -javaagent entry.
    EXPECT_EQ(read_file(profile_file()), expect::expected_profile_text(m_service.base_url(), ""));
    // The jar must not be requested at all, rather than fetched and then left out.
    EXPECT_EQ(m_service.request_count(std::string(k_plix_path)), 0U);
}

TEST_F(ClientInstallTest, WithoutProfileTheRegistryIsNotNeeded) {
    // The uneven spacing and the extra key are there to expose a rewrite: parsing this text and
    // writing it out again would hardly give the same bytes.
    const std::string registry = R"({"profiles":{}, "kept": "as is"})";
    testing::write_file(m_temp / "launcher_profiles.json", registry);
    // The time catches what the text cannot, a registry written again with the same content.
    const auto before = fs::last_write_time(m_temp / "launcher_profiles.json");
    ASSERT_TRUE(succeeded(install(m_temp.path(), GenerateProfile::no)));
    EXPECT_EQ(read_file(m_temp / "launcher_profiles.json"), registry);
    EXPECT_EQ(fs::last_write_time(m_temp / "launcher_profiles.json"), before);

    // Without a profile to create, a launcher folder that has no registry at all is accepted too.
    fs::remove(m_temp / "launcher_profiles.json");
    EXPECT_TRUE(succeeded(install(m_temp.path(), GenerateProfile::no)));
}

TEST_F(ClientInstallTest, AgentGoesFirstInJvmWhereverThereIsOne) {
    const fs::path dir = launcher_dir();
    // dump() adds the quotes and escapes the backslashes of a Windows path, so the result can be
    // pasted into the expected JSON text.
    const std::string agent = Json(agent_argument(dir)).dump();
    // The files are compared as text, so the order of the keys counts: id, inheritsFrom,
    // libraries, then arguments.
    const std::string head = R"({"id":"fabric-loader-0.16.5-1.8.9","inheritsFrom":"1.8.9-gen2",)";
    const std::string libraries =
        R"("libraries":[)" + expect::extra_libraries(m_service.base_url()) + "]";
    struct Case {
        std::string name;
        std::string served;  // after "id", "inheritsFrom" and "libraries":[]
        std::string written;
    };
    // An existing "jvm" array gets the agent at index 0, so ["-Xmx2G"] becomes [agent, "-Xmx2G"].
    // Missing "arguments" or "jvm" are created, "jvm" after the keys already there, as in
    // {"game":["--demo"],"jvm":[agent]}. Values of another type, such as a string or null, are
    // written back as they were served.
    const std::vector<Case> cases = {
        {"jvm with one element", R"(,"arguments":{"jvm":["-Xmx2G"]})",
         R"(,"arguments":{"jvm":[)" + agent + R"(,"-Xmx2G"]})"},
        {"no arguments", "", R"(,"arguments":{"jvm":[)" + agent + "]}"},
        {"arguments without jvm", R"(,"arguments":{"game":["--demo"]})",
         R"(,"arguments":{"game":["--demo"],"jvm":[)" + agent + "]}"},
        {"arguments a string", R"(,"arguments":"-Xmx2G")", R"(,"arguments":"-Xmx2G")"},
        {"arguments null", R"(,"arguments":null)", R"(,"arguments":null)"},
        {"jvm not an array", R"(,"arguments":{"jvm":"-Xmx2G"})",
         R"(,"arguments":{"jvm":"-Xmx2G"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case serves an empty "libraries" list, while the written profile must hold the
        // extra libraries, whatever became of the arguments.
        m_service.serve(std::string(k_profile_path), head + R"("libraries":[])" + c.served + "}");
        ASSERT_TRUE(succeeded(install(dir)));
        EXPECT_EQ(read_file(profile_file()), head + libraries + c.written + "}");
        // The jar is expected in the three cases without an agent argument as well.
        EXPECT_EQ(read_file(m_temp / "versions" / expect::k_profile_id / "plix.jar"),
                  expect::plix_jar());
    }
}

// Worked from a folder below the launcher's, so that the path leads up: a Windows test's temp
// folder is on another drive than the build.
TEST_F(ClientInstallTest, AgentPathKeepsARelativeDirectoryAsTyped) {
    // Called for the registry it writes; the path it returns is not used, as the install gets a
    // relative one.
    launcher_dir();
    // The current directory belongs to the whole process, so it has to be put back before the test
    // ends and its temporary folder goes.
    const fs::path previous = fs::current_path();
    fs::create_directories(m_temp / "work" / "deeper");
    fs::current_path(m_temp / "work" / "deeper");
    const fs::path relative = fs::relative(m_temp.path(), fs::current_path());
    EXPECT_EQ(relative, fs::path("..") / "..");
    // Kept in a bool instead of asserted here: a failed ASSERT returns from the test at once and
    // would skip the restore on the next line.
    const bool installed = succeeded(install(relative));
    fs::current_path(previous);
    ASSERT_TRUE(installed);
    const Json profile = Json::parse(read_file(profile_file()));
    // With "/" as separator the argument reads "-javaagent:../../versions/<profile id>/plix.jar",
    // not the absolute path it resolves to.
    EXPECT_EQ(profile["arguments"]["jvm"][0], agent_argument(relative));
}

TEST_F(ClientInstallTest, SecondInstallReplacesBothFolders) {
    const fs::path dir = launcher_dir();
    ASSERT_TRUE(succeeded(install(dir)));
    const fs::path profile_dir = m_temp / "versions" / expect::k_profile_id;
    const fs::path vanilla_dir = m_temp / "versions" / expect::k_vanilla_name;
    // One foreign file goes into each folder that the install replaces, and one into a version it
    // has no business with. Only the last may survive.
    testing::write_file(profile_dir / "mine.txt", "user file");
    testing::write_file(vanilla_dir / "natives/x.so", "user file");
    testing::write_file(m_temp / "versions/1.14.4/1.14.4.json", "another version");

    // Leaving Plix out this time shows that the jar of the first install goes with its old folder.
    ASSERT_TRUE(succeeded(install(dir, GenerateProfile::yes, IncludePlix::no)));
    EXPECT_FALSE(fs::exists(profile_dir / "mine.txt"));
    EXPECT_FALSE(fs::exists(profile_dir / "plix.jar"));
    EXPECT_FALSE(fs::exists(vanilla_dir / "natives"));
    EXPECT_EQ(read_file(m_temp / "versions/1.14.4/1.14.4.json"), "another version");
    EXPECT_EQ(read_file(profile_file()), expect::expected_profile_text(m_service.base_url(), ""));
}

TEST_F(ClientInstallTest, WithoutGenerationTheStableOneNamesEverything) {
    const fs::path dir = launcher_dir();
    // With no generation in the inputs, the request path has no "gen2" part, yet the folder, the
    // profile text and the registry entry must still carry generation 2.
    m_inputs.generation.reset();
    ASSERT_TRUE(succeeded(install(dir)));
    EXPECT_EQ(read_file(profile_file()),
              expect::expected_profile_text(m_service.base_url(), agent_argument(dir)));
    EXPECT_EQ(m_service.request_count("/v3/versions/fabric-loader/1.8.9/0.16.5/profile/json"), 1U);
    EXPECT_EQ(m_service.request_count(std::string(k_profile_path)), 0U);
    const Json registry = Json::parse(read_file(m_temp / "launcher_profiles.json"));
    EXPECT_TRUE(registry["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
}

TEST_F(ClientInstallTest, SplitVersionInheritsFromTheVanillaFolderWritten) {
    const fs::path dir = launcher_dir();
    m_inputs.game_version.id = "1.2.5";
    m_inputs.game_version.url = m_service.vendor_url() + "/v1/packages/1.2.5.json";
    // Here the game id and the intermediary version differ. The loader profile is requested and
    // named by "1.2.5-client", but the vanilla folder is named by the game id, "1.2.5-gen2".
    // "inheritsFrom" must follow the folder, or the profile would point to a version that does not
    // exist.
    m_inputs.intermediary_version.version = "1.2.5-client";
    ASSERT_TRUE(succeeded(install(dir, GenerateProfile::no, IncludePlix::no)));

    const std::string id = "fabric-loader-0.16.5-1.2.5-client";
    const Json profile = Json::parse(read_file(m_temp / "versions" / id / (id + ".json")));
    EXPECT_EQ(profile["inheritsFrom"], "1.2.5-gen2");
    EXPECT_EQ(read_file(m_temp / "versions/1.2.5-gen2/1.2.5-gen2.json"),
              expect::expected_vanilla_text(m_service, "1.2.5", "1.2.5-gen2"));
    EXPECT_EQ(
        m_service.request_count("/v3/versions/gen2/fabric-loader/1.2.5-client/0.16.5/profile/json"),
        1U);
}

TEST_F(ClientInstallTest, NamesThatLeaveTheVersionsFolderAreRefused) {
    const fs::path dir = launcher_dir();
    // Targets for the bad names: "keep/x" and "../outside" lead into folders that exist, so an
    // install that followed them would change the tree.
    testing::write_file(m_temp / "versions/keep/keep.json", "old");
    testing::write_file(m_temp / "outside/outside.json", "old");
    const std::vector<std::string> before = tree(m_temp.path());
    struct Case {
        std::string name;
        std::string profile_id;  // served as the loader profile's "id"
        std::string version_id;  // the game version's manifest id
        std::string shown;       // the name as the message quotes it
    };
    // The absolute id matters because joining a path with an absolute one drops the left side,
    // here the versions folder. In the last case the profile id is good and the vanilla name is
    // bad: "../1.8.9" with the generation added gives "../1.8.9-gen2". The message quotes names in
    // JSON form, so a line break shows as \n and stays on one line.
    const std::vector<Case> cases = {
        {"profile id with ..", "../outside", "1.8.9", R"("../outside")"},
        {"absolute profile id", (m_temp / "outside").string(), "1.8.9",
         Json((m_temp / "outside").string()).dump()},
        {"profile id with a folder", "keep/x", "1.8.9", R"("keep/x")"},
        {"profile id ..", "..", "1.8.9", R"("..")"},
        {"profile id with a line break", "a\nb", "1.8.9", R"("a\nb")"},
        {"vanilla name with ..", "fabric-loader-0.16.5-1.8.9", "../1.8.9", R"("../1.8.9-gen2")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.clear_requests();
        m_service.serve(std::string(k_profile_path), Json{{"id", c.profile_id}}.dump());
        m_inputs.game_version.id = c.version_id;
        const Status result = install(dir);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(),
                  "The version name " + c.shown +
                      " sent by the server is not a plain folder name in " +
                      (dir / "versions").string() + "; nothing was installed");
        // Taken over the whole temporary folder, since a name with ".." would do its damage
        // outside "versions".
        EXPECT_EQ(tree(m_temp.path()), before);
        // The listing holds names only, so the content needs a check of its own.
        EXPECT_EQ(read_file(m_temp / "versions/keep/keep.json"), "old");
        // The names are refused before the jar is downloaded.
        EXPECT_EQ(m_service.request_count(std::string(k_plix_path)), 0U);
    }
}

TEST_F(ClientInstallTest, FailedFetchesLeaveOldFoldersInPlace) {
    const fs::path dir = launcher_dir();
    // A first complete install provides the folders and the registry entry that a failed second
    // one could damage.
    ASSERT_TRUE(succeeded(install(dir)));
    const std::vector<std::string> before = tree(m_temp / "versions");
    const std::string registry = read_file(m_temp / "launcher_profiles.json");
    // One fetch fails per round while the other works, so neither may leave a half-done install
    // behind.
    for (const std::string_view path : {k_plix_path, k_profile_path}) {
        SCOPED_TRACE(std::string(path));
        m_service.fault(std::string(path), testing::Fault::not_found);
        const Status result = install(dir);
        // Cleared before the first assertion and the next round, which must fail because of its
        // own path alone.
        m_service.clear_fault(std::string(path));
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().message().find(std::string(path)), std::string::npos)
            << result.error().message();
        EXPECT_EQ(tree(m_temp / "versions"), before);
        EXPECT_EQ(read_file(m_temp / "launcher_profiles.json"), registry);
    }
}

// The game folder is written absolute, taken from the current directory, and made when missing;
// one that is there keeps what it holds. Worked from a folder of the test's own, as the relative
// cases need.
TEST_F(ClientInstallTest, NamedProfileGetsItsGameFolderAbsoluteAndMade) {
    const fs::path dir = launcher_dir();
    const fs::path work = m_temp / "work";
    fs::create_directories(work / "kept");
    testing::write_file(work / "kept/options.txt", "fov:90");
    struct Case {
        std::string name;
        fs::path game_dir;
        fs::path want;
    };
    // Relative folders are resolved against `work`: "./x/../dotted/" becomes work/dotted, without
    // the dots and the slash at the end, although the test makes no folder "x".
    const Case cases[] = {
        {"relative", fs::path("games") / "modded", work / "games" / "modded"},
        {"relative with . and .. and a slash at the end", fs::path("./x/../dotted/"),
         work / "dotted"},
        {"absolute", m_temp / "elsewhere" / "game", m_temp / "elsewhere" / "game"},
        {"there already", fs::path("kept"), work / "kept"},
    };
    const fs::path previous = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(work);
        const Status result =
            install(dir, GenerateProfile::yes, IncludePlix::no, {"Modded " + c.name, c.game_dir});
        // Restored before the assertions, because a failed ASSERT would leave the loop with the
        // process still in the temporary folder.
        fs::current_path(previous);
        ASSERT_TRUE(succeeded(result));
        EXPECT_TRUE(fs::is_directory(c.want));
        const Json registry = Json::parse(read_file(dir / "launcher_profiles.json"));
        const Json& entry = registry["profiles"]["Modded " + c.name];
        EXPECT_EQ(entry["name"], "Modded " + c.name);
        EXPECT_EQ(entry["lastVersionId"], expect::k_profile_id);
        EXPECT_EQ(entry["gameDir"], c.want.string());
        EXPECT_EQ(m_progress.back().text, "Done!");
    }
    EXPECT_EQ(read_file(work / "kept/options.txt"), "fov:90");
    // The default entry was never made: each install wrote the one it was named for.
    const Json registry = Json::parse(read_file(dir / "launcher_profiles.json"));
    // The registry is not reset between the rounds and every case has its own name, so four
    // installs leave four entries; a default entry would be a fifth.
    EXPECT_EQ(registry["profiles"].size(), std::size(cases));
}

// What the install can tell by itself is refused before a service is asked, a progress line is
// sent or anything is written.
TEST_F(ClientInstallTest, UnusableProfileSettingsFailBeforeAnything) {
    const fs::path dir = launcher_dir();
    // A plain file standing where a game folder, or the parent of one, is asked for.
    testing::write_file(m_temp / "a file", "");
    const std::vector<std::string> before = tree(m_temp.path());
    const std::string without_profile =
        "A profile name or a game folder was given, but no launcher profile is to be created";
    struct Case {
        std::string name;
        GenerateProfile profile;
        ProfileSettings settings;
        std::string message;
    };
    // For "a file/game" the message names "a file", the part of the path that is in the way, and
    // not the folder asked for. A name or a game folder given without a profile is an error, not
    // something silently ignored.
    const std::vector<Case> cases = {
        {"blank name",
         GenerateProfile::yes,
         {" ", std::nullopt},
         "The launcher profile name must not be empty or only spaces"},
        {"name with a line break",
         GenerateProfile::yes,
         {"a\nb", std::nullopt},
         "The launcher profile name \"a\\nb\" holds control characters or bytes that are not "
         "UTF-8"},
        {"game folder is a file",
         GenerateProfile::yes,
         {std::nullopt, m_temp / "a file"},
         "The game folder " + (m_temp / "a file").string() + " is not a folder"},
        {"game folder below a file",
         GenerateProfile::yes,
         {std::nullopt, m_temp / "a file" / "game"},
         "The game folder " + (m_temp / "a file").string() + " is not a folder"},
        {"name without a profile", GenerateProfile::no, {"Mine", std::nullopt}, without_profile},
        {"game folder without a profile",
         GenerateProfile::no,
         {std::nullopt, m_temp / "game"},
         without_profile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status result = install(dir, c.profile, IncludePlix::yes, c.settings);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_TRUE(m_progress.empty());
        EXPECT_TRUE(m_service.requests().empty());
        // Nothing may appear on disk, neither "versions" nor the game folder that was asked for.
        EXPECT_EQ(tree(m_temp.path()), before);
    }
}

// The registry is checked before the old folders go: a broken one leaves the earlier install,
// with the file the user added to it, as it was.
TEST_F(ClientInstallTest, RegistryFailureComesBeforeAnyFolderIsTouched) {
    ASSERT_TRUE(succeeded(install(launcher_dir())));
    testing::write_file(profile_file().parent_path() / "mine.txt", "user's");
    const std::vector<std::string> before = tree(m_temp / "versions");
    const std::string installed = read_file(profile_file());
    // Valid JSON with an array where an object belongs, so the failure comes from the check of the
    // structure and not from the parser.
    testing::write_file(m_temp / "launcher_profiles.json", R"({"profiles":[]})");

    // Not launcher_dir() this time: it would replace the broken registry with a good one.
    const Status result = install(m_temp.path());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "\"profiles\" field must be an object");
    EXPECT_EQ(tree(m_temp / "versions"), before);
    EXPECT_EQ(read_file(profile_file()), installed);
    EXPECT_EQ(read_file(m_temp / "launcher_profiles.json"), R"({"profiles":[]})");
    // The fetches were done and the 0.6 step was reached, but "Creating Files..." was never sent.
    EXPECT_EQ(m_progress.back().text, "Setting up destination...");
}

// Another install holds the registry: this one says so (shown also where no bar is), touches no
// version folder and no registry until the lock is free, then installs.
TEST_F(ClientInstallTest, WaitsForTheRegistryLockAndSaysSo) {
    const fs::path dir = launcher_dir();
    const fs::path registry = dir / "launcher_profiles.json";
    // The lock is on a file beside the registry, so the registry itself can still be read below
    // while the lock is held.
    auto held = util::FileLock::acquire(dir / "launcher_profiles.json.lock", [] {});
    ASSERT_TRUE(held) << held.error().message();
    // In an optional, the lock can be released at a chosen moment with reset() instead of at the
    // end of the test.
    std::optional<util::FileLock> lock(std::move(*held));

    // The fixture's install() would hang here: it returns only after the install, which waits for
    // the lock this thread holds.
    auto channel = util::make_channel<ProgressUpdate>();
    // Starts as a failure, so that only a real install can make it pass. The other thread writes
    // it, and it is read only after the join.
    Result<actions::InstallReport> result = fail("not run");
    std::thread installer([&, sender = std::move(channel.first)] {
        result = client::install(sender, m_inputs, dir, GenerateProfile::yes, IncludePlix::yes);
    });
    const std::string waiting =
        "Another installation is changing " + registry.string() + "; waiting for it to finish...";
    std::optional<ProgressUpdate> update;
    // Skips the updates of the earlier steps. If the channel ends first, `update` is empty and the
    // assertion below reports that the install never waited.
    while ((update = channel.second.recv()) && update->text != waiting) {
    }
    ASSERT_TRUE(update) << "the install never waited";
    // The wait falls within the "Setting up destination..." step, so the fraction stays at 0.6.
    EXPECT_FLOAT_EQ(update->fraction, 0.6F);
    EXPECT_EQ(update->shown, Shown::always);
    // The installer is stopped at the lock while these two lines run, so they see the state before
    // any write.
    EXPECT_EQ(read_file(registry), R"({"profiles":{}})");
    EXPECT_FALSE(fs::exists(m_temp / "versions"));

    // Must come before the join: the installer cannot finish while this thread holds the lock.
    lock.reset();
    installer.join();
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(fs::exists(profile_file()));
    EXPECT_TRUE(Json::parse(read_file(registry))["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
}

}  // namespace
}  // namespace pellaro::actions::client
