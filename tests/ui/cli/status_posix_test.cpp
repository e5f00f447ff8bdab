// "status" on folders with hostile contents: a library that is a link out of the server folder
// is reported and not read, and names with control characters reach the terminal escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// Each test makes a real install in a temporary folder, spoils one thing on disk by hand, then
// runs status and searches its output for the exact text. The exit status must be 0 in both,
// because something odd inside a folder is a finding to print and not a failure of the command.
TEST(StatusHostile, ALibraryLinkedOutOfTheServerFolderIsNotRead) {
    FixtureService service;
    TempDir temp;
    const fs::path dir = temp / "srv";
    ASSERT_EQ(run_cli({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", dir.string(),
                       "--exclude-plix"},
                      service.base_url())
                  .status,
              0);
    const fs::path library = dir / "libraries/org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar";
    write_file(temp / "secret.jar", "secret");
    // The name has to be free first: create_symlink fails on a path that exists.
    fs::remove(library);
    fs::create_symlink(temp / "secret.jar", library);

    const ProcessResult result = run_cli({"status", "-d", dir.string()}, service.base_url());

    EXPECT_EQ(result.status, 0) << result.err;
    // The link's target is an existing regular file, so a check that followed links would find
    // something there. The link must still be left out of the count: 8 libraries, 7 whole.
    EXPECT_NE(
        result.out.find("  Libraries: 7 of 8 whole\n    outside the server folder, not "
                        "looked at: libraries/org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar\n"),
        std::string::npos)
        << result.out;
}

TEST(StatusHostile, NamesFromTheFolderAreShownEscaped) {
    FixtureService service;
    TempDir temp;
    const fs::path dir = temp / "launcher";
    fs::create_directories(dir);
    write_file(dir / "launcher_profiles.json", R"({"profiles": {}})");
    ASSERT_EQ(run_cli({"client", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", dir.string()},
                      service.base_url())
                  .status,
              0);
    auto registry = nlohmann::ordered_json::parse(read_file(dir / "launcher_profiles.json"));
    // Only the shown name changes; the key stays. dump() writes the control characters as JSON
    // escapes, so the file stays valid and the raw bytes come back only when it is parsed.
    registry["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["name"] = "Evil\x1b[2J\nLine";
    write_file(dir / "launcher_profiles.json", registry.dump());

    const ProcessResult result = run_cli({"status", "-d", dir.string()}, service.base_url());

    EXPECT_EQ(result.status, 0) << result.err;
    // The doubled backslashes stand for single ones: the name is printed on one line, with \x1b
    // and \n spelled out as visible characters.
    EXPECT_NE(result.out.find("    Launcher profile: Evil\\x1b[2J\\nLine\n"), std::string::npos)
        << result.out;
    // Searches the whole output, not just the profile's line, for a raw escape byte.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace pellaro::testing
