#pragma once
// Windows hands a new process one command-line string, which the program's C runtime splits back
// into arguments. This builds that string; it is plain text work, so it is shared code that runs
// (and is tested) everywhere, and server_process_win32.cpp uses it. Pure; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace pellaro::actions::server {

// The command line that the Microsoft C runtime (and CommandLineToArgvW) splits into exactly
// `program` and then `arguments`, every one intact: spaces, tabs, quotes, backslashes and empty
// arguments included. `program` is quoted when it holds a space or tab (a Windows file name
// cannot hold a quote). UTF-8 in, UTF-8 out: only ASCII characters are special.
std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string>& arguments);

}  // namespace pellaro::actions::server
