// Downloads on a POSIX system: permission bits from the process's mask, and symbolic links (which
// Wine cannot make).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "net/endpoints.hpp"
#include "net/http.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::FixtureService;
using pellaro::testing::TempDir;

class DownloadFilePosixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net::testing::override_endpoints(fixture.endpoints());
        fixture.serve("/file.jar", "new body", 200, "application/java-archive");
    }

    std::string url(const std::string& path) const { return fixture.base_url() + path; }

    FixtureService fixture;
    TempDir dir;
};

unsigned current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST_F(DownloadFilePosixTest, NewDirectoriesGetTheUsualPermissions) {
    auto done = download_file(url("/file.jar"), dir / "a" / "b" / "file.jar");

    ASSERT_TRUE(done) << done.error().message();
    struct stat info {};
    ASSERT_EQ(::stat((dir / "a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~current_umask());
}

// A link of the user's that points nowhere is in the way like a file: the download fails, and the
// link stays as it was.
TEST_F(DownloadFilePosixTest, DanglingLinkInThePathFailsAndStays) {
    std::filesystem::create_symlink(dir / "nowhere", dir / "link");

    auto done = download_file(url("/file.jar"), dir / "link" / "file.jar");

    ASSERT_FALSE(done);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST_F(DownloadFilePosixTest, NewFileGetsTheUsualPermissions) {
    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_TRUE(done) << done.error().message();
    auto perms = std::filesystem::status(dir / "file.jar").permissions();
    EXPECT_EQ(static_cast<unsigned>(perms), 0666U & ~current_umask());
}

}  // namespace
}  // namespace pellaro::net
