// Standard output that does not take what the program prints (a full disk, a closed descriptor):
// the real program says so on standard error and ends with status 1 instead of a success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// The system's text for the error and a newline follow this prefix, and together they are all that
// standard error may hold.
constexpr std::string_view k_lost = "pellaro-installer: cannot write to standard output: ";

// How the test sets up the program's standard output: a pipe whose reader has gone, as after
// `| head -1`, is the last.
enum class Stdout { full_device, closed, pipe_without_reader };

// The status stays -1 when the program could not be started, a value that no finished run gives.
struct Outcome {
    int status = -1;
    std::string err;
};

Outcome run_with_stdout(Stdout out, const std::vector<std::string>& args, const std::string& origin,
                        const fs::path& scratch) {
    CliSpawnArgs spawn_args(args, origin);
    const fs::path err = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipe_ends[2] = {-1, -1};
    if (out == Stdout::full_device) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else if (out == Stdout::closed) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else if (::pipe(pipe_ends) == 0) {  // no pipe2 on macOS
        ::fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
        ::close(pipe_ends[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    } else {
        ADD_FAILURE() << "cannot make a pipe";
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // SIGPIPE at its default, as a shell starts a program, whatever the test program has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    Outcome outcome;
    const int rc = posix_spawn(&pid, spawn_args.program(), &actions, &attributes, spawn_args.argv(),
                               spawn_args.envp());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) {
        ::close(pipe_ends[1]);
    }
    if (rc != 0) {
        ADD_FAILURE() << "cannot start the program: " << rc;
        return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.err = read_file(err);
    return outcome;
}

class LostOutput : public ::testing::Test {
  protected:
    Outcome run(Stdout out, const std::vector<std::string>& args) {
        return run_with_stdout(out, args, m_service.base_url(), m_temp.path());
    }

    FixtureService m_service;
    TempDir m_temp;
};

TEST_F(LostOutput, FailedWriteOfStandardOutputEndsWithStatus1) {
    const fs::path instances = m_temp / "instances";
    struct Case {
        const char* name;
        Stdout out;
        std::vector<std::string> args;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"listing to a full disk",
         Stdout::full_device,
         {"game-versions"},
         "No space left on device"},
        {"listing to a closed descriptor",
         Stdout::closed,
         {"game-versions"},
         "Bad file descriptor"},
        {"help to a full disk", Stdout::full_device, {"--help"}, "No space left on device"},
        {"error line to a closed descriptor",
         Stdout::closed,
         {"client", "-m", "1.8", "--dir", (m_temp / "launcher").string()},
         "Bad file descriptor"},
        // The instance is made, but nobody was told: no success either.
        {"success text to a closed descriptor",
         Stdout::closed,
         {"mmc", "-m", "1.8.9", "--dir", instances.string()},
         "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.out, c.args);
        EXPECT_EQ(outcome.status, 1);
        // Compares the whole text, so a second message or a repeated one fails as well.
        EXPECT_EQ(outcome.err, std::string(k_lost) + c.reason + "\n");
    }
    // The last case must have done its work: status 1 there reports the lost text, not a missing
    // instance.
    EXPECT_TRUE(fs::exists(instances / "Pellaro Gen2 Fabric 1.8.9.zip"));
}

// A reader that has gone (`… | head -1`) ends the program with SIGPIPE, as it ends other Unix
// tools: a shell reports 128 + 13, and nothing is said on standard error.
TEST_F(LostOutput, PipeWithoutReaderEndsWithSigpipe) {
    const Outcome outcome = run(Stdout::pipe_without_reader, {"game-versions"});
    EXPECT_EQ(outcome.status, 128 + SIGPIPE);
    EXPECT_EQ(outcome.err, "");
}

// Nothing was to be printed on standard output: its loss changes nothing.
TEST_F(LostOutput, UsageErrorWithClosedStandardOutputKeepsItsStatus) {
    const Outcome outcome = run(Stdout::closed, {"game-versions", "--no-such-option"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err.find(k_lost), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace pellaro::testing
