// Dedicated server installs made by the real program against the fixture service, and servers
// started by it with the real java: a stand-in loader and a stand-in Plix agent (tests/java)
// take the place of the real jars, so the launch jar and the carried launcher really run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/digest.hpp"
#include "support/fixture_service.hpp"
#include "support/ownership.hpp"
#include "support/process.hpp"
#include "support/server_cases.hpp"
#include "support/temp_dir.hpp"
#include "util/pipes.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The loader version here must match the "--loader-version 0.16.5" in server_args and the loader's
// entry in k_library_files: change the three together, or the program asks for a path the fixture
// service has no file under.
const std::string k_loader_jar_path =
    "/releases/net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar";
// This path holds no version, yet the file installed from it is expected as plix-1.2.0.jar, so the
// name on disk cannot come from this path.
const std::string k_plix_file_path = "/api/maven/latest/file/releases/net/pellaromc/plix";
const std::string k_details_path = "/mc-versions/details/1.8.9.json";
// serve_details puts this path into the version record as the server jar's URL. The request count
// on it later tells whether a run downloaded the jar.
const std::string k_vanilla_path = "/standin/1.8.9/server.jar";

// The install test sorts the paths it finds and compares the whole list, so these entries must
// stay in byte order and name every file under libraries. "asm-tree/" comes before "asm/" because
// '-' sorts below '/'. Both asm 9.6 and 9.7.1 are expected, side by side.
const std::vector<std::string> k_library_files = {
    "com/google/code/gson/gson/2.10.1/gson-2.10.1.jar",
    "com/google/guava/guava/33.0.0-jre/guava-33.0.0-jre.jar",
    "net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar",
    "net/fabricmc/sponge-mixin/0.15.3+mixin.0.8.7/sponge-mixin-0.15.3+mixin.0.8.7.jar",
    "net/pellaromc/plix/plix-1.2.0.jar",
    "net/pellaromc/verdane-intermediary/1.8.9/verdane-intermediary-1.8.9.jar",
    "org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar",
    "org/ow2/asm/asm/9.6/asm-9.6.jar",
    "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar",
};

fs::path java_fixture(const std::string& name) {
    return fs::path(PELLARO_TEST_JAVA_DIR) / name;
}

// Only text that ends in a newline counts as a line: "a\nb" gives {"a"} and "a\n\n" gives {"a",
// ""}. A carriage return stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool has_line(const std::string& text, const std::string& line) {
    auto lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The install options that leave Plix out, or include it.
std::vector<std::string> plix_options(bool plix) {
    return plix ? std::vector<std::string>{} : std::vector<std::string>{"--exclude-plix"};
}

// The names come in the archive's own order with repeats kept, which lets the install test check
// the first and last entries and count the manifests.
std::vector<std::string> unzip_list(const fs::path& jar) {
    return lines_of(run_process("/usr/bin/unzip", {"-Z1", jar.string()}).out);
}

// The -p option writes the entry's bytes alone, without file names or messages, so carriage
// returns in a manifest can be compared exactly.
std::string unzip_entry(const fs::path& jar, const std::string& entry) {
    return run_process("/usr/bin/unzip", {"-p", jar.string(), entry}).out;
}

// The test build of the program running in the background, its output read as it comes.
class RunningCli {
  public:
    RunningCli(const std::vector<std::string>& args, const std::string& origin,
               bool own_process_group) {
        // Must live until posix_spawn has returned, as the program path, arguments and environment
        // are taken from it.
        CliSpawnArgs spawn_args(args, origin);

        int out[2];
        int err[2];
        // The pipe ends are made close-on-exec, while the copies that adddup2 puts on 1 and 2 are
        // not. The program therefore keeps just its standard streams and no stray end of either
        // pipe.
        EXPECT_EQ(util::pipe_cloexec(out), 0);
        EXPECT_EQ(util::pipe_cloexec(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so the program cannot wait for, or take, input meant for
        // whoever runs the tests.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Group 0 means a new group whose id is the program's own pid. That is what lets a test
        // signal the program and its children with kill(-pid()) without reaching the test runner.
        if (own_process_group) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        EXPECT_EQ(posix_spawn(&m_pid, spawn_args.program(), &actions, &attributes,
                              spawn_args.argv(), spawn_args.envp()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // The parent must drop its write ends: while it held them, read would never report the end
        // of the output and finish would run into its timeout.
        close(out[1]);
        close(err[1]);
        m_fds = {out[0], err[0]};
    }

    // Runs the kill only if finish has not been called, for example when a failed ASSERT leaves
    // the test early. The call to finish then collects the killed program so that no zombie stays.
    ~RunningCli() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            finish();
        }
    }

    pid_t pid() const { return m_pid; }
    const std::string& out() const { return m_out; }

    // Reads until standard output holds `text`; false after `timeout`.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout = 30s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // Searches everything collected since the start, so text that came before the call, or was
        // split between two reads, is found. It also gives up before the timeout if both streams
        // close first.
        while (m_out.find(text) == std::string::npos) {
            if (!read_some(deadline)) {
                return false;
            }
        }
        return true;
    }

    // Reads to the end and reaps the program.
    ProcessResult finish(std::chrono::milliseconds timeout = 60s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // read_some returns false both when the two streams have ended and when time is up. The
        // clock check below tells the two apart, and only a program that overran is killed.
        while (read_some(deadline)) {
        }
        ProcessResult result;
        int status = 0;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
        }
        waitpid(m_pid, &status, 0);
        // Marks the program as collected, so the destructor does not signal a pid that the system
        // may have given to another process.
        m_pid = -1;
        // Follows the shell's convention: exit code 7 stays 7, and death by SIGKILL becomes 128 +
        // 9 = 137. A program killed by SIGTERM and one that exits with 143 thus look the same to
        // the tests.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = m_out;
        result.err = m_err;
        return result;
    }

  private:
    // Does one poll and at most one read of up to 4096 bytes per stream, so callers loop over it.
    // True means something happened, which may be just a stream closing; false means both streams
    // are closed, time ran out or poll failed.
    bool read_some(std::chrono::steady_clock::time_point deadline) {
        std::array<pollfd, 2> fds{};
        int open = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            // A closed stream has descriptor -1, which poll skips, so the slots keep their
            // meaning: 0 is standard output, 1 is standard error.
            fds[i] = {m_fds[i], POLLIN, 0};
            open += m_fds[i] >= 0 ? 1 : 0;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The check on the time left must come before poll, for which a negative timeout means
        // waiting without limit.
        if (open == 0 || left.count() <= 0 ||
            poll(fds.data(), 2, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        for (std::size_t i = 0; i < 2; ++i) {
            // POLLHUP counts as well because a pipe whose writers are gone may report only that.
            // The read then returns 0 and the stream is closed; without it the callers' loops
            // would spin on a poll that returns at once.
            if (m_fds[i] >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                ssize_t n = read(m_fds[i], buffer, sizeof buffer);
                if (n <= 0) {
                    close(m_fds[i]);
                    m_fds[i] = -1;
                } else {
                    (i == 0 ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    std::array<int, 2> m_fds{-1, -1};
    std::string m_out;
    std::string m_err;
};

// Each test gets its own service and temporary folder. The server folder m_dir is named but not
// created, so the program, or a test that needs something planted there, has to make it.
class ServerCli : public ::testing::Test {
  protected:
    ServerCli() {
        m_service.serve_file(k_loader_jar_path, java_fixture("standin-loader.jar"));
        m_service.serve_file(k_plix_file_path, java_fixture("standin-plix.jar"));
        // Must be read before serve_details is called, which takes the jar's size from it. The
        // tests also compare the installed server.jar with these bytes.
        m_vanilla = read_file(java_fixture("standin-vanilla-server.jar"));
        m_service.serve_file(k_vanilla_path, java_fixture("standin-vanilla-server.jar"));
        serve_details(digest_hex(m_vanilla, EVP_sha1()));
        // The temporary path is resolved first because tests compare m_dir with the working
        // directory the server prints, which would differ if a part of the path were a link. Only
        // the parent is resolved, as canonical fails on a folder that does not exist yet.
        m_dir = fs::canonical(m_temp.path()) / "server";
    }

    // Takes the digest as a parameter so that a test can publish a wrong one. The size stays
    // correct, so the checksum is the only thing that fails, and a second call with the real
    // digest puts the record right again.
    void serve_details(const std::string& sha1) {
        Json details = {{"id", "1.8.9"},
                        {"normalizedVersion", "1.8.9"},
                        {"downloads",
                         {{"server",
                           {{"sha1", sha1},
                            {"size", m_vanilla.size()},
                            {"url", m_service.base_url() + k_vanilla_path}}}}}};
        m_service.serve(k_details_path, details.dump());
    }

    // The version has to stay at index 2: tests that need another one overwrite args[2] in a
    // finished argument list.
    std::vector<std::string> server_args(const std::string& version = "1.8.9") const {
        return {"server", "-m", version, "--loader-version", "0.16.5", "--dir", m_dir.string()};
    }

    ProcessResult run(std::vector<std::string> args, std::vector<std::string> extra = {}) {
        args.insert(args.end(), extra.begin(), extra.end());
        return run_cli(args, m_service.base_url());
    }

    // Options of the install go before the word "run" and options of the run after it, as in
    // "server -m 1.8.9 ... --exclude-plix run --java <java> --args <text>".
    std::vector<std::string> run_args(std::vector<std::string> before_run,
                                      std::vector<std::string> run_options) const {
        auto args = server_args();
        args.insert(args.end(), before_run.begin(), before_run.end());
        args.emplace_back("run");
        args.insert(args.end(), {"--java", PELLARO_TEST_JAVA});
        args.insert(args.end(), run_options.begin(), run_options.end());
        return args;
    }

    // The prepared copy is named after the SHA-256 of the untouched server jar, not after its own
    // content, so the path can be worked out before the server has run.
    fs::path transformed_jar() const {
        return m_dir / ".pellaro/transformedServerJars" /
               (digest_hex(m_vanilla, EVP_sha256()) + ".jar");
    }

    FixtureService m_service;
    TempDir m_temp;
    fs::path m_dir;
    std::string m_vanilla;
};

TEST_F(ServerCli, InstallWritesLibrariesAndTheLaunchJar) {
    auto result = run(server_args());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(k_success)) << result.out;

    std::vector<std::string> libraries;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir / "libraries")) {
        if (entry.is_regular_file()) {
            libraries.push_back(fs::relative(entry.path(), m_dir / "libraries").string());
        }
    }
    std::sort(libraries.begin(), libraries.end());
    EXPECT_EQ(libraries, k_library_files);
    // A plain install leaves the game's jar out; it takes --download-minecraft or "run" to fetch
    // it.
    EXPECT_FALSE(fs::exists(m_dir / "server.jar"));

    const fs::path jar = m_dir / "fabric-server-launch.jar";
    auto names = unzip_list(jar);
    // Has to be an ASSERT: with fewer entries, names.end() - 3 below would point before the start
    // of the list.
    ASSERT_GE(names.size(), 4U);
    EXPECT_EQ(names.front(), "META-INF/");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"pellaro-args.json", "META-INF/MANIFEST.MF",
                                        "fabric-server-launch.properties"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "META-INF/MANIFEST.MF"), 1);
    EXPECT_NE(std::find(names.begin(), names.end(),
                        "META-INF/versions/21/net/pellaromc/server_launcher/ServerLauncher.class"),
              names.end());

    const std::string manifest = unzip_entry(jar, "META-INF/MANIFEST.MF");
    EXPECT_TRUE(manifest.starts_with(
        "Manifest-Version: 1.0\r\nMain-Class: net.pellaromc.server_launcher.ServerLauncher\r\n"))
        << manifest;
    // The bytes are fixed exactly. The version line ends in a lone carriage return, which the
    // manifest format accepts as a line end, and the last "\r\n" is the empty line that closes the
    // section.
    EXPECT_TRUE(manifest.ends_with("\r\nMinecraft-Version: 1.8.9\r\r\n")) << manifest;
    // Manifest lines are limited to 72 bytes and go on after "\r\n" and one space. Removing those
    // three characters joins "fabric-lo\r\n ader" back into "fabric-loader", so a path can be
    // searched for wherever it was split.
    std::string unfolded = manifest;
    for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) {
        unfolded.erase(at, 3);
    }
    for (const auto& file : k_library_files) {
        // The leading space makes the match begin at the start of a class path entry: entries are
        // separated by spaces, and the first one follows the space after the header's colon.
        EXPECT_NE(unfolded.find(" libraries/" + file), std::string::npos) << file;
    }
    EXPECT_EQ(unzip_entry(jar, "pellaro-args.json"),
              R"({"plix_jar":"libraries/net/pellaromc/plix/plix-1.2.0.jar",)"
              R"("main_class":"standin.loader.ServerLauncher",)"
              R"("jvm_args":["-Dlog4j2.formatMsgNoLookups=true"]})");
    EXPECT_EQ(unzip_entry(jar, "fabric-server-launch.properties"),
              "launch.mainClass=net.fabricmc.loader.impl.launch.knot.KnotServer\n");
    // Has unzip check each entry's data against its stored checksum, which listing the names does
    // not do.
    EXPECT_EQ(run_process("/usr/bin/unzip", {"-tq", jar.string()}).status, 0);
}

// Run as root (sudo) in a folder of the user's: the server folder the install makes and everything
// in it go to the user, and no temporary file stays.
TEST_F(ServerCli, RunAsRootHandsWhatItMakesToTheFoldersOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as under sudo";
    }
    // Only the parent changes hands, since the server folder does not exist yet. The program
    // therefore has to take the owner from the folder it installs into.
    ASSERT_EQ(::chown(m_dir.parent_path().c_str(), k_other_user, k_other_group), 0);
    const auto result = run(server_args(), {"--download-minecraft"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_TRUE(fs::exists(m_dir / "server.jar"));
    ASSERT_TRUE(fs::exists(m_dir / "fabric-server-launch.jar"));
    expect_tree_owned_by(m_dir, k_other_user, k_other_group);
    for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".part-"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << entry.path();
    }
}

// Run as root in a folder whose owner planted links in place of the files the install replaces:
// each link is replaced by the user's own new file, what it pointed to stays as it was, and no
// set-id bit or owner of root's reaches the new files. A link in place of a folder on the way is
// refused, naming it.
TEST_F(ServerCli, RunAsRootReplacesTheUsersLinksAndFollowsNone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as under sudo";
    }
    const fs::path outside = m_temp / "root-only";
    fs::create_directories(outside / "libraries");
    write_file(outside / "setuid-tool", "root's");
    // Set after the file is written, as writing to a file can clear its set-id bit. A later chown
    // through the link would change the owner or this mode, and the comparison after the install
    // would show it.
    ASSERT_EQ(::chmod((outside / "setuid-tool").c_str(), 04755), 0);
    write_file(outside / "launch.jar", "root's");
    fs::create_directories(m_dir);
    auto plant = [](const fs::path& target, const fs::path& link) {
        fs::create_symlink(target, link);
        // lchown changes the link itself; chown would follow it and give root's file to the user.
        ASSERT_EQ(::lchown(link.c_str(), k_other_user, k_other_group), 0);
    };
    plant(outside / "setuid-tool", m_dir / "server.jar");
    plant(outside / "launch.jar", m_dir / "fabric-server-launch.jar");
    ASSERT_EQ(::chown(m_dir.c_str(), k_other_user, k_other_group), 0);

    const auto result = run(server_args(), {"--download-minecraft"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(owner_of(outside / "setuid-tool"), (Owner{0, 0, 04755}));
    EXPECT_EQ(read_file(outside / "setuid-tool"), "root's");
    EXPECT_EQ(read_file(outside / "launch.jar"), "root's");
    // Both names were links before the run. They must now be regular files with the user's
    // ownership and no set-id bit, while the two files they pointed to keep their content.
    for (const char* name : {"server.jar", "fabric-server-launch.jar"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(m_dir / name));
        EXPECT_EQ(owner_of(m_dir / name), (Owner{k_other_user, k_other_group, masked(0666)}));
    }
    EXPECT_EQ(read_file(m_dir / "server.jar"), m_vanilla);

    // The first run left a real folder here, and a link cannot be created over it.
    fs::remove_all(m_dir / "libraries");
    plant(outside / "libraries", m_dir / "libraries");
    const auto refused = run(server_args(), {"--exclude-plix"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.out.find((m_dir / "libraries").string() +
                               " is a link owned by user 12345: run as root in another user's "
                               "folder"),
              std::string::npos)
        << refused.out;
    // Still being empty shows that the refusal came before anything was written through the link.
    EXPECT_TRUE(fs::is_empty(outside / "libraries"));

    // The server folder itself, as the user's link in the user's folder.
    const fs::path user_home = m_temp / "home";
    fs::create_directory(user_home);
    ASSERT_EQ(::chown(user_home.c_str(), k_other_user, k_other_group), 0);
    plant(outside / "libraries", user_home / "server");
    // The arguments are spelled out because server_args always points at m_dir, and here the --dir
    // folder itself has to be the link.
    const auto linked = run({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir",
                             (user_home / "server").string(), "--exclude-plix"});
    EXPECT_EQ(linked.status, 1) << linked.err;
    EXPECT_NE(linked.out.find((user_home / "server").string() + " is a link owned by user 12345"),
              std::string::npos)
        << linked.out;
    EXPECT_TRUE(fs::is_empty(outside / "libraries"));
}

TEST_F(ServerCli, RunsTheServerWithoutPlix) {
    // The value of --args is one argument holding two JVM options. It must be split at the space:
    // otherwise the marker line would read "plain -Xmx64m" and the whole-line check for "plain"
    // would fail.
    auto result = run(run_args({"--exclude-plix"}, {"--args", "-Dstandin.marker=plain -Xmx64m"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    EXPECT_NE(result.out.find(k_success), std::string::npos) << result.out;
    EXPECT_TRUE(has_line(
        result.out, "stand-in launcher: starting net.fabricmc.loader.impl.launch.knot.KnotServer"))
        << result.out;
    EXPECT_TRUE(has_line(result.out, "stand-in server args: [nogui]"));
    EXPECT_TRUE(has_line(result.out, "stand-in server cwd: " + m_dir.string()));
    EXPECT_TRUE(has_line(result.out, "stand-in server plix: absent"));
    EXPECT_TRUE(has_line(result.out, "stand-in server marker: plain"));
    EXPECT_TRUE(has_line(result.out, "stand-in server fabric.gameJarPath: null"));
    EXPECT_TRUE(has_line(result.out, "stand-in server state: done"));
    // No --download-minecraft was given, so this shows that "run" fetches the server jar itself.
    EXPECT_EQ(read_file(m_dir / "server.jar"), m_vanilla);
    EXPECT_FALSE(fs::exists(m_dir / "libraries/net/pellaromc/plix"));
}

TEST_F(ServerCli, RunsTheServerThroughTheLauncherWithPlix) {
    auto result = run(run_args({}, {"--args", "-Dstandin.marker=agent"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // With Plix the server is not pointed at server.jar but at the prepared copy, whose path must
    // arrive in both game jar properties printed below.
    const std::string prepared = transformed_jar().string();
    EXPECT_TRUE(has_line(result.out, "stand-in plix agent loaded")) << result.out;
    EXPECT_TRUE(has_line(result.out, "stand-in server plix: true"));
    EXPECT_TRUE(has_line(result.out, "stand-in server marker: agent"));
    EXPECT_TRUE(has_line(result.out, "stand-in server args: [nogui]"));
    EXPECT_TRUE(has_line(result.out, "stand-in server fabric.gameJarPath: " + prepared));
    EXPECT_TRUE(has_line(result.out, "stand-in server loader.gameJarPath: " + prepared));
    EXPECT_TRUE(has_line(result.out, "stand-in server cwd: " + m_dir.string()));
    // The copy of the server jar lacks what the libraries also hold.
    EXPECT_EQ(unzip_list(transformed_jar()),
              (std::vector<std::string>{"META-INF/", "standin/", "vanilla/", "vanilla/Only.txt"}));
}

class ServerCliRunAgain : public ServerCli, public ::testing::WithParamInterface<RunAgainCase> {};

// Prepares the folder as the case asks, then runs the same command for 1.8.9 and checks whether it
// installed again or started the server at once.
TEST_P(ServerCliRunAgain, InstallsFirstUnlessTheAskedVersionIsThere) {
    const auto& c = GetParam();
    // Puts a file that is no archive in the launch jar's place, so no version can be read from it
    // and there is no earlier run to check.
    if (c.before == LaunchJarBefore::torn) {
        fs::create_directories(m_dir);
        write_file(m_dir / "fabric-server-launch.jar", "torn");
    } else {
        auto args = run_args({"--exclude-plix"}, {});
        if (c.before == LaunchJarBefore::other_version) {
            args[2] = "1.14.4";
        }
        auto first = run(args);
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        ASSERT_NE(first.out.find(k_success), std::string::npos);
    }

    // Drops the first run's requests so that the counts below belong to the second run alone.
    m_service.clear_requests();
    auto again = run(run_args({"--exclude-plix"}, {}));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    // Compares two truths, so it checks both directions: a case that starts at once must not print
    // the message, and one that installs must print it. The request counts below work the same
    // way.
    EXPECT_EQ(again.out.find("Installation complete!") == std::string::npos, c.started_at_once)
        << again.out;
    EXPECT_TRUE(has_line(again.out, "stand-in server state: done"));
    EXPECT_EQ(m_service.request_count("/v3/versions/fabric-loader/1.8.9/0.16.5/server/json") == 0,
              c.started_at_once);
    EXPECT_EQ(m_service.request_count(k_vanilla_path) == 0, c.started_at_once);
    EXPECT_TRUE(unzip_entry(m_dir / "fabric-server-launch.jar", "META-INF/MANIFEST.MF")
                    .ends_with("\r\nMinecraft-Version: 1.8.9\r\r\n"));
}

INSTANTIATE_TEST_SUITE_P(ServerCli, ServerCliRunAgain, ::testing::ValuesIn(run_again_cases()),
                         [](const ::testing::TestParamInfo<RunAgainCase>& info) {
                             return info.param.name;
                         });

// The launch jar is written before server.jar: a run whose server.jar step failed must not leave
// a launch jar that the next run takes for a finished installation of that version.
TEST_F(ServerCli, RunAfterAFailedServerJarInstallsAgain) {
    // Forty zeros have the length of a SHA-1 in hex, so the record is well formed and the failure
    // comes from comparing the digests after the download.
    serve_details(std::string(40, '0'));
    auto failed = run(run_args({"--exclude-plix"}, {}));
    ASSERT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_FALSE(fs::exists(m_dir / "server.jar"));
    EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));

    serve_details(digest_hex(m_vanilla, EVP_sha1()));
    auto again = run(run_args({"--exclude-plix"}, {}));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(again.out.find(k_success), std::string::npos) << again.out;
    EXPECT_EQ(read_file(m_dir / "server.jar"), m_vanilla);
    EXPECT_TRUE(has_line(again.out, "stand-in server state: done"));
}

TEST_F(ServerCli, FailuresGiveOneErrorLine) {
    struct Case {
        std::string name;
        // Runs at the start of the case's own turn, not when the table is built, so one case's
        // faults are not active during the case before it.
        std::function<void()> arrange;
        std::vector<std::string> extra;
        std::string want;  // the error's text; "*" prefix: only its start is fixed
    };
    const std::string bad_sha1(40, '0');
    const Case cases[] = {
        {"server.jar checksum",
         [&] { serve_details(bad_sha1); },
         {"--download-minecraft"},
         "Downloaded file " + (m_dir / "server.jar").string() +
             " does not match its record: SHA-1 " + digest_hex(m_vanilla, EVP_sha1()) +
             " instead of " + bad_sha1},
        {"failing library",
         [&] {
             m_service.fault("/releases/com/google/guava/guava/33.0.0-jre/guava-33.0.0-jre.jar",
                             Fault::not_found);
         },
         {},
         "*Failed to download library: "},
        {"unsafe library",
         [&] {
             // The loop does not put this answer back, so the case has to stay last. The path is
             // group/name/version/name-version.jar with the version used as it stands: "evil/x"
             // goes two folders down and "../../../.." four up, which ends two above the libraries
             // directory.
             m_service.serve("/v3/versions/fabric-loader/1.8.9/0.16.5/server/json",
                             R"({"id":"x","mainClass":"a.B","libraries":[)"
                             R"({"name":"evil:x:../../../../tmp","url":"http://127.0.0.1:1/"}]})");
         },
         {},
         "Library evil:x:../../../../tmp would be written outside the libraries directory: "
         "evil/x/../../../../tmp/x-../../../../tmp.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto result = run(server_args(), c.extra);
        EXPECT_EQ(result.status, 1);
        // Exactly one newline-terminated line is allowed, so neither a progress line nor a success
        // message may come with the error.
        ASSERT_EQ(lines_of(result.out).size(), 1U) << result.out;
        if (c.want.starts_with("*")) {
            EXPECT_TRUE(result.out.starts_with(std::string(k_error) + c.want.substr(1)))
                << result.out;
        } else {
            EXPECT_EQ(result.out, std::string(k_error) + c.want + "\n");
        }
        EXPECT_FALSE(fs::exists(m_dir / "server.jar"));
        // Brings the folder, the guava fault and the version record back to their starting state,
        // so that the next case fails for its own reason only.
        fs::remove_all(m_dir);
        m_service.clear_fault("/releases/com/google/guava/guava/33.0.0-jre/guava-33.0.0-jre.jar");
        serve_details(digest_hex(m_vanilla, EVP_sha1()));
    }
}

// Gives -1 if the line is missing. Callers must check for that before signalling, because kill
// with pid -1 reaches every process the user may signal.
pid_t server_pid(const std::string& out) {
    const std::string key = "stand-in server pid: ";
    const auto at = out.find(key);
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size()));
}

// A container's restart policy reads the status of "server ... run": a crashed server must not
// look like a success, with or without the launcher between them.
TEST_F(ServerCli, RunEndsWithTheServersExitStatus) {
    for (bool plix : {false, true}) {
        SCOPED_TRACE(plix ? "with Plix" : "without Plix");
        const std::vector<std::string> before = plix_options(plix);
        for (const auto& ending : server_endings()) {
            SCOPED_TRACE(ending.name);
            auto result = run(
                run_args(before, {"--args", "-Dstandin.exit=" + std::to_string(ending.status)}));
            EXPECT_EQ(result.status, ending.status) << result.out << result.err;
            EXPECT_TRUE(has_line(result.out, "stand-in server state: done")) << result.out;
            // A server that ends with a failure status is not an error of the installer, so the
            // status is passed on without an error line.
            EXPECT_EQ(result.out.find(k_error), std::string::npos) << result.out;
        }
        // The next round has to install with its own Plix setting instead of starting what this
        // round left behind.
        fs::remove_all(m_dir);
    }
}

// Game ids may hold spaces (and so the library paths derived from them): the server still finds
// every library on its class path.
TEST_F(ServerCli, RunFindsLibrariesOfAGameIdWithSpaces) {
    const std::string id = "1.14 Pre-Release 5";
    Json entry = {{"id", id},
                  {"type", "snapshot"},
                  {"url", m_service.vendor_url() + "/v1/packages/pre5.json"},
                  {"time", "2019-06-07T10:40:24+00:00"},
                  {"releaseTime", "2019-06-07T10:40:24+00:00"},
                  {"details", m_service.base_url() + "/mc-versions/details/pre5.json"}};
    // Each of the manifest's "latest" names points to this one id, because it is the only version
    // the replaced manifest lists.
    Json latest = {{"release", id},  {"snapshot", id},     {"pending", id},       {"old_alpha", id},
                   {"old_beta", id}, {"alpha_server", id}, {"classic_server", id}};
    m_service.serve("/mc-versions/version_manifest.json",
                    Json{{"latest", latest}, {"versions", Json::array({entry})}}.dump());
    m_service.serve("/v3/versions/intermediary",
                    Json::array({{{"maven", "net.pellaromc:verdane-intermediary:" + id},
                                  {"version", id},
                                  {"stable", true}}})
                        .dump());
    m_service.serve("/mc-versions/details/pre5.json",
                    Json{{"id", id},
                         {"normalizedVersion", "1.14-pre5"},
                         {"downloads",
                          {{"server",
                            {{"sha1", digest_hex(m_vanilla, EVP_sha1())},
                             {"size", m_vanilla.size()},
                             {"url", m_service.base_url() + k_vanilla_path}}}}}}
                        .dump());
    // The server prints where it found a class path resource as a URL, in which a space is written
    // "%20"; the folder on disk has real spaces. A manifest separates class path entries by
    // spaces, so a path left unescaped there would fall apart into several entries.
    const std::string mappings_jar = "jar:file:" + m_dir.string() +
                                     "/libraries/net/pellaromc/verdane-intermediary/"
                                     "1.14%20Pre-Release%205/"
                                     "verdane-intermediary-1.14%20Pre-Release%205.jar"
                                     "!/mappings/mappings.tiny";
    for (bool plix : {false, true}) {
        SCOPED_TRACE(plix ? "with Plix" : "without Plix");
        auto args = run_args(plix_options(plix), {});
        // Replaces the version that server_args put at this index.
        args[2] = id;
        auto result = run(args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(has_line(result.out, "stand-in server mappings: " + mappings_jar))
            << result.out;
        EXPECT_TRUE(has_line(result.out,
                             std::string("stand-in server plix: ") + (plix ? "true" : "absent")));
        EXPECT_TRUE(has_line(result.out, "stand-in server state: done"));
        fs::remove_all(m_dir);
    }
}

// A SIGTERM that comes while the server is being started reaches it too. strace draws the start
// out (the system call that makes the server process returns a second late) and the stand-in
// server sends the SIGTERM to the installer as soon as it runs.
TEST_F(ServerCli, TerminateWhileTheServerStartsIsPassedOn) {
    const fs::path strace = "/usr/bin/strace";
    // Being installed is not enough, as a container may forbid tracing. Tracing /bin/true shows
    // whether it works here.
    if (!fs::exists(strace) || run_process(strace, {"-o", "/dev/null", "/bin/true"}).status != 0) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    // Installs beforehand and untraced, so that the slowed run finds this version already in
    // place.
    ASSERT_EQ(run(server_args(), {"--exclude-plix"}).status, 0);
    const fs::path server = m_temp / "server-that-stops-the-installer";
    // The script takes the place of java. It sends SIGTERM to its parent, then waits up to 100
    // times 0.1 seconds for the signal to come back. The sleeps are short because a shell runs its
    // trap only after the current command ends. Without Plix no launcher stands between the two,
    // so $PPID is the installer.
    write_file(server,
               "#!/bin/sh\n"
               "trap 'echo \"server: stop request passed on\"; exit 7' TERM\n"
               "kill -TERM \"$PPID\"\n"
               "i=0\n"
               "while [ \"$i\" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done\n"
               "echo 'server: no stop request'\n"
               "exit 3\n");
    // The script is started as a program, so it needs the execute permission.
    fs::permissions(server, fs::perms::owner_all);

    // Every thread and process the installer makes comes a second late; the server is left
    // alone once it runs.
    std::vector<std::string> args = server_args();
    args.insert(args.end(), {"--exclude-plix", "run", "--java", server.string()});
    // The injected delay is in microseconds, so 1000000 is one second. Detaching at execve is what
    // spares the server: its own "sleep" processes would otherwise be slowed as well.
    const ProcessResult result =
        run_cli_traced({"--detach-on=execve", "-qq", "-e", "trace=clone,clone3", "-e",
                        "inject=clone,clone3:delay_exit=1000000"},
                       args, m_service.base_url());
    // The status tells the outcomes apart: 7 comes from the script's trap, 3 means that no signal
    // came in about ten seconds, and 143 would mean that the installer itself died of the SIGTERM.
    EXPECT_EQ(result.status, 7) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "server: stop request passed on")) << result.out;
}

// A signal to the running server or to the installer, with or without the launcher between them.
// Whatever is signalled, the installer outlives the server and ends with its status.
enum class SignalTarget { server, installer, foreground_group };

struct SignalCase {
    std::string_view name;
    int signal;
    SignalTarget target;
    std::vector<bool> plix;
    std::string_view want_line;  // a line the output must have, or empty
    std::string_view want_text;  // a text the output must contain, or empty
};

// GoogleTest finds this overload by its name and the argument's type, and uses it to show a case
// by its name instead of a dump of its bytes.
void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerSignal : public ServerCli, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ServerSignal, EndsWith128PlusTheSignalOnceTheServerIsGone) {
    const SignalCase& c = GetParam();
    for (bool plix : c.plix) {
        SCOPED_TRACE(plix ? "with Plix" : "without Plix");
        RunningCli cli(run_args(plix_options(plix), {"--args", "-Dstandin.wait=true"}),
                       m_service.base_url(), c.target == SignalTarget::foreground_group);
        // Waits for the server to say it is ready, since an earlier signal would test the start
        // instead of a running server. The newline in the text makes sure the line is complete,
        // and the pid is then read from the output collected so far.
        ASSERT_TRUE(cli.wait_for_output("stand-in server state: waiting for a stop request\n"))
            << cli.out();
        const pid_t server = server_pid(cli.out());
        ASSERT_GT(server, 0) << cli.out();
        // A negative pid addresses the process group with that id, which is the installer's pid
        // because it was started as the leader of its group.
        const pid_t target = c.target == SignalTarget::server      ? server
                             : c.target == SignalTarget::installer ? cli.pid()
                                                                   : -cli.pid();
        ASSERT_EQ(kill(target, c.signal), 0);
        auto result = cli.finish();
        // Gives 137 for SIGKILL, 143 for SIGTERM and 130 for SIGINT, whether the installer exits
        // with that number or dies of the signal.
        EXPECT_EQ(result.status, 128 + c.signal) << result.out << result.err;
        if (!c.want_line.empty()) {
            EXPECT_TRUE(has_line(result.out, std::string(c.want_line))) << result.out;
        }
        if (!c.want_text.empty()) {
            EXPECT_NE(result.out.find(c.want_text), std::string::npos) << result.out;
        }
        // Signal 0 sends nothing and only asks whether the process exists. A zombie would still
        // count as existing, so -1 means that the server has ended and has been collected too.
        EXPECT_EQ(kill(server, 0), -1);
        fs::remove_all(m_dir);
    }
}

// Compared through has_line, so it must be the server's complete line, without the newline.
constexpr std::string_view k_stop_line =
    "stand-in server stop: got a stop request, saving and stopping";

INSTANTIATE_TEST_SUITE_P(
    ServerCli, ServerSignal,
    ::testing::Values(
        // A server killed outright: the install itself had succeeded.
        SignalCase{"KilledServer", SIGKILL, SignalTarget::server, {false, true}, "", k_success},
        // What a container's stop does: SIGTERM to the installer, which must reach the server
        // (the JVM then ends with 128 + 15).
        SignalCase{"TerminatedInstaller",
                   SIGTERM,
                   SignalTarget::installer,
                   {false, true},
                   k_stop_line,
                   ""},
        // What Ctrl-C in a terminal does: SIGINT to the whole foreground process group; the
        // server stops first (the JVM's 128 + 2).
        SignalCase{
            "InterruptedGroup", SIGINT, SignalTarget::foreground_group, {false}, k_stop_line, ""},
        // What a supervisor, `timeout -s INT` or a container whose stop signal is SIGINT does:
        // the installer alone gets it, and must pass it on.
        SignalCase{
            "InterruptedInstaller", SIGINT, SignalTarget::installer, {false}, k_stop_line, ""}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellaro::testing
