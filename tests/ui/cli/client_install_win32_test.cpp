// Official-launcher installs on Windows for a user whose profile folder has a name outside the
// ANSI code page: the folder given on the command line reaches the program as typed (UTF-16
// arguments), and without one the install lands in the launcher's folder under APPDATA.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "actions/client/install_expectations.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
namespace expect = testing::client;
using Json = nlohmann::ordered_json;

// "Zoë Müller 山田": Latin letters of the ANSI code page and ideographs outside it.
constexpr std::string_view k_user = "Zo\xc3\xab M\xc3\xbcller \xe5\xb1\xb1\xe7\x94\xb0";

class ClientInstallWin32 : public ::testing::Test {
  protected:
    ProcessResult install(std::vector<std::string> args, ProcessOptions options = {}) {
        std::vector<std::string> all = {"client", "-m", "1.8.9", "--loader-version", "0.16.5"};
        all.insert(all.end(), args.begin(), args.end());
        return run_cli(all, m_service.base_url(), std::move(options));
    }

    // The launcher's folder holds a registry, so that the install may go there.
    static void prepare_launcher(const fs::path& launcher) {
        write_file(launcher / "launcher_profiles.json", R"({"profiles":{}})");
    }

    // The install's files in `launcher`: the profile whose agent argument names the folder in
    // UTF-8, and the registry entry.
    void expect_installed_in(const fs::path& launcher) const {
        const fs::path profile = launcher / "versions" / expect::k_profile_id;
        const std::string agent = "-javaagent:" + util::path_text(profile / "plix.jar");
        EXPECT_EQ(read_file(profile / (std::string(expect::k_profile_id) + ".json")),
                  expect::expected_profile_text(m_service.base_url(), agent));
        EXPECT_EQ(read_file(profile / "plix.jar"), expect::plix_jar());
        const Json registry = Json::parse(read_file(launcher / "launcher_profiles.json"));
        EXPECT_TRUE(registry["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
    }

    fs::path user_folder() const { return m_temp / util::path_from_utf8(k_user); }

    FixtureService m_service;
    TempDir m_temp;
};

TEST_F(ClientInstallWin32, FolderArgumentWithCharactersOutsideTheCodePageReachesTheProgram) {
    const fs::path launcher = user_folder() / "Games" / ".minecraft";
    prepare_launcher(launcher);
    // The argument as typed: "C:\...\Zoë Müller 山田\Games\.minecraft".
    const std::string typed = util::path_text(launcher);
    ASSERT_NE(typed.find(std::string(k_user) + "\\Games"), std::string::npos) << typed;

    const ProcessResult result = install({"--dir", typed});

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_installed_in(launcher);
    EXPECT_FALSE(fs::exists(m_temp / "Zo"));
}

TEST_F(ClientInstallWin32, DefaultFolderIsTheLauncherFolderUnderANonAsciiAppData) {
    const fs::path app_data = user_folder() / "AppData" / "Roaming";
    prepare_launcher(app_data / ".minecraft");
    ProcessOptions options;
    options.env["APPDATA"] = util::path_text(app_data);
    options.cwd = m_temp.path();

    const ProcessResult result = install({}, options);

    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_installed_in(app_data / ".minecraft");
}

}  // namespace
}  // namespace pellaro::testing
