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

// The server's pid while it runs; 0 while none does, k_signal_pending after a signal to pass on
// came before the pid was known (g_pending_signal says which, the first if several came).
// Changed by the signal handler, so both must be lock-free.
constexpr pid_t k_signal_pending = -1;
std::atomic<pid_t> g_server_pid{0};
std::atomic<int> g_pending_signal{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct SavedSignals {
    struct sigaction interrupt;
    struct sigaction terminate;
};

// A terminal's Ctrl-C reaches the whole foreground process group, the server included, which
// decides for itself. A SIGINT that a process sent to the installer alone (a supervisor,
// `timeout -s INT`, a container whose stop signal it is) reaches no one else: that one is passed
// on, as SIGTERM always is.
bool passed_on(int signal, const siginfo_t* info) {
    return signal == SIGTERM ||
           (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE));
}

extern "C" void forward_signal(int signal, siginfo_t* info, void*) {
    if (!passed_on(signal, info)) {
        return;
    }
    const int saved_errno = errno;
    pid_t pid = g_server_pid.load();
    if (pid <= 0) {
        // Without a server yet, the request is left for publish_server() to pass on; the signal
        // is recorded before the pid says that one waits.
        int none = 0;
        g_pending_signal.compare_exchange_strong(none, signal);
        pid = 0;
        g_server_pid.compare_exchange_strong(pid, k_signal_pending);
    }
    if (pid > 0) {
        kill(pid, signal);
    }
    errno = saved_errno;
}

// Makes the started server the one that the signals reach, and passes on one that came while
// it was being started.
void publish_server(pid_t pid) {
    pid_t expected = 0;
    if (!g_server_pid.compare_exchange_strong(expected, pid)) {
        g_server_pid.store(pid);
        kill(pid, g_pending_signal.load());
    }
    g_pending_signal.store(0);
}

bool ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Installs forward_signal() unless the installer was started with the signal ignored (a
// background job, nohup): then it stays ignored, and the server inherits that as it is.
void watch_signal(int signal, struct sigaction& saved) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    action.sa_sigaction = forward_signal;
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
    watch_signal(SIGINT, saved.interrupt);
    watch_signal(SIGTERM, saved.terminate);
    return saved;
}

void restore_signals(const SavedSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
}

// After a failed start: a signal meant for the installer, left for a server that never came,
// now ends the installer as it would have without one.
void give_up_server(const SavedSignals& saved) {
    restore_signals(saved);
    const int pending = g_pending_signal.exchange(0);
    if (g_server_pid.exchange(0) == k_signal_pending && pending != 0) {
        raise(pending);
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
        // A signal after the server's end had no one to reach; it must not wait for the next.
        g_server_pid.store(0);
        g_pending_signal.store(0);
        return exit_status(end);
    });
    return {};
}

}  // namespace pellaro::actions::server
