/*
 * Answers the terminal questions through the Windows console API, fetching the standard error
 * handle anew in each call. The interactivity check also switches the console's mode, so it has to
 * run before coloured output is written.
 */
#include "ui/cli/terminal.hpp"

#include <windows.h>

namespace pellaro::cli::terminal {

bool stderr_is_interactive() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a handle that is not a console, such as a redirected file or pipe.
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return false;
    }
    // Colours and cursor movement need virtual terminal processing.
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::size_t stderr_width() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
        // Both edges are inclusive, hence the 1: Left 0 and Right 79 make 80 columns.
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
    return 80;
}

void write_stderr(std::string_view text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

}  // namespace pellaro::cli::terminal
