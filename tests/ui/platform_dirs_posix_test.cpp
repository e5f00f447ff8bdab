// The launcher's folder of each Unix flavour, and the build's own from HOME.
#include "ui/platform_dirs_posix.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/environment.hpp"
#include "ui/platform_dirs.hpp"

namespace pellaro::ui::platform {
namespace {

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
