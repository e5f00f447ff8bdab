#pragma once
// Starting the server in a child process that shares the installer's terminal.
// The child is watched by background work (util/background.hpp) until it ends; that work answers
// the server's exit status (exit_status()), which the program then exits with. Meanwhile a stop
// request from the terminal (Ctrl-C, which reaches the server as well) leaves the installer to
// wait for the server; on Linux a SIGTERM sent to the installer is passed on to the server, and
// so is a SIGINT that a process sent (kill, sigqueue), also one that comes while the server is
// being started. The server starts with both signals at their default and unblocked, unless the
// installer was started with them ignored.
// One server at a time per process. The implementations live in server_process_<system>.cpp.

#include <filesystem>
#include <string>
#include <vector>

#include "errors.hpp"

namespace pellaro::actions::server {

struct ServerCommand {
    std::string program;                 // a path, or a name looked up in PATH (UTF-8)
    std::filesystem::path working_dir;   // used as given (may be relative)
    std::vector<std::string> arguments;  // after the program name (UTF-8, or a path's bytes)
};

// Starts `command` with the installer's environment and standard streams, without a shell, and
// has background work wait for it. Fails with the system's error text when the program cannot be
// started (not found, not executable, bad working directory).
Status start_server(const ServerCommand& command);

// How a server process ended, as the system reports it.
struct ServerEnd {
    enum class Kind { exited, signalled };
    Kind kind = Kind::exited;
    int number = 0;  // the exit status, or the number of the signal that ended it
};

// The program's exit status for a server that ended so: the server's own exit status, or
// 128 + the signal number, the status a shell gives such a command.
int exit_status(ServerEnd end);

}  // namespace pellaro::actions::server
