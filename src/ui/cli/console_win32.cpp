// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "ui/cli/console.hpp"
#include "util/wide.hpp"

namespace pellaro::cli::console {

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        args.push_back(util::narrow(wide[i]));
    }
    LocalFree(wide);
    return args;
}

void prepare_output() {
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace pellaro::cli::console
