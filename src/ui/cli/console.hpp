#pragma once
// The process's own command line and console, as the system gives them. One implementation per
// platform (console_posix.cpp, console_win32.cpp). Called once, from main, before anything else.

#include <string>
#include <vector>

namespace pellaro::cli::console {

// The command-line arguments as UTF-8 text, the program's path first. On Windows they are read
// from the system as UTF-16 (argv there went through the ANSI code page and lost what it cannot
// hold); elsewhere they are argv's bytes.
std::vector<std::string> arguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as UTF-8 (Windows); nothing elsewhere.
void prepare_output();

}  // namespace pellaro::cli::console
