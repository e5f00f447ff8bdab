#pragma once
// The few terminal facts the progress bar needs, for standard error. One implementation per
// platform (terminal_posix.cpp, terminal_win32.cpp). Safe from any thread.

#include <cstddef>
#include <string_view>

namespace pellaro::cli::terminal {

// Whether standard error is an interactive terminal that can show a coloured progress bar.
bool stderr_is_interactive();

// The width of the terminal on standard error in columns; 80 when it cannot be told.
std::size_t stderr_width();

// Writes all of `text` to standard error, unbuffered.
void write_stderr(std::string_view text);

}  // namespace pellaro::cli::terminal
