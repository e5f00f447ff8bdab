/*
 * Starts programs with posix_spawn, or prepares the vectors for tests that spawn the program
 * themselves. run_process() merges the environment, connects three pipes to the child, then polls
 * its output and error together until both end or the deadline passes. Only after that does it
 * reap the child and turn the wait status into a ProcessResult.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "util/pipes.hpp"

extern char** environ;

namespace pellaro::testing {

// Fills both string lists completely before taking pointers into them, since a growing vector
// moves its strings and would leave the pointers dangling. The pointers stay valid only as long as
// this object does.
CliSpawnArgs::CliSpawnArgs(const std::vector<std::string>& args, const std::string& origin) {
    m_argv_strings.push_back(cli_binary().string());
    m_argv_strings.insert(m_argv_strings.end(), args.begin(), args.end());
    m_env_strings.push_back("PELLARO_TEST_ORIGIN=" + origin);
    for (char** e = environ; *e != nullptr; ++e) {
        // The inherited origin is left out, so that the one pushed above is the only entry of that
        // name.
        if (!std::string_view(*e).starts_with("PELLARO_TEST_ORIGIN=")) {
            m_env_strings.emplace_back(*e);
        }
    }
    for (auto& s : m_argv_strings) {
        m_argv.push_back(s.data());
    }
    m_argv.push_back(nullptr);
    for (auto& s : m_env_strings) {
        m_envp.push_back(s.data());
    }
    m_envp.push_back(nullptr);
}

// Blocks until the child has been reaped. A failure to make the pipes or to spawn throws; a child
// that fails or is killed is reported in the result.
ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const ProcessOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    // Removal comes before the additions, so a name in both unset_env and env ends up set.
    for (const auto& name : options.unset_env) {
        env.erase(name);
    }
    for (const auto& [name, value] : options.env) {
        env[name] = value;
    }
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : env) {
        env_strings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // By reference: the pointers must lead into env_strings itself, not into a loop copy.
    for (auto& s : env_strings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = {program.string()};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (util::pipe_cloexec(out_pipe) != 0 || util::pipe_cloexec(err_pipe) != 0 ||
        util::pipe_cloexec(in_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the child descriptors 0, 1 and 2 without close-on-exec, while the original pipe
    // ends close themselves when the program starts.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    }
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the child's ends: while it held a write end open, read()
    // would never report the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // posix_spawn returns the error number itself, so the text comes from rc and not from
        // errno.
        throw std::runtime_error(std::string("spawn failed: ") + std::strerror(rc));
    }
    if (options.stdin_text) {
        (void)!write(in_pipe[1], options.stdin_text->data(), options.stdin_text->size());
    }
    // Ends the child's input, or gives it an empty one when there is no text.
    close(in_pipe[1]);

    ProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    bool killed = false;
    while (open_fds > 0) {
        // Worked out anew on each pass, so steady output cannot extend the time allowed.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a closed pipe may report only that, and the read then returns
            // what is left or 0 for the end.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    close(fds[i].fd);
                    // poll() ignores a negative descriptor, and the clean-up below skips it, so it
                    // is not closed twice.
                    fds[i].fd = -1;
                    --open_fds;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
                }
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child killed at the deadline by SIGKILL (9) gives 128 + 9 = 137.
        result.status = 128 + WTERMSIG(status);
    }
    if (killed) {
        result.err += "\n[killed after timeout]";
    }
    return result;
}

}  // namespace pellaro::testing
