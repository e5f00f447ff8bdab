#pragma once
// Starting the server in a child process that shares the installer's terminal.
// The child is watched by background work (util/background.hpp) until it ends; meanwhile a
// Ctrl-C in the terminal (which reaches the whole process group) leaves the installer to wait for
// the server, and a SIGTERM sent to the installer is passed on to the server. One server at a
// time per process.

#include <filesystem>
#include <string>
#include <vector>

#include "errors.hpp"

namespace pellaro::actions::server {

struct ServerCommand {
    std::string program;                 // a path, or a name looked up in PATH
    std::filesystem::path working_dir;   // used as given (may be relative)
    std::vector<std::string> arguments;  // after the program name
};

// Starts `command` with the installer's environment and standard streams, without a shell.
// Fails with the system's error text when the program cannot be started (not found, not
// executable, bad working directory).
Status start_server(const ServerCommand& command);

}  // namespace pellaro::actions::server
