#pragma once
// Program entry: logger, message language, command line, dispatch, closing text, exit status.

namespace pellaro::cli {

// Runs the whole program for one command line and returns the process exit status:
// 0 on success, 1 after an installer or listing error, 2 for usage errors.
int main_entry(int argc, char** argv);

}  // namespace pellaro::cli
