#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ui/cli/console.hpp"

namespace pellaro::cli::console {

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void keep_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: `fd` itself, as the ones below it are open by now.
            open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

void prepare_output() {}

LaunchFacts launch_facts() {
    return {};
}

bool start_window_program() {
    return false;
}

void wait_for_enter() {
    int c = 0;
    do {
        c = std::getchar();
    } while (c != '\n' && c != EOF);
}

}  // namespace pellaro::cli::console
