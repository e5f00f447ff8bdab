#pragma once
// A test that runs the real program against the fixture service on a launcher folder it
// arranges by hand beside what real installs wrote: version folders and the profile registry.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {

class LauncherFolderTest : public ::testing::Test {
  protected:
    using Json = nlohmann::ordered_json;

    ProcessResult run(const std::vector<std::string>& args) {
        return run_cli(args, m_service->base_url());
    }

    std::filesystem::path launcher() const { return m_temp / "launcher"; }
    std::filesystem::path versions() const { return launcher() / "versions"; }

    // A version folder whose profile is `profile` with `id` as its id.
    void put_version(const std::string& id, Json profile) {
        profile["id"] = id;
        write_file(versions() / id / (id + ".json"), profile.dump());
    }
    Json registry() const { return Json::parse(read_file(launcher() / "launcher_profiles.json")); }
    void put_registry(const Json& document) {
        write_file(launcher() / "launcher_profiles.json", document.dump());
    }

    std::unique_ptr<FixtureService> m_service = std::make_unique<FixtureService>();
    TempDir m_temp;
};

}  // namespace pellaro::testing
