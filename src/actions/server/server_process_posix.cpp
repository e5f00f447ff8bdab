#include <pthread.h>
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

// The server's pid while it runs; 0 while none does, k_terminate_pending after a SIGTERM that
// came before the pid was known. Changed by the signal handler, so it must be lock-free.
constexpr pid_t k_terminate_pending = -1;
std::atomic<pid_t> g_server_pid{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

struct SavedSignals {
    struct sigaction interrupt;
    struct sigaction terminate;
};

extern "C" void leave_interrupt_to_server(int) {}

extern "C" void forward_terminate(int) {
    const int saved_errno = errno;
    pid_t pid = 0;
    // Without a server yet, the request is left for publish_server() to pass on.
    if (!g_server_pid.compare_exchange_strong(pid, k_terminate_pending) && pid > 0) {
        kill(pid, SIGTERM);
    }
    errno = saved_errno;
}

// Makes the started server the one that SIGTERM reaches, and passes on one that came while it
// was being started.
void publish_server(pid_t pid) {
    pid_t expected = 0;
    if (!g_server_pid.compare_exchange_strong(expected, pid)) {
        g_server_pid.store(pid);
        kill(pid, SIGTERM);
    }
}

bool ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Installs `handler` unless the installer was started with the signal ignored (a background job,
// nohup): then it stays ignored, and the server inherits that as it is.
void watch_signal(int signal, void (*handler)(int), struct sigaction& saved) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = handler;
    sigaction(signal, &action, &saved);
    if (ignored(saved)) {
        sigaction(signal, &saved, nullptr);
    }
}

// Handlers, not SIG_IGN, which the server would inherit. Installed before the server starts: a
// signal may reach any thread of the installer at any time, and one that came between the start
// and the handler would end the installer without reaching the server.
SavedSignals watch_signals() {
    SavedSignals saved{};
    watch_signal(SIGINT, leave_interrupt_to_server, saved.interrupt);
    watch_signal(SIGTERM, forward_terminate, saved.terminate);
    return saved;
}

void restore_signals(const SavedSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
}

// After a failed start: a SIGTERM meant for the installer, left for a server that never came,
// now ends the installer as it would have without one.
void give_up_server(const SavedSignals& saved) {
    restore_signals(saved);
    if (g_server_pid.exchange(0) == k_terminate_pending) {
        raise(SIGTERM);
    }
}

// The server starts as a program started from a shell would: the two signals at their default
// (unless ignored from the start) and not blocked, whatever the calling thread has.
void set_server_signals(posix_spawnattr_t& attributes, const SavedSignals& saved) {
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!ignored(saved.interrupt)) {
        sigaddset(&defaults, SIGINT);
    }
    if (!ignored(saved.terminate)) {
        sigaddset(&defaults, SIGTERM);
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGINT);
    sigdelset(&mask, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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

Status spawn(const ServerCommand& command, const SavedSignals& saved, pid_t& pid) {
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
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    set_server_signals(attributes, saved);
    const int rc =
        posix_spawnp(&pid, command.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return fail(InstallerError::os_error(rc, command.program));
    }
    return {};
}

}  // namespace

Status start_server(const ServerCommand& command) {
    const SavedSignals saved = watch_signals();
    pid_t pid = 0;
    if (Status started = spawn(command, saved, pid); !started) {
        give_up_server(saved);
        return started;
    }
    publish_server(pid);
    util::spawn_background([pid, saved] {
        const ServerEnd end = wait_for_exit(pid);
        restore_signals(saved);
        // A SIGTERM after the server's end had no one to reach; it must not wait for the next.
        g_server_pid.store(0);
        return exit_status(end);
    });
    return {};
}

}  // namespace pellaro::actions::server
