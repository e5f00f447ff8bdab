#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "actions/prism_pack/clipboard.hpp"
#include "actions/prism_pack/clipboard_posix.hpp"
#include "i18n/i18n.hpp"
#include "util/pipes.hpp"

extern char** environ;

namespace pellaro::actions::prism_pack {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd;
};

// Writes all of `text`; a reader that went away gives false instead of killing the process
// with SIGPIPE (the signal is blocked on this thread and a pending one is consumed).
bool write_all(int fd, std::string_view text) {
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool ok = true;
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ok = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    sigset_t pending;
    sigpending(&pending);
    if (!ok && sigismember(&pending, SIGPIPE) == 1) {
        int consumed = 0;
        sigwait(&pipe_signal, &consumed);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `argv` with the read end of a pipe as its standard input and its output silenced
// (clipboard daemons keep running in the background and must not hold our streams open).
bool try_program(const std::vector<std::string>& argv, std::string_view text) {
    int fds[2];
    if (util::pipe_cloexec(fds) != 0) {
        return false;
    }
    FileDescriptor read_end(fds[0]);
    FileDescriptor write_end(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return false;
    }
    read_end.reset();
    const bool written = write_all(write_end.get(), text);
    write_end.reset();
    return wait_for(pid) == 0 && written;
}

}  // namespace

// Tried in this order; the first that succeeds wins, so a Wayland tool installed on an X11
// session does not stand in the way.
std::vector<std::vector<std::string>> clipboard_programs(util::PosixFlavour flavour) {
    if (flavour == util::PosixFlavour::macos) {
        return {{"pbcopy"}};
    }
    return {
        {"wl-copy"},
        {"xclip", "-selection", "clipboard"},
        {"xsel", "--clipboard", "--input"},
    };
}

Status set_clipboard_text(std::string_view text) {
    for (const auto& program : clipboard_programs(util::k_posix_flavour)) {
        if (try_program(program, text)) {
            return {};
        }
    }
    return fail(i18n::translate("mmc.error.failed_to_copy_path"));
}

}  // namespace pellaro::actions::prism_pack
