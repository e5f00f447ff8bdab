/*
 * Checks the lookup and download of the newest release of an artifact from a Maven repository
 * service, using "plix" as the artifact. The version endpoint returns small JSON, while the file
 * endpoint returns the jar itself, which is compared byte for byte with the fixture's data file.
 * Failures are provoked by serving an altered body or setting a fault on one path.
 */
#include "net/maven.hpp"

#include <gtest/gtest.h>

#include "net/endpoints.hpp"
#include "net/service_fixture.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::Fault;
using pellaro::testing::FixtureService;
using pellaro::testing::read_file;
using pellaro::testing::TempDir;
using Paths = std::vector<std::string>;

constexpr const char* k_version_path = "/api/maven/latest/version/releases/net/pellaromc/plix";
// Also locates the jar on disk: the fixture's data directory mirrors request paths below "http".
constexpr const char* k_file_path = "/api/maven/latest/file/releases/net/pellaromc/plix";

class MavenTest : public ServiceTest {
  protected:
    // Reads the expected bytes straight from disk, so they do not pass through the client being
    // tested.
    std::string plix_jar() const {
        return read_file(FixtureService::default_data_root() / ("http" + std::string(k_file_path)));
    }
};

TEST_F(MavenTest, LatestVersionOfPlix) {
    auto version = get_latest_version("plix");

    ASSERT_TRUE(version) << version.error().message();
    EXPECT_EQ(version->version, "1.2.0");
    EXPECT_FALSE(version->is_snapshot);
    EXPECT_EQ(fixture.requests(), Paths{k_version_path});
}

TEST_F(MavenTest, VersionAnswerIsDecodedStrictly) {
    // An unknown key such as "ts" is ignored, while a missing required key is an error that names
    // it.
    fixture.serve(k_version_path, R"({"version": "1.3.0", "isSnapshot": false, "ts": 1})");
    auto extra = get_latest_version("plix");
    fixture.serve(k_version_path, R"({"version": "1.3.0"})");
    auto missing = get_latest_version("plix");

    ASSERT_TRUE(extra) << extra.error().message();
    EXPECT_EQ(extra->version, "1.3.0");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "decode error for url (" + fixture.base_url() +
                                             k_version_path +
                                             R"(): missing key "isSnapshot" at the top level)");
}

TEST_F(MavenTest, LatestReleaseFileBytes) {
    auto bytes = get_latest_release_file("plix");

    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(*bytes, plix_jar());
    EXPECT_EQ(fixture.requests(), Paths{k_file_path});
}

TEST_F(MavenTest, DownloadCreatesTheDirectory) {
    TempDir dir;
    // The temporary directory starts without these subdirectories, so the download has to create
    // the whole chain.
    auto target = dir / "libraries" / "net" / "pellaromc" / "plix" / "plix-1.2.0.jar";

    auto done = download_latest_release("plix", target);

    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(read_file(target), plix_jar());
}

TEST_F(MavenTest, MissingReleaseWritesNothing) {
    TempDir dir;
    fixture.fault(k_file_path, Fault::not_found);

    auto bytes = get_latest_release_file("plix");
    auto done = download_latest_release("plix", dir / "sub" / "plix.jar");

    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message(), "status error for url (" + fixture.base_url() + k_file_path +
                                           "): HTTP status 404 Not Found");
    ASSERT_FALSE(done);
    // Not even the parent directory may exist, so a failed request must be noticed before anything
    // is created on disk.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
}

}  // namespace
}  // namespace pellaro::net
