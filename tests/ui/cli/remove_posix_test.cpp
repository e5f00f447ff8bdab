// "remove" on folders with hostile contents: links planted among the files of an install lead
// out of the folder or onto the player's files, and nothing they point to may go.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs the real program to make an install, plants symbolic links inside it, runs
// `remove --yes`, and then looks at the disk: the program's own files must be gone and the link's
// target still there. The server folder and the folder the links lead to are siblings in one
// temporary folder, so a link between them leaves the install. The order matters: links can only
// be planted once the install has written the files they replace.
constexpr std::string_view k_asm_tree = "libraries/org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar";

class RemoveHostile : public ::testing::Test {
  protected:
    ProcessResult run(const std::vector<std::string>& args) {
        return run_cli(args, m_service.base_url());
    }
    fs::path server() const { return m_temp / "srv"; }
    fs::path outside() const { return m_temp / "outside"; }

    FixtureService m_service;
    TempDir m_temp;
};

TEST_F(RemoveHostile, ALibraryLinkIsNeverFollowed) {
    struct Case {
        std::string name;
        // Runs after the install of its round, so it can swap files that the program has just
        // written.
        std::function<void(const fs::path& server, const fs::path& outside)> plant;
        // Relative to the temporary folder, not to the server folder, hence the "outside/" and
        // "srv/" at the start.
        fs::path kept;     // what must still be there afterwards, outside the libraries
        std::string line;  // what the listing says of the library
    };
    const std::string skipped_outside =
        "  Keeps " + std::string(k_asm_tree) + ": it leads out of the server folder\n";
    const std::vector<Case> cases = {
        {"the library is a link out of the folder",
         [](const fs::path& srv, const fs::path& out) {
             write_file(out / "secret.jar", "secret");
             // create_symlink does not replace an existing file, so the jar has to go first.
             fs::remove(srv / k_asm_tree);
             fs::create_symlink(out / "secret.jar", srv / k_asm_tree);
         },
         "outside/secret.jar", skipped_outside},
        {"a folder on its way is a link out of the folder",
         [](const fs::path& srv, const fs::path& out) {
             const fs::path folder = srv / "libraries/org/ow2/asm/asm-tree";
             fs::create_directories(out);
             // The real jar moves out with its folder, so the library's path still ends at a
             // regular file; only a look at the folders on the way shows the link.
             fs::rename(folder, out / "asm-tree");
             fs::create_symlink(out / "asm-tree", folder);
         },
         "outside/asm-tree/9.7.1/asm-tree-9.7.1.jar", skipped_outside},
        {"the library is a link onto a player's file",
         [](const fs::path& srv, const fs::path&) {
             // This target lies inside the server folder, so the listing gives the other reason,
             // not "leads out".
             write_file(srv / "world/level.dat", "world");
             fs::remove(srv / k_asm_tree);
             fs::create_symlink(srv / "world/level.dat", srv / k_asm_tree);
         },
         "srv/world/level.dat",
         "  Keeps " + std::string(k_asm_tree) +
             ": not a regular file, or reached through a link\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run({"server", "-m", "1.8.9", "--loader-version", "0.16.5", "--exclude-plix",
                       "-d", server().string()})
                      .status,
                  0);
        c.plant(server(), outside());

        const ProcessResult listing = run({"remove", "-d", server().string()});
        EXPECT_NE(listing.out.find(c.line), std::string::npos) << listing.out;
        const ProcessResult result = run({"remove", "--yes", "-d", server().string()});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(m_temp / c.kept));
        // One kept library does not stop the rest: the launch jar and the other libraries still
        // go.
        EXPECT_FALSE(fs::exists(server() / "fabric-server-launch.jar"));
        EXPECT_FALSE(fs::exists(server() / "libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"));
        fs::remove_all(server());
        // remove_all does not follow links, so the targets need their own cleanup; a file left
        // here could satisfy the next case's check.
        fs::remove_all(outside());
    }
}

// A file in one of the program's version folders that links out: the link goes, not its target.
TEST_F(RemoveHostile, ALinkInAVersionFolderGoesAndItsTargetStays) {
    const fs::path launcher = m_temp / "launcher";
    fs::create_directories(launcher / "versions");
    write_file(launcher / "launcher_profiles.json", R"({"profiles": {}})");
    ASSERT_EQ(run({"client", "-m", "1.8.9", "--loader-version", "0.16.5", "-d", launcher.string()})
                  .status,
              0);
    const fs::path version = launcher / "versions/fabric-loader-0.16.5-1.8.9";
    write_file(outside() / "saves/world.dat", "world");
    fs::create_directory_symlink(outside() / "saves", version / "saves");

    const ProcessResult result = run({"remove", "--yes", "-d", launcher.string()});

    EXPECT_EQ(result.status, 0) << result.err;
    // symlink_status does not follow a link, so even a dangling one left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(version)));
    EXPECT_EQ(read_file(outside() / "saves/world.dat"), "world");
}

}  // namespace
}  // namespace pellaro::testing
