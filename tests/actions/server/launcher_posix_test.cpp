// The carried server launcher run by the real java from a launch jar built by write_launch_jar,
// in a server directory laid out by hand: the stand-in loader and Plix agent (tests/java) show
// what the second process was given.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actions/server/command_line.hpp"
#include "actions/server/launch_jar.hpp"
#include "resources.hpp"
#include "support/digest.hpp"
#include "support/process.hpp"
#include "support/server_cases.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::sha256_hex;

// Matches a whole line, so "marker: m" is not found in "marker: more". The newline put in front
// lets the first line match as well; a last line without a newline does not count.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class Launcher : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::canonical(m_temp.path());
        const fs::path java_dir = PELLARO_TEST_JAVA_DIR;
        fs::create_directories(m_dir / "libraries/standin");
        fs::copy_file(java_dir / "standin-loader.jar", m_dir / "libraries/standin/loader.jar");
        fs::copy_file(java_dir / "standin-plix.jar", m_dir / "libraries/standin/plix.jar");
        fs::copy_file(java_dir / "standin-vanilla-server.jar", m_dir / "server.jar");

        LaunchJarInputs inputs;
        inputs.server_dir = m_dir;
        inputs.loader = net::LoaderType::fabric;
        inputs.game_version_id = "1.8.9";
        inputs.launch_main_class = "standin.loader.ServerLauncher";
        inputs.properties_main_class = "net.fabricmc.loader.impl.launch.knot.KnotServer";
        // The marker shows which options reached the server: this value comes from the launch jar,
        // while start() gives "m" on the command line.
        inputs.jvm_args = {"-Dstandin.marker=from-profile"};
        inputs.library_paths = {m_dir / "libraries/standin/loader.jar",
                                m_dir / "libraries/standin/plix.jar"};
        inputs.plix_jar = m_dir / "libraries/standin/plix.jar";
        // A fatal failure in SetUp keeps the test body from running, so no test starts java
        // without a launch jar.
        ASSERT_TRUE(write_launch_jar(inputs));
    }

    ProcessResult java(std::vector<std::string> args,
                       std::map<std::string, std::string> env = {}) const {
        testing::ProcessOptions options;
        options.cwd = m_dir;
        options.env = std::move(env);
        // A value set in the developer's shell would change the log output.
        // PreparedJarIsReusedByItsDigest sets this same variable through env, so run_process has
        // to remove first and set afterwards.
        options.unset_env = {"PELLARO_SERVERLAUNCHER_DEBUG"};
        return testing::run_process(PELLARO_TEST_JAVA, args, options);
    }

    ProcessResult start(std::map<std::string, std::string> env = {}) const {
        return java({"-Dstandin.marker=m", "-jar", (m_dir / "fabric-server-launch.jar").string(),
                     "nogui", "--port", "1"},
                    std::move(env));
    }

    // The prepared jar is named by the SHA-256 of the server jar's content, not by its file name.
    // Another server jar thus gets another prepared jar, and a renamed one keeps its own. The jar
    // must exist when this is called, since it is read here.
    fs::path transformed(const fs::path& server_jar) const {
        return m_dir / ".pellaro/transformedServerJars" /
               (sha256_hex(testing::read_file(server_jar)) + ".jar");
    }

    testing::TempDir m_temp;
    fs::path m_dir;
};

TEST_F(Launcher, StartsTheServerWithTheAgentAndThePreparedJar) {
    auto result = start();
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string prepared = transformed(m_dir / "server.jar").string();
    EXPECT_TRUE(has_line(result.out, "stand-in plix agent loaded")) << result.out;
    EXPECT_TRUE(has_line(result.out, "stand-in server plix: true"));
    EXPECT_TRUE(has_line(result.out, "stand-in server args: [nogui, --port, 1]"));
    // The installer's own JVM options come after the profile's, so they win.
    EXPECT_TRUE(has_line(result.out, "stand-in server marker: m"));
    EXPECT_TRUE(has_line(result.out, "stand-in server fabric.gameJarPath: " + prepared));
    EXPECT_TRUE(has_line(result.out, "stand-in server loader.gameJarPath: " + prepared));
    EXPECT_TRUE(has_line(result.out,
                         "stand-in launcher: starting "
                         "net.fabricmc.loader.impl.launch.knot.KnotServer"));
    // The Plix jar is not a library to strip; the loader jar is.
    EXPECT_EQ(testing::entry_names(testing::read_zip(prepared)),
              (std::vector<std::string>{"META-INF/", "standin/", "vanilla/", "vanilla/Only.txt"}));
}

TEST_F(Launcher, ProfileJvmArgumentsReachTheServer) {
    // No marker is given to the first JVM here, so the value can only have come from the jvm_args
    // stored in the launch jar.
    auto result = java({"-jar", (m_dir / "fabric-server-launch.jar").string(), "nogui"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "stand-in server marker: from-profile")) << result.out;
    EXPECT_TRUE(has_line(result.out, "stand-in server args: [nogui]"));
}

TEST_F(Launcher, ServerJarNameComesFromThePropertiesFile) {
    for (const char* file :
         {"fabric-server-launcher.properties", "quilt-server-launcher.properties"}) {
        SCOPED_TRACE(file);
        const fs::path custom = m_dir / (std::string(file) + ".jar");
        // The entry is named after the properties file, so the two custom jars differ in content
        // and so in digest. The second round cannot pass on the jar prepared in the first.
        testing::write_zip(custom, {{"custom/" + std::string(file), "x"}});
        testing::write_file(m_dir / file, "serverJar=" + custom.filename().string() + "\n");
        auto result = start();
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        // server.jar is still in the folder, so only the digest in this path shows that the
        // launcher took the jar named by serverJar.
        EXPECT_TRUE(has_line(result.out,
                             "stand-in server fabric.gameJarPath: " + transformed(custom).string()))
            << result.out;
        // Without this the second round would find both properties files, and the result would
        // depend on which one the launcher prefers.
        fs::remove(m_dir / file);
    }
}

TEST_F(Launcher, PreparedJarIsReusedByItsDigest) {
    const fs::path prepared = transformed(m_dir / "server.jar");
    fs::create_directories(prepared.parent_path());
    // The launcher would never produce this entry from server.jar. If the bytes are the same after
    // the start, the file was found by its name and not written again.
    testing::write_zip(prepared, {{"from/an/earlier/start", "kept"}});
    const std::string before = testing::read_file(prepared);

    // The reuse is logged at debug level only, which this variable turns on; the upper-case value
    // has to be accepted.
    auto result = start({{"PELLARO_SERVERLAUNCHER_DEBUG", "TRUE"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(testing::read_file(prepared), before);
    EXPECT_NE(result.out.find("/DEBUG] (ServerLauncher) Reusing transformed server jar " +
                              prepared.string()),
              std::string::npos)
        << result.out;
}

// The launcher ends as the server did, so that a crash reaches whoever started it.
TEST_F(Launcher, EndsWithTheServersExitStatus) {
    for (const auto& ending : testing::server_endings()) {
        SCOPED_TRACE(ending.name);
        // The option is given to the first JVM, which must hand it on for the server to end with
        // that status.
        auto result = java({"-Dstandin.exit=" + std::to_string(ending.status), "-jar",
                            (m_dir / "fabric-server-launch.jar").string(), "nogui"});
        EXPECT_EQ(result.status, ending.status) << result.out << result.err;
        EXPECT_TRUE(has_line(result.out, "stand-in server state: done")) << result.out;
    }
}

// Class-Path holds relative URLs: the launcher decodes them back into the files whose entries it
// strips from the server jar, and the JVM finds the same files for the second process.
TEST_F(Launcher, LibraryPathsThatNeedEscapingAreFound) {
    // Each special character tests one step of the decoding. In Class-Path the folder reads
    // "libraries/1.14%20Pre-Release%205/100%25%20caf%C3%A9%20%231+a"; the "+" stays as it is and
    // must not be decoded to a space.
    const std::string name = "libraries/1.14 Pre-Release 5/100% caf\xc3\xa9 #1+a";
    fs::create_directories(m_dir / name);
    // The jars are moved, not copied, so a launcher that still looked at the old paths would find
    // nothing.
    fs::rename(m_dir / "libraries/standin/loader.jar", m_dir / name / "loader.jar");
    fs::rename(m_dir / "libraries/standin/plix.jar", m_dir / name / "plix.jar");
    // The loader is left at its default, which must give the name fabric-server-launch.jar: this
    // write replaces the jar from SetUp, and start() runs it.
    LaunchJarInputs inputs;
    inputs.server_dir = m_dir;
    inputs.game_version_id = "1.14 Pre-Release 5";
    inputs.launch_main_class = "standin.loader.ServerLauncher";
    inputs.properties_main_class = "net.fabricmc.loader.impl.launch.knot.KnotServer";
    inputs.library_paths = {m_dir / name / "loader.jar", m_dir / name / "plix.jar"};
    inputs.plix_jar = m_dir / name / "plix.jar";
    ASSERT_TRUE(write_launch_jar(inputs));

    // Java opens non-ASCII file names only under a UTF-8 locale.
    auto result = start({{"LC_ALL", "C.UTF-8"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out,
                         "stand-in launcher: starting "
                         "net.fabricmc.loader.impl.launch.knot.KnotServer"))
        << result.out;
    EXPECT_TRUE(has_line(result.out, "stand-in plix agent loaded"));
    EXPECT_TRUE(has_line(result.out, "stand-in server plix: true"));
    // If the decoded path of the loader jar were wrong, its entries would still be in the prepared
    // jar. The list is the same as for the plain paths.
    EXPECT_EQ(testing::entry_names(testing::read_zip(transformed(m_dir / "server.jar"))),
              (std::vector<std::string>{"META-INF/", "standin/", "vanilla/", "vanilla/Only.txt"}));
}

TEST_F(Launcher, FailuresAreLoggedAndNothingIsStarted) {
    // This is the launcher jar as it is carried, without the pellaro-args.json that
    // write_launch_jar adds.
    const fs::path carried = m_dir / "carried.jar";
    auto bytes = resources::bytes("server-launcher.jar");
    testing::write_file(carried,
                        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {"no arguments file",
         {"-jar", carried.string()},
         "/ERROR] (ServerLauncher) Failed to read pellaro launch arguments:"},
        {"no server jar",
         {"-jar", (m_dir / "fabric-server-launch.jar").string()},
         "/ERROR] (ServerLauncher) Failed to transform server jar:"},
    };
    // server.jar is missing in both cases, but the arguments file is read first, so the first case
    // still fails on that.
    fs::rename(m_dir / "server.jar", m_dir / "elsewhere.jar");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = java(c.args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.out.find(c.want), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("stand-in"), std::string::npos) << result.out;
    }
}

// On Windows the launcher learns its own command line as one string (the system keeps no
// argument list). It must split that string as java's C runtime did, or a server folder with a
// space gives the second process a broken class path. Checked here on the lines that the
// installer's own quoting writes, with the real java running the launcher's code.
TEST(LauncherOnWindows, SplitsItsCommandLineAsTheCRuntimeDid) {
    testing::TempDir temp;
    const fs::path carried = temp / "carried.jar";
    auto bytes = resources::bytes("server-launcher.jar");
    testing::write_file(carried,
                        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    const std::string java = "C:\\Program Files\\Java\\bin\\java.exe";
    // The second line collects the hard cases: an empty argument, quotes inside one, a backslash
    // at the end, non-ASCII text and two backslashes before a quote. The third has no arguments at
    // all.
    std::vector<std::vector<std::string>> lines = {
        {"-Xmx2G", "-jar", "C:\\Users\\Jo Smith\\srv\\fabric-server-launch.jar", "nogui"},
        {"", "-Dx=\"a b\"", "C:\\end\\", "caf\xc3\xa9 \xe2\x82\xac", "a\\\\\"b"},
        {},
    };
    // Backslashes are literal unless a quote follows, so the errors hide in how these characters
    // combine. All 125 strings of three are tried, each with a shorter one after it; the closing
    // "" shows that an empty last argument is not lost.
    const std::string alphabet = "a \t\"\\";
    for (const char a : alphabet) {
        for (const char b : alphabet) {
            for (const char c : alphabet) {
                lines.push_back({"x", std::string{a, b, c}, std::string{c, b}, ""});
            }
        }
    }
    std::string input;
    std::string want;
    for (const auto& arguments : lines) {
        input +=
            (input.empty() ? "" : std::string(1, '\0')) + windows_command_line(java, arguments);
        for (const auto& argument : arguments) {
            // The brackets make empty arguments and outer spaces visible, and "--" ends each line.
            // The path of java itself is not expected in the output.
            want += "[" + argument + "]\n";
        }
        want += "--\n";
    }

    testing::ProcessOptions options;
    options.stdin_text = input;
    const std::string class_path =
        carried.string() + ":" + (fs::path(PELLARO_TEST_JAVA_DIR) / "standin-probe.jar").string();
    // The probe's main class is started with -cp because -jar would ignore the class path, and
    // both the probe and the launcher's classes are needed.
    auto result = testing::run_process(
        PELLARO_TEST_JAVA, {"-cp", class_path, "standin.probe.SplitCommandLine"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, want);
}

}  // namespace
}  // namespace pellaro::actions::server
