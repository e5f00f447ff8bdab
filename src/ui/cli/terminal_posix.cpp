/*
 * Answers the terminal questions for POSIX systems by asking the standard error descriptor
 * directly, keeping no state between calls.
 */
#include "ui/cli/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pellaro::cli::terminal {

bool stderr_is_interactive() {
    if (isatty(STDERR_FILENO) == 0) {
        return false;
    }
    const char* term = std::getenv("TERM");
    // An unset TERM is treated like "dumb": no bar is shown.
    return term != nullptr && std::strcmp(term, "dumb") != 0;
}

std::size_t stderr_width() {
    winsize size{};
    // Some terminals report success with zero columns, so that case takes the fallback too.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void write_stderr(std::string_view text) {
    // write may accept only part of the text, so the loop drops what was written and sends the
    // rest; a call interrupted by a signal is repeated.
    while (!text.empty()) {
        ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a closed terminal: the bar is cosmetic, nothing to report
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace pellaro::cli::terminal
