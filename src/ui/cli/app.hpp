#pragma once
// Program entry: logger, message language, command line, dispatch, closing text, exit status.
// Everything here runs on the front-end (main) thread.

#include <string>
#include <vector>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "ui/cli/matches.hpp"

namespace pellaro::cli {

// Runs the whole program for one command line and returns the process exit status:
// 0 on success, 1 after an installer or listing error, 2 for usage errors; after a started
// server has ended, the server's status (server_process.hpp). A success whose output on standard
// output was lost (a failed write or flush) answers 1, after a line on standard error.
int main_entry(int argc, char** argv);

// Matches `args` (args[0] is the program path), runs the command, prints the closing text and
// waits for background work (a running server). Answers the exit status as main_entry().
int run(const std::vector<std::string>& args);

// Runs one matched command line: a listing in place (printed on standard output), or the install
// task with its progress shown on standard error.
Result<actions::InstallationResult> parse(Matches matches);

}  // namespace pellaro::cli
