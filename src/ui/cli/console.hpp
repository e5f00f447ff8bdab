#pragma once
// The process's own command line and console, as the system gives them. One implementation per
// platform (console_posix.cpp, console_win32.cpp); the decision on those facts
// (started_from_desktop) is the same everywhere (console.cpp). Called from main's thread only.

#include <string>
#include <vector>

namespace pellaro::cli::console {

// The command-line arguments as UTF-8 text, the program's path first. On Windows they are read
// from the system as UTF-16 (argv there went through the ANSI code page and lost what it cannot
// hold); elsewhere they are argv's bytes.
std::vector<std::string> arguments(int argc, char** argv);

// Opens the null device on each of the standard descriptors 0, 1 and 2 that is closed, so that
// nothing the program opens later (a socket, a file being written) takes that number and gets
// what was meant for the terminal. Opened the wrong way round (0 for writing, 1 and 2 for
// reading), as the C library does for privileged programs: their use still fails as on a closed
// descriptor, and output that is lost is still noticed. Call first. Nothing on Windows, whose
// handles are not handed out by lowest free number.
void keep_standard_descriptors();

// Makes the console show the program's UTF-8 output as UTF-8 (Windows); nothing elsewhere.
void prepare_output();

// How the process was started, as far as it tells whether a person is looking at a window that
// closes when the program ends.
struct LaunchFacts {
    bool has_parent = false;         // the system names a parent process (even one since ended)
    std::string parent_name;         // file name of the parent's executable; empty when unknown
    unsigned console_processes = 0;  // processes attached to this process's console; 0: none
    bool input_is_console = false;   // standard input reads keys from a console
    bool error_is_console = false;   // standard error writes to a console
};

// The facts of this process. On Windows from the system; elsewhere no console is counted and no
// parent named, whatever the terminal (a terminal there outlives the program).
LaunchFacts launch_facts();

// Whether the program was started from the desktop (a double-click in Explorer, the Run box,
// another file manager) into a console window of its own, which closes as soon as it ends:
// standard input and error are that console, there is a parent process, and it is explorer.exe
// (in any case) or the console holds this process alone. A terminal, a script or a pipe never
// qualifies.
bool started_from_desktop(const LaunchFacts& facts);

// Starts the installer window's program when it sits beside this program's file (Windows) and
// answers whether it started; this program then has nothing left to show. Elsewhere there is no
// such program: false.
bool start_window_program();

// Blocks until Enter is pressed on the console (keys pressed before the call do not count), or
// standard input ends.
void wait_for_enter();

}  // namespace pellaro::cli::console
