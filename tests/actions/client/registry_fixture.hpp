#pragma once
// A launcher directory in a temp dir and the registry update called on it, shared by the
// registry tests of both systems.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "actions/client/profiles.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions::client::registry_test {

namespace fs = std::filesystem;

inline constexpr std::string_view k_store_file = "launcher_profiles_microsoft_store.json";
inline constexpr std::string_view k_plain_file = "launcher_profiles.json";
inline constexpr std::string_view k_key = "Pellaro Gen2 Fabric 1.8.9";
inline constexpr std::string_view k_profile_id = "fabric-loader-0.16.5-1.8.9";

class RegistryTest : public ::testing::Test {
  protected:
    // The id is the one field set here; the other fields of the version keep their defaults.
    RegistryTest() { m_version.id = "1.8.9"; }

    fs::path put(std::string_view name, std::string_view contents) {
        pellaro::testing::write_file(m_dir / name, contents);
        return m_dir / name;
    }

    Status update(std::string_view profile_id = k_profile_id,
                  net::LoaderType loader = net::LoaderType::fabric, std::uint32_t gen = 2) {
        return update_profiles(m_dir.path(), profile_id, m_version, loader, gen);
    }

    // The update of an install that names its profile or gives it a game folder.
    Status update_with(const ProfileSettings& settings,
                       std::string_view profile_id = k_profile_id) {
        return update_profiles(m_dir.path(), profile_id, m_version, net::LoaderType::fabric, 2,
                               settings);
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives entries in no fixed order, so the names are sorted to let a
        // test compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    pellaro::testing::TempDir m_dir;
    net::MinecraftVersion m_version;
};

}  // namespace pellaro::actions::client::registry_test
