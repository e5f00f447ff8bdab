// When a run without arguments keeps its window open: only in a console window made for it by a
// desktop start, never from a terminal, a script, a pipe or a test.
#include "ui/cli/console.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace pellaro::cli::console {
namespace {

TEST(StartedFromDesktop, OnlyAConsoleOfItsOwnOrExplorerAsParent) {
    struct Case {
        std::string_view what;
        LaunchFacts facts;
        bool want;
    };
    // {has parent, parent name, console processes, input is console, error is console}
    const Case cases[] = {
        {"double-click in Explorer", {true, "explorer.exe", 1, true, true}, true},
        {"Explorer's name in other case", {true, "EXPLORER.EXE", 1, true, true}, true},
        {"Explorer, console shared", {true, "explorer.exe", 2, true, true}, true},
        {"another file manager, console of its own", {true, "7zFM.exe", 1, true, true}, true},
        {"parent ended, console of its own", {true, "", 1, true, true}, true},
        {"Command Prompt", {true, "cmd.exe", 2, true, true}, false},
        {"PowerShell in Windows Terminal", {true, "pwsh.exe", 3, true, true}, false},
        {"a name that only contains explorer", {true, "notexplorer.exe", 2, true, true}, false},
        {"input from a pipe", {true, "explorer.exe", 1, false, true}, false},
        {"error to a file or pipe", {true, "explorer.exe", 1, true, false}, false},
        {"a test runner's hidden console with pipes", {true, "ctest.exe", 1, false, false}, false},
        {"no console at all", {true, "explorer.exe", 0, false, false}, false},
        {"no parent: Wine from a Unix shell", {false, "", 1, true, true}, false},
        {"POSIX terminal (nothing counted)", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        EXPECT_EQ(started_from_desktop(c.facts), c.want);
    }
}

}  // namespace
}  // namespace pellaro::cli::console
