#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "actions/server/server_process.hpp"
#include "util/background.hpp"

extern char** environ;

namespace pellaro::actions::server {
namespace {

// Read by the signal handler, so it must be lock-free; 0 while no server runs.
std::atomic<pid_t> g_server_pid{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

struct SavedSignals {
    struct sigaction interrupt;
    struct sigaction terminate;
};

extern "C" void leave_interrupt_to_server(int) {}

extern "C" void forward_terminate(int) {
    const int saved_errno = errno;
    const pid_t pid = g_server_pid.load();
    if (pid > 0) {
        kill(pid, SIGTERM);
    }
    errno = saved_errno;
}

// A handler, not SIG_IGN: an ignored signal would stay ignored in a server started later.
SavedSignals watch_signals() {
    SavedSignals saved{};
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = leave_interrupt_to_server;
    sigaction(SIGINT, &action, &saved.interrupt);
    action.sa_handler = forward_terminate;
    sigaction(SIGTERM, &action, &saved.terminate);
    return saved;
}

void restore_signals(const SavedSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
}

// Waits without reaping first: until the pid is cleared, a forwarded SIGTERM must not reach
// another process that was given the same pid.
ServerEnd wait_for_exit(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    g_server_pid.store(0);
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (reaped == pid && WIFSIGNALED(status)) {
        return {ServerEnd::Kind::signalled, WTERMSIG(status)};
    }
    if (reaped == pid && WIFEXITED(status)) {
        return {ServerEnd::Kind::exited, WEXITSTATUS(status)};
    }
    // The system cannot tell how the server ended: that is no success to report.
    return {ServerEnd::Kind::exited, 1};
}

Status spawn(const ServerCommand& command, pid_t& pid) {
    std::vector<std::string> strings{command.program};
    strings.insert(strings.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, command.working_dir.c_str());
    const int rc =
        posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return fail(InstallerError::os_error(rc, command.program));
    }
    return {};
}

}  // namespace

Status start_server(const ServerCommand& command) {
    pid_t pid = 0;
    TRY(spawn(command, pid));
    g_server_pid.store(pid);
    const SavedSignals saved = watch_signals();
    util::spawn_background([pid, saved] {
        const ServerEnd end = wait_for_exit(pid);
        restore_signals(saved);
        return exit_status(end);
    });
    return {};
}

}  // namespace pellaro::actions::server
