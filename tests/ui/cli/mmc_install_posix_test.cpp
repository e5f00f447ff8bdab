// The instance command on a POSIX system: a stand-in clipboard program (a shell script) on an
// otherwise empty search path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "actions/prism_pack/zip_entries.hpp"
#include "support/fixture_service.hpp"
#include "support/ownership.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;

class MmcInstallPosix : public ::testing::Test {
  protected:
    ProcessResult run(std::vector<std::string> args, ProcessOptions options = {}) {
        return run_cli(args, m_service.base_url(), std::move(options));
    }
    fs::path out() const { return m_temp / "out"; }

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
