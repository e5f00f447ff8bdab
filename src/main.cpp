/*
 * Passes the command line to pellaro::cli::main_entry(), whose result becomes the exit status.
 */
#include "ui/cli/app.hpp"

int main(int argc, char** argv) {
    return pellaro::cli::main_entry(argc, argv);
}
