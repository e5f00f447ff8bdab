#include "ui/cli/console.hpp"

namespace pellaro::cli::console {

std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepare_output() {}

}  // namespace pellaro::cli::console
