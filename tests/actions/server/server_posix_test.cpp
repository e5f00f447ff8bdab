/*
 * Runs server installs and starts against a local fixture service, with small shell scripts in
 * place of java. The scripts leave text files in their working directory, and the tests read those
 * back to learn how java was called or stopped. The fixture points the network endpoints at the
 * service, and a launch jar written beforehand decides whether a run installs or starts at once. A
 * started server belongs to background work, so a test has to join that work before it reads what
 * the script left or expects an exit status. Endpoints, environment, working directory and signal
 * handling are process-wide, so changes to them are undone when a test ends.
 */
#include "actions/server/server.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "actions/server/artifact.hpp"
#include "actions/server/launch_jar.hpp"
#include "actions/server/server_inputs.hpp"
#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "support/server_cases.hpp"
#include "support/temp_dir.hpp"
#include "util/background.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for java: records its working directory and arguments, one per line in brackets.
constexpr std::string_view k_recording_java =
    "#!/bin/sh\n"
    "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > java-call.txt\n";

// Stands in for a server that runs until it is asked to stop.
constexpr std::string_view k_waiting_java =
    "#!/bin/sh\n"
    "trap 'echo stopped by TERM > stop.txt; kill $sleeper; exit 0' TERM\n"
    "sleep 30 & sleeper=$!\n"
    "echo running > running.txt\n"
    "wait $sleeper\n";

// Replaces the file's permissions with read, write and execute for the owner. Without the execute
// bit the start would fail with "Permission denied", as JavaThatCannotStartIsAnError shows.
fs::path write_script(const fs::path& path, std::string_view text) {
    testing::write_file(path, text);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Sets an environment variable for one scope. An empty m_old means that the variable did not
// exist, which is different from one that held an empty string.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            // Copies the text, because the pointer from getenv() may no longer be valid after the
            // setenv() below.
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

  private:
    // Kept as a bare pointer, so the name must outlive this object; a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Changes the working directory for one scope. The old directory is read in the initializer list,
// before the constructor body moves away from it.
class ScopedCwd {
  public:
    explicit ScopedCwd(const fs::path& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(m_old); }

  private:
    fs::path m_old;
};

// One service is shared by the whole suite, while the directories are new for every test.
// ServerRunAgain inherits the suite functions, so it gets a service of its own through the same
// static pointer.
class ServerRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_service = std::make_unique<testing::FixtureService>(); }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        m_saved_endpoints = net::endpoints();
        net::testing::override_endpoints(s_service->endpoints());
        // The service outlives single tests, so requests left by an earlier one would break the
        // checks that none were made.
        s_service->clear_requests();
        // The recording script prints its directory with "pwd -P", which resolves symbolic links.
        // The expected path must be resolved too, or the texts would differ wherever the temporary
        // folder lies behind a link.
        m_root = fs::canonical(m_temp.path());
        m_dir = m_root / "server";
        fs::create_directories(m_dir);
        m_java = write_script(m_root / "fake-java", k_recording_java);
    }
    void TearDown() override {
        // Waits first, so that no background work is still running when the endpoints change back.
        util::join_background();
        net::testing::override_endpoints(m_saved_endpoints);
    }

    // A launch jar as an earlier install for `version` left it.
    void install_launch_jar_for(const std::string& version) {
        // Sets no library paths and writes no server.jar, so a server.jar found later shows that a
        // real install took place.
        LaunchJarInputs inputs;
        inputs.server_dir = m_dir;
        inputs.game_version_id = version;
        inputs.launch_main_class = "net.fabricmc.loader.launch.server.FabricServerLauncher";
        ASSERT_TRUE(write_launch_jar(inputs));
    }

    // Starts the server, waits for it to end and keeps the progress updates in m_updates. The join
    // takes the exit status and drops it, so a test that needs the status calls install_and_run()
    // itself.
    Result<InstallationResult> run(const fs::path& dir, std::optional<fs::path> java,
                                   std::optional<std::vector<std::string>> args) {
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        auto result = install_and_run(sender, inputs_for(*s_service, net::LoaderType::fabric, 2),
                                      dir, IncludePlix::no, java, args);
        util::join_background();
        m_updates.clear();
        // Closing comes before the loop, because recv() gives an empty result, which ends the
        // loop, only when no more updates can come.
        sender.close();
        while (auto update = receiver.recv()) {
            m_updates.push_back(std::move(*update));
        }
        return result;
    }

    // The script writes to a relative name, so finding the file here already shows that java ran
    // in m_dir.
    std::string java_call() const { return testing::read_file(m_dir / "java-call.txt"); }

    static inline std::unique_ptr<testing::FixtureService> s_service;
    net::Endpoints m_saved_endpoints;
    testing::TempDir m_temp;
    fs::path m_root;
    fs::path m_dir;
    fs::path m_java;
    std::vector<ProgressUpdate> m_updates;
};

TEST_F(ServerRun, MatchingInstallIsStartedAtOnce) {
    install_launch_jar_for("1.8.9");
    auto result = run(m_dir, m_java, std::vector<std::string>{"-Xmx2G", "-Xms1G"});
    ASSERT_TRUE(result) << result.error().message();

    EXPECT_EQ(*result, InstallationResult::nothing_installed);
    ASSERT_EQ(m_updates.size(), 2U);
    EXPECT_EQ(m_updates[0].fraction, 0.0F);
    EXPECT_EQ(m_updates[0].text, "Checking for present server installation...");
    // Progress jumps from 0 straight to 0.95, as there is no install step in between.
    EXPECT_EQ(m_updates[1].fraction, 0.95F);
    EXPECT_EQ(m_updates[1].text, "Starting server...");
    // The caller's arguments stand before -jar, where java takes them as its own options; nogui
    // follows the jar and so goes to the server.
    EXPECT_EQ(java_call(), m_dir.string() + "\n[-Xmx2G]\n[-Xms1G]\n[-jar]\n[" +
                               (m_dir / "fabric-server-launch.jar").string() + "]\n[nogui]\n");
    EXPECT_TRUE(s_service->requests().empty());
    EXPECT_FALSE(fs::exists(m_dir / "server.jar"));
}

class ServerRunAgain : public ServerRun,
                       public ::testing::WithParamInterface<pellaro::testing::RunAgainCase> {};

TEST_P(ServerRunAgain, InstallsFirstUnlessTheAskedVersionIsThere) {
    const auto& c = GetParam();
    // A state without a case here leaves the server directory empty.
    switch (c.before) {
        case pellaro::testing::LaunchJarBefore::same_version:
            install_launch_jar_for("1.8.9");
            break;
        case pellaro::testing::LaunchJarBefore::other_version:
            install_launch_jar_for("1.7.10");
            break;
        case pellaro::testing::LaunchJarBefore::torn:
            // Four bytes of plain text, which is no zip archive, so no version can be read from
            // it.
            testing::write_file(m_dir / "fabric-server-launch.jar", "torn");
            break;
    }
    auto result = run(m_dir, m_java, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();

    EXPECT_EQ(*result, c.started_at_once ? InstallationResult::nothing_installed
                                         : InstallationResult::installed);
    EXPECT_EQ(s_service->requests().empty(), c.started_at_once);
    EXPECT_EQ(fs::exists(m_dir / "server.jar"), !c.started_at_once);
    // Holds on both paths: a matching jar is still there, and one for 1.7.10 must have been
    // replaced.
    EXPECT_EQ(*read_jar_manifest_attribute(m_dir / "fabric-server-launch.jar", "Minecraft-Version"),
              "1.8.9");
    ASSERT_GE(m_updates.size(), 2U);
    EXPECT_EQ(m_updates.front().text, "Checking for present server installation...");
    EXPECT_EQ(m_updates.back().text, "Starting server...");
    if (!c.started_at_once) {
        // Guards the two indexes below; the first update, the last one and at least one install
        // step must exist.
        ASSERT_GE(m_updates.size(), 3U);
        EXPECT_EQ(m_updates[1].fraction, 0.1F);
        EXPECT_EQ(m_updates[m_updates.size() - 2].text, "Downloading server jar...");
    }
    EXPECT_EQ(java_call(), m_dir.string() + "\n[-jar]\n[" +
                               (m_dir / "fabric-server-launch.jar").string() + "]\n[nogui]\n");
}

INSTANTIATE_TEST_SUITE_P(ServerRun, ServerRunAgain,
                         ::testing::ValuesIn(pellaro::testing::run_again_cases()),
                         [](const ::testing::TestParamInfo<pellaro::testing::RunAgainCase>& info) {
                             // GoogleTest builds the test name from this, so it must be unique and
                             // hold only letters, digits and underscores.
                             return info.param.name;
                         });

TEST_F(ServerRun, ArgumentsAreCutAtEverySpace) {
    struct Case {
        std::string args;
        std::string want;
    };
    // Two spaces in a row give an empty argument between them, and an empty text gives one empty
    // argument. Quotes do not group and a tab does not split: the last text is cut before -Dx and
    // inside the quotes, which makes three arguments, the first of them empty.
    const Case cases[] = {
        {"-Xmx2G -Xms1G", "[-Xmx2G]\n[-Xms1G]\n"},
        {"-Xmx2G  -Xms1G", "[-Xmx2G]\n[]\n[-Xms1G]\n"},
        {"", "[]\n"},
        {" -Dx=\"a b\"\t", "[]\n[-Dx=\"a]\n[b\"\t]\n"},
    };
    install_launch_jar_for("1.8.9");
    // The script overwrites java-call.txt on every start, so each round reads its own call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto result = run(m_dir, m_java, split_server_args(c.args));
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(java_call(), m_dir.string() + "\n" + c.want + "[-jar]\n[" +
                                   (m_dir / "fabric-server-launch.jar").string() + "]\n[nogui]\n");
    }
}

// The jar is still passed with its absolute path. Java already runs inside the directory, so a
// relative "server/fabric-server-launch.jar" would be looked for in server/server.
TEST_F(ServerRun, RelativeDirectoryIsTheWorkingDirectoryAsTyped) {
    install_launch_jar_for("1.8.9");
    ScopedCwd cwd(m_root);
    auto result = run("server", m_java, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(java_call(), m_dir.string() + "\n[-jar]\n[" +
                               (m_dir / "fabric-server-launch.jar").string() + "]\n[nogui]\n");
}

TEST_F(ServerRun, JavaIsFoundThroughThePath) {
    install_launch_jar_for("1.8.9");
    fs::create_directories(m_root / "bin");
    write_script(m_root / "bin/java", k_recording_java);
    ScopedEnv path("PATH", (m_root / "bin").string() + ":/usr/bin:/bin");
    auto result = run(m_dir, std::nullopt, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(java_call().ends_with("[nogui]\n"));
}

TEST_F(ServerRun, JavaThatCannotStartIsAnError) {
    install_launch_jar_for("1.8.9");
    testing::write_file(m_root / "not-executable", "#!/bin/sh\n");
    struct Case {
        fs::path java;
        fs::path dir;
        std::string want;
    };
    // The missing file gives ENOENT (2) and the file without an execute bit gives EACCES (13).
    // Both come back from the call itself, with the program's path in front.
    const Case cases[] = {
        {m_root / "missing-java", m_dir,
         (m_root / "missing-java").string() + ": No such file or directory (os error 2)"},
        {m_root / "not-executable", m_dir,
         (m_root / "not-executable").string() + ": Permission denied (os error 13)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.java.string());
        auto result = run(c.dir, c.java, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.want);
    }
}

TEST_F(ServerRun, PlainInstallReportsTheDirectoryAsTyped) {
    ScopedCwd cwd(m_root);
    auto [sender, receiver] = util::make_channel<ProgressUpdate>();
    // The message repeats "server" as typed, while the files land in m_dir because the working
    // directory is m_root.
    auto status = install(sender, inputs_for(*s_service, net::LoaderType::fabric, 2), "server",
                          DownloadMinecraft::no, IncludePlix::no);
    ASSERT_TRUE(status) << status.error().message();
    std::optional<ProgressUpdate> last;
    sender.close();
    while (auto update = receiver.recv()) {
        last = std::move(update);
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fraction, 1.0F);
    EXPECT_EQ(last->text,
              "Installed Pellaro Server for Minecraft 1.8.9 using Fabric Loader 0.16.5 to server");
    EXPECT_TRUE(fs::exists(m_dir / "fabric-server-launch.jar"));
    EXPECT_FALSE(fs::exists(m_dir / "server.jar"));
}

// A server's end becomes the program's exit status: join_background() answers it once the
// server has ended, and answers nothing when no server was started.
TEST_F(ServerRun, ServerExitStatusIsAnsweredOnceItEnds) {
    struct Case {
        std::string name;
        std::string script;
        int want;
    };
    // "$$" is the script's own process id, so the shell dies from the signal instead of exiting.
    // The wanted status is 128 plus the signal number: 137 for KILL and 143 for TERM.
    std::vector<Case> cases = {
        {"killed", "kill -KILL $$", 128 + SIGKILL},
        {"terminated", "kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& ending : pellaro::testing::server_endings()) {
        cases.push_back({ending.name, "exit " + std::to_string(ending.status), ending.status});
    }
    install_launch_jar_for("1.8.9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten each round, which works because the join below has seen the
        // previous server end.
        const auto java = write_script(m_root / "ending-java", "#!/bin/sh\n" + c.script + "\n");
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        auto result = install_and_run(sender, inputs_for(*s_service, net::LoaderType::fabric, 2),
                                      m_dir, IncludePlix::no, java, std::nullopt);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(util::join_background(), std::optional<int>(c.want));
    }

    auto missing = run(m_dir, m_root / "missing-java", std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(util::join_background(), std::nullopt);
}

// Polls for up to about five seconds (200 times 25 ms), then looks one last time, so the answer is
// also right for a file that appears during the final sleep.
bool wait_for_file(const fs::path& file) {
    for (int i = 0; i < 200 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(25ms);
    }
    return fs::exists(file);
}

TEST_F(ServerRun, InterruptIsLeftToTheServerAndTerminateIsPassedOn) {
    install_launch_jar_for("1.8.9");
    auto waiting = write_script(m_root / "waiting-java", k_waiting_java);
    auto [sender, receiver] = util::make_channel<ProgressUpdate>();
    auto result = install_and_run(sender, inputs_for(*s_service, net::LoaderType::fabric, 2), m_dir,
                                  IncludePlix::no, waiting, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();
    // The script writes running.txt after it has set its trap, so a TERM sent from here on cannot
    // arrive too early.
    ASSERT_TRUE(wait_for_file(m_dir / "running.txt"));

    // This process survives a Ctrl-C while the server runs; the server decides for itself.
    raise(SIGINT);
    // raise() signals this process alone, unlike a Ctrl-C in a terminal. The pause gives a wrongly
    // forwarded signal time to take effect.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(m_dir / "stop.txt"));

    raise(SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    // The script's trap ends with "exit 0", so the status is 0 and not 143.
    EXPECT_EQ(util::join_background(), std::optional<int>(0));
    // Well below the script's 30 second sleep, so the server ended because of the signal and not
    // by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(testing::read_file(m_dir / "stop.txt"), "stopped by TERM\n");

    // Once the server has ended, the signals mean again what they meant before.
    struct sigaction now {};
    // With a null new action, sigaction() only reads the current handler.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace pellaro::actions::server
