// Registry cases that only POSIX systems have: permission bits, symbolic links (which Wine cannot
// make) and a file size limit that makes writes fail as on a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "actions/client/registry_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using registry_test::k_key;
using registry_test::k_plain_file;
using registry_test::RegistryTest;
using testing::read_file;
using testing::TempDir;

TEST_F(RegistryTest, ReplacementKeepsModeAndLeavesNoTemporaryFile) {
    const fs::path file = put(k_plain_file, R"({"profiles":{}})");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(update());
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The lock file stays for the next install.
    EXPECT_EQ(files(), (std::vector<std::string>{std::string(k_plain_file),
                                                 std::string(k_plain_file) + ".lock"}));
}

TEST_F(RegistryTest, SymbolicLinkStaysALink) {
    TempDir elsewhere;
    testing::write_file(elsewhere / "real.json", R"({"profiles":{}})");
    fs::create_symlink(elsewhere / "real.json", m_dir / k_plain_file);
    ASSERT_TRUE(update());
    EXPECT_TRUE(fs::is_symlink(m_dir / k_plain_file));
    EXPECT_TRUE(
        Json::parse(read_file(elsewhere / "real.json"))["profiles"].contains(std::string(k_key)));
}

// Lowers the file size limit of the process for its lifetime, so that writes fail as on a full
// disk (also for root, whom permissions do not stop).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

  private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(RegistryTest, FailedWriteKeepsTheOldRegistry) {
    const std::string before = R"({"profiles":{"keep":{"name":"mine"}},"settings":{}})";
    const fs::path file = put(k_plain_file, before);
    Status result;
    {
        FileSizeLimit limit(1024);  // the new entry's icon alone is larger
        result = update();
    }
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("File too large"), std::string::npos)
        << result.error().message();
    EXPECT_EQ(read_file(file), before);
    EXPECT_EQ(files(), (std::vector<std::string>{std::string(k_plain_file),
                                                 std::string(k_plain_file) + ".lock"}));
}

}  // namespace
}  // namespace pellaro::actions::client
