// Installs by the real program into folders whose full path is longer than the 260 characters of
// Windows' classic path limit: the launcher's folder, an instance folder and an instance zip.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "actions/client/install_expectations.hpp"
#include "actions/prism_pack/zip_entries.hpp"
#include "resources.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
namespace expect = testing::client;
using Json = nlohmann::ordered_json;

constexpr std::size_t k_classic_limit = 260;

class LongPathInstall : public ::testing::Test {
  protected:
    ProcessResult run(std::vector<std::string> args) { return run_cli(args, m_service.base_url()); }

    // A folder four levels of 64-character names below the temp dir: over the limit before the
    // install adds its own names.
    fs::path deep_folder() const {
        fs::path folder = m_temp.path();
        for (char level : {'a', 'b', 'c', 'd'}) {
            folder /= std::string(1, level) + std::string(63, '-');
        }
        return folder;
    }

    FixtureService m_service;
    TempDir m_temp;
};

TEST_F(LongPathInstall, ClientInstallIntoALongLauncherFolder) {
    const fs::path launcher = deep_folder() / ".minecraft";
    ASSERT_GT(util::path_text(launcher).size(), k_classic_limit);
    write_file(launcher / "launcher_profiles.json", R"({"profiles":{}})");

    const std::vector<std::string> args = {
        "client", "-m", "1.8.9", "--loader-version", "0.16.5", "--dir", util::path_text(launcher)};
    const ProcessResult first = run(args);
    // Again: the version folders of the first install are removed and written anew.
    const ProcessResult result = run(args);

    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const fs::path profile = launcher / "versions" / expect::k_profile_id;
    const std::string agent = "-javaagent:" + util::path_text(profile / "plix.jar");
    EXPECT_EQ(read_file(profile / (std::string(expect::k_profile_id) + ".json")),
              expect::expected_profile_text(m_service.base_url(), agent));
    EXPECT_EQ(read_file(profile / "plix.jar"), expect::plix_jar());
    const fs::path vanilla = launcher / "versions" / expect::k_vanilla_name;
    EXPECT_EQ(read_file(vanilla / (std::string(expect::k_vanilla_name) + ".json")),
              expect::expected_vanilla_text(m_service, "1.8.9", "1.8.9-gen2"));
    const Json registry = Json::parse(read_file(launcher / "launcher_profiles.json"));
    EXPECT_TRUE(registry["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
}

TEST_F(LongPathInstall, InstanceFolderAndZipInALongFolder) {
    const fs::path out = deep_folder();
    ASSERT_GT(util::path_text(out).size(), k_classic_limit);

    const ProcessResult as_folder =
        run({"mmc", "-m", "1.8.9", "-z", "false", "--dir", util::path_text(out)});
    const ProcessResult as_zip = run({"mmc", "-m", "1.8.9", "--dir", util::path_text(out)});

    ASSERT_EQ(as_folder.status, 0) << as_folder.out << as_folder.err;
    ASSERT_EQ(as_zip.status, 0) << as_zip.out << as_zip.err;
    // The folder holds what the zip holds. Read by name: the C runtime's directory listing (under
    // std::filesystem's iterators) cannot open a folder this deep.
    const fs::path folder = out / "Pellaro Gen2 Fabric 1.8.9";
    const auto entries = read_zip_entries(out / "Pellaro Gen2 Fabric 1.8.9.zip");
    ASSERT_EQ(entries.size(), 10U);
    std::map<std::string, std::string> files;
    for (const ZipEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        if (entry.name.ends_with('/')) {
            EXPECT_TRUE(fs::is_directory(folder / entry.name));
        } else {
            files[entry.name] = read_file(folder / entry.name);
            EXPECT_EQ(files[entry.name], entry.data);
        }
    }
    EXPECT_EQ(files.at("pellaro.png"), resources::text("icon/pellaro.png"));
    EXPECT_EQ(Json::parse(files.at("mmc-pack.json"))["components"][1]["uid"], "net.minecraft");
}

}  // namespace
}  // namespace pellaro::testing
