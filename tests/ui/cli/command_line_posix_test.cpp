// The program's default folders on a POSIX system, whose working directory can vanish under it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::cli {
namespace {

using testing::ProcessResult;

// Only the help text is asked for, so nothing is installed and the "home" folder need not exist:
// the test reads the default from the output.
TEST(CommandLinePosixTest, ServerDefaultDirectoryFallsBackToHomeWithoutWorkingDirectory) {
    testing::TempDir temp;
    std::filesystem::create_directories(temp / "gone");
    // The shell enters the folder, removes it and then becomes the program through exec, which
    // inherits the vanished working directory. "$0" is the argument after the script, the
    // program's path.
    std::string script = "cd '" + (temp / "gone").string() + "' && rmdir '" +
                         (temp / "gone").string() + "' && exec \"$0\" server --help";
    testing::ProcessOptions options;
    options.env["HOME"] = (temp / "home").string();
    ProcessResult result =
        testing::run_process("/bin/sh", {"-c", script, testing::cli_binary().string()}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("[default: " + (temp / "home" / "server").string() + "]"),
              std::string::npos)
        << result.out;
}

// The help shows the folder the install would take: the Flatpak launcher's where only that one is
// there, else ~/.minecraft.
TEST(CommandLinePosixTest, ClientDefaultDirectoryIsTheFlatpakFolderWhenOnlyThatExists) {
    const std::filesystem::path flatpak = ".var/app/com.mojang.Minecraft/.minecraft";
    struct Case {
        std::string name;
        bool classic;
        bool flatpak;
        std::filesystem::path want;  // below the fake home
    };
    const Case cases[] = {
        {"both", true, true, ".minecraft"},
        {"only the flatpak one", false, true, flatpak},
        {"neither", false, false, ".minecraft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir home;
        if (c.classic) {
            std::filesystem::create_directories(home / ".minecraft");
        }
        if (c.flatpak) {
            std::filesystem::create_directories(home / flatpak);
        }
        testing::ProcessOptions options;
        options.env["HOME"] = home.path().string();
        ProcessResult result =
            testing::run_process(testing::cli_binary(), {"client", "--help"}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("[default: " + (home / c.want).string() + "]"), std::string::npos)
            << result.out;
    }
}

}  // namespace
}  // namespace pellaro::cli
