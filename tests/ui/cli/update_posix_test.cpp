// "update" when the disk fails under it (strace makes the first flush of a new file fail with
// "no space left"): the old install is left as it was, so it still starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// Every regular file below `root` with its bytes, leaving out what starts with `skip`.
std::map<std::string, std::string> contents(const fs::path& root, const std::string& skip) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_regular_file() && (skip.empty() || !name.starts_with(skip))) {
            files[name] = read_file(entry.path());
        }
    }
    return files;
}

TEST(UpdatePosix, ADiskFullUpdateLeavesTheOldInstallWorking) {
    if (!can_trace()) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    FixtureService service;
    TempDir temp;
    const fs::path launcher = temp.path() / "launcher";
    const fs::path server = temp.path() / "srv";
    fs::create_directories(launcher);
    write_file(launcher / "launcher_profiles.json", R"({"profiles": {}})");
    struct Case {
        std::string_view name;
        std::vector<std::string> install;
        fs::path dir;
        std::string new_files;  // what the failed update may leave: no install names it
    };
    const Case cases[] = {
        {"launcher",
         {"client", "-m", "1.8.9", "--loader-version", "0.16.4", "-d", launcher.string()},
         launcher,
         "versions/fabric-loader-0.16.5-1.8.9/"},
        {"server",
         {"server", "-m", "1.8.9", "--loader-version", "0.16.4", "-d", server.string()},
         server,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ASSERT_EQ(run_cli(c.install, service.base_url()).status, 0);
        const auto before = contents(c.dir, c.new_files);

        const ProcessResult result = run_cli_traced(
            {"-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=ENOSPC:when=1"},
            {"update", "-d", c.dir.string()}, service.base_url());

        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(std::string(k_error))) << result.out;
        EXPECT_NE(result.out.find("No space left on device"), std::string::npos) << result.out;
        EXPECT_EQ(contents(c.dir, c.new_files), before);
        // And the update works once the disk has room again.
        const ProcessResult again = run_cli({"update", "-d", c.dir.string()}, service.base_url());
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_NE(again.out.find("Fabric 0.16.4 -> 0.16.5"), std::string::npos) << again.out;
    }
}

// What is wrong with the launcher folder `dir` for a player: each entry must start a version
// folder whose profile reads, with the Plix agent it names; empty when nothing is.
std::string broken_profiles(const fs::path& dir) {
    std::string broken;
    const auto registry = nlohmann::json::parse(read_file(dir / "launcher_profiles.json"));
    for (const auto& [key, entry] : registry.at("profiles").items()) {
        const std::string id = entry.value("lastVersionId", "");
        const fs::path folder = dir / "versions" / id;
        const fs::path profile = folder / (id + ".json");
        if (!fs::is_regular_file(profile) || !nlohmann::json::accept(read_file(profile))) {
            broken += key + " starts " + id + ", whose profile is gone; ";
        } else if (read_file(profile).find("plix.jar") != std::string::npos &&
                   !fs::is_regular_file(folder / "plix.jar")) {
            broken += key + " starts " + id + ", whose plix.jar is gone; ";
        }
    }
    return broken;
}

TEST(UpdatePosix, AVersionThatTwoProfilesStartIsWrittenOnceAndAFailureLeavesEachWhole) {
    if (!can_trace()) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    FixtureService service;
    TempDir temp;
    const fs::path launcher = temp.path() / "launcher";
    const std::vector<std::string> install = {"client", "-m", "1.8.9",          "--loader-version",
                                              "0.16.4", "-d", launcher.string()};
    auto second = install;
    second.insert(second.end(), {"--profile-name", "Second"});
    // A disk that fills at each flush in turn: the first file, the second, and so on, past the
    // last of the update.
    for (int flush = 1; flush <= 8; ++flush) {
        SCOPED_TRACE(flush);
        fs::remove_all(launcher);
        fs::create_directories(launcher);
        write_file(launcher / "launcher_profiles.json", R"({"profiles": {}})");
        ASSERT_EQ(run_cli(install, service.base_url()).status, 0);
        ASSERT_EQ(run_cli(second, service.base_url()).status, 0);
        service.clear_requests();

        const std::string inject =
            "inject=fsync,fdatasync:error=ENOSPC:when=" + std::to_string(flush);
        const ProcessResult result =
            run_cli_traced({"-e", "trace=fsync,fdatasync", "-e", inject},
                           {"update", "-d", launcher.string()}, service.base_url());

        EXPECT_EQ(broken_profiles(launcher), "") << result.out;
        const auto requests = service.requests();
        EXPECT_LE(std::ranges::count_if(requests,
                                        [](const std::string& path) {
                                            return path.ends_with("/1.8.9/0.16.5/profile/json");
                                        }),
                  1)
            << "the new version was fetched and written once for each profile";
        const ProcessResult again =
            run_cli({"update", "-d", launcher.string()}, service.base_url());
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_EQ(broken_profiles(launcher), "");
    }
}

// A library the old launch jar names that is now a link out of the folder is no file of the
// server's: the update leaves the link and what it points to.
TEST(UpdatePosix, AnOldLibraryThatIsALinkIsNotFollowed) {
    FixtureService service;
    TempDir temp;
    const fs::path server = temp.path() / "srv";
    ASSERT_EQ(
        run_cli({"server", "-m", "1.8.9", "--loader-version", "0.16.4", "-d", server.string()},
                service.base_url())
            .status,
        0);
    const fs::path old_loader =
        server / "libraries/net/fabricmc/fabric-loader/0.16.4/fabric-loader-0.16.4.jar";
    const fs::path precious = temp.path() / "precious.jar";
    write_file(precious, "not the server's");
    fs::remove(old_loader);
    fs::create_symlink(precious, old_loader);

    const ProcessResult result = run_cli({"update", "-d", server.string()}, service.base_url());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "Updated server " + server.string() + ": Fabric 0.16.4 -> 0.16.5\n");
    EXPECT_TRUE(fs::is_symlink(old_loader));
    EXPECT_EQ(read_file(precious), "not the server's");
}

}  // namespace
}  // namespace pellaro::testing
