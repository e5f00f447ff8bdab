#include "ui/cli/app.hpp"

#include <cstdio>

namespace pellaro::cli {

int main_entry(int, char**) {
    std::puts("Pellaro Installer 0.4.0");
    return 0;
}

}  // namespace pellaro::cli
