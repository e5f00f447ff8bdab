// The instance command on a POSIX system: a stand-in clipboard program (a shell script) on an
// otherwise empty search path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/prism_pack/zip_entries.hpp"
#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/ownership.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

// Every path below `root` whose name holds the temporary tag.
std::vector<std::string> temporaries_below(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

class MmcInstallPosix : public ::testing::Test {
  protected:
    ProcessResult run(std::vector<std::string> args, ProcessOptions options = {}) {
        return run_cli(args, m_service.base_url(), std::move(options));
    }
    std::vector<std::string> install_args(bool zip) const {
        return {"mmc", "-m",          "1.8.9", "-c", "false", "-z", zip ? "true" : "false",
                "-d",  out().string()};
    }
    fs::path out() const { return m_temp / "out"; }
    fs::path zip() const { return out() / "Pellaro Gen2 Fabric 1.8.9.zip"; }
    fs::path folder() const { return out() / "Pellaro Gen2 Fabric 1.8.9"; }

    FixtureService m_service;
    TempDir m_temp;
};

// Run as root (sudo) in a folder of the user's: the output folder, the instance folder with its
// files and the instance zip all go to the user.
TEST_F(MmcInstallPosix, RunAsRootHandsWhatItMakesToTheFoldersOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as under sudo";
    }
    ASSERT_EQ(::chown(m_temp.path().c_str(), k_other_user, k_other_group), 0);
    for (const std::string zip : {"false", "true"}) {
        const ProcessResult result =
            run({"mmc", "-m", "1.8.9", "-c", "false", "-z", zip, "-d", out().string()});
        ASSERT_EQ(result.status, 0) << zip << result.out << result.err;
    }
    ASSERT_TRUE(fs::exists(out() / "Pellaro Gen2 Fabric 1.8.9.zip"));
    ASSERT_TRUE(fs::exists(out() / "Pellaro Gen2 Fabric 1.8.9" / "patches"));
    expect_tree_owned_by(out(), k_other_user, k_other_group);
}

// As root, the new zip keeps the owner and the permission bits of the one it replaces, also in a
// folder that root owns.
TEST_F(MmcInstallPosix, RunAsRootKeepsTheOldZipsOwnerAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as under sudo";
    }
    ASSERT_EQ(run(install_args(true)).status, 0);
    ASSERT_EQ(::chown(zip().c_str(), k_other_user, k_other_group), 0);
    ASSERT_EQ(::chmod(zip().c_str(), 0600), 0);
    const auto before = read_file(zip());

    const ProcessResult result =
        run({"mmc", "-m", "1.8.9", "--exclude-plix", "-c", "false", "-d", out().string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(read_file(zip()), before);
    EXPECT_EQ(owner_of(zip()), (Owner{k_other_user, k_other_group, 0600}));
}

// The disk fails when the new zip is flushed: the old zip stays as it was (it used to be removed
// before the new one was written), and nothing is left beside it.
TEST_F(MmcInstallPosix, FailedFlushKeepsTheOldZip) {
    if (!can_trace()) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    ASSERT_EQ(run(install_args(true)).status, 0);
    const std::string before = read_file(zip());

    const ProcessResult result = run_cli_traced(
        {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"},
        {"mmc", "-m", "1.8.9", "--exclude-plix", "-c", "false", "-d", out().string()},
        m_service.base_url());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.out,
              std::string(k_error) + zip().string() + ": Input/output error (os error 5)\n");
    EXPECT_EQ(read_file(zip()), before);
    EXPECT_EQ(temporaries_below(out()), std::vector<std::string>{});
}

// The disk fails at the third file of an instance folder: no half instance stays to block the
// next run ("Instance already exists"), and nothing is left beside it.
TEST_F(MmcInstallPosix, FailedFlushLeavesNoHalfInstanceFolder) {
    if (!can_trace()) {
        GTEST_SKIP() << "strace is not installed or may not trace here";
    }
    const ProcessResult result =
        run_cli_traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=3"},
                       install_args(false), m_service.base_url());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(": Input/output error (os error 5)\n")) << result.out;
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(temporaries_below(out()), std::vector<std::string>{});

    const ProcessResult again = run(install_args(false));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(fs::is_regular_file(folder() / "mmc-pack.json"));
}

TEST_F(MmcInstallPosix, CopiesThePathOfTheInstanceToTheClipboard) {
    const fs::path bin = m_temp / "bin";
    const fs::path pasted = m_temp / "pasted";
    fs::create_directories(bin);
    write_file(bin / "xclip", "#!/bin/sh\n/bin/cat > '" + pasted.string() + "'\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    ProcessOptions options;
    options.env["PATH"] = bin.string();

    const ProcessResult result =
        run({"mmc", "-m", "1.8.9", "-c", "true", "-d", out().string()}, options);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(read_file(pasted), (out() / "Pellaro Gen2 Fabric 1.8.9.zip").string());

    fs::remove(bin / "xclip");
    const ProcessResult failed =
        run({"mmc", "-m", "1.8.9", "-c", "true", "-d", out().string()}, options);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out,
              "Error while running Pellaro Installer CLI: Failed to copy profile path\n");
    EXPECT_EQ(read_zip_entries(out() / "Pellaro Gen2 Fabric 1.8.9.zip").size(), 10U);
}

}  // namespace
}  // namespace pellaro::testing
