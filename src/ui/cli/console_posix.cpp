#include <cstdio>

#include "ui/cli/console.hpp"

namespace pellaro::cli::console {

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_output() {}

LaunchFacts launch_facts() {
    return {};
}

bool start_window_program() {
    return false;
}

void wait_for_enter() {
    int c = 0;
    do {
        c = std::getchar();
    } while (c != '\n' && c != EOF);
}

}  // namespace pellaro::cli::console
