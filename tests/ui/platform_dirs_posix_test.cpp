// The launcher's folder of each Unix flavour, and the build's own from HOME.
#include "ui/platform_dirs_posix.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/environment.hpp"
#include "support/temp_dir.hpp"
#include "ui/platform_dirs.hpp"

namespace pellaro::ui::platform {
namespace {

namespace fs = std::filesystem;
using util::PosixFlavour;

TEST(LauncherDataDirectoryUnder, EachFlavourHasItsOwnFolder) {
    struct Case {
        PosixFlavour flavour;
        std::string home;
        std::string want;
    };
    // Homes with a trailing slash must not yield a doubled one, and "/" alone must give
    // "/.minecraft". The names with a space and an "ë" have to come through unchanged.
    const std::vector<Case> cases = {
        {PosixFlavour::macos, "/Users/alex", "/Users/alex/Library/Application Support/minecraft"},
        {PosixFlavour::macos, "/Users/Zoë Doe/",
         "/Users/Zoë Doe/Library/Application Support/minecraft"},
        {PosixFlavour::generic_unix, "/home/alex", "/home/alex/.minecraft"},
        {PosixFlavour::generic_unix, "/home/Zoë Doe/", "/home/Zoë Doe/.minecraft"},
        {PosixFlavour::generic_unix, "/", "/.minecraft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        // Compared as text on purpose: path equality works element by element and would accept a
        // doubled separator.
        EXPECT_EQ(launcher_data_directory_under(c.home, c.flavour).string(), c.want);
    }
}

// Linux's launcher is also packaged as a Flatpak, which keeps its folder in its sandbox's home:
// that one is the default only where the classic folder is not there.
TEST(LauncherDataDirectoryUnder, FlatpakFolderOnlyWhenTheClassicOneIsMissing) {
    const fs::path flatpak_part = ".var/app/com.mojang.Minecraft/.minecraft";
    enum class Classic { missing, folder, file, dangling_link };
    struct Case {
        std::string name;
        Classic classic;
        bool flatpak;
        std::string want_linux;  // relative to the fake home
    };
    const std::vector<Case> cases = {
        {"both", Classic::folder, true, ".minecraft"},
        {"only the flatpak one", Classic::missing, true, flatpak_part.string()},
        {"neither", Classic::missing, false, ".minecraft"},
        {"only the classic one", Classic::folder, false, ".minecraft"},
        // Something the user put there is theirs to sort out; the classic name stays.
        {"a file named .minecraft", Classic::file, true, ".minecraft"},
        {"a dangling link named .minecraft", Classic::dangling_link, true, ".minecraft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir home;
        switch (c.classic) {
            case Classic::missing:
                break;
            case Classic::folder:
                fs::create_directories(home / ".minecraft");
                break;
            case Classic::file:
                testing::write_file(home / ".minecraft", "");
                break;
            case Classic::dangling_link:
                fs::create_directory_symlink(home / "gone", home / ".minecraft");
                break;
        }
        if (c.flatpak) {
            fs::create_directories(home / flatpak_part);
        }
        EXPECT_EQ(launcher_data_directory_under(home.path(), PosixFlavour::generic_unix),
                  home / c.want_linux);
        // macOS keeps its own folder whatever Linux's folders hold.
        EXPECT_EQ(launcher_data_directory_under(home.path(), PosixFlavour::macos),
                  home / "Library/Application Support/minecraft");
    }
}

TEST(LauncherDataDirectory, IsTheBuildsOwnFlavourUnderHome) {
    const testing::ScopedEnv home{"HOME", "/home/someone else"};
    const auto found = launcher_data_directory();
    ASSERT_TRUE(found.has_value());
    // The expected value comes from the function tested above, so this test covers just the two
    // inputs: HOME as the base and the build's own flavour.
    EXPECT_EQ(*found, launcher_data_directory_under("/home/someone else", util::k_posix_flavour));
}

}  // namespace
}  // namespace pellaro::ui::platform
