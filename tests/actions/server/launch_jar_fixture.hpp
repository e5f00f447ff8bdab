/*
 * Sets up what the launch jar tests share: it fills in the inputs, has write_launch_jar build the
 * jar in a fresh server folder and reads the entries back. The Quilt inputs start from the Fabric
 * ones, so a change to the Fabric values reaches both. The expected entry names are taken from the
 * launcher jar in the resources, so they follow that jar when its classes change.
 */
#pragma once
// Test fixture for the launch jar: a server folder in a temporary directory and the inputs of a
// Fabric and a Quilt-with-Plix server as the installer passes them.

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "actions/server/launch_jar.hpp"
#include "resources.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions::server {

constexpr std::string_view k_launcher_main = "net.pellaromc.server_launcher.ServerLauncher";

inline std::vector<testing::ZipEntryInfo> launcher_entries() {
    auto bytes = resources::bytes("server-launcher.jar");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to take over the buffer. It reads from bytes in place, so bytes has
    // to outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr);
    auto entries = testing::read_zip_archive(archive);
    zip_discard(archive);
    return entries;
}

class LaunchJar : public ::testing::Test {
  protected:
    void SetUp() override { m_server = std::filesystem::canonical(m_temp.path()); }

    LaunchJarInputs fabric_inputs() const {
        LaunchJarInputs inputs;
        inputs.server_dir = m_server;
        inputs.loader = net::LoaderType::fabric;
        inputs.game_version_id = "1.8.9";
        inputs.launch_main_class = "net.fabricmc.loader.launch.server.FabricServerLauncher";
        inputs.properties_main_class = "net.fabricmc.loader.impl.launch.knot.KnotServer";
        inputs.jvm_args = {"-Dfabric.x=1", "-Dy"};
        // Neither file is created on disk: the jar is written from the paths alone.
        inputs.library_paths = {m_server / "libraries/a/b/1/b-1.jar",
                                m_server / "libraries/c/d/2/d-2.jar"};
        return inputs;
    }

    LaunchJarInputs quilt_plix_inputs() const {
        LaunchJarInputs inputs = fabric_inputs();
        inputs.loader = net::LoaderType::quilt;
        inputs.launch_main_class = "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher";
        // The Quilt jar is expected to have no fabric-server-launch.properties, so it gets no
        // class for one.
        inputs.properties_main_class.clear();
        inputs.plix_jar = m_server / "libraries/net/pellaromc/plix/plix-1.2.jar";
        // The Plix jar is named twice: in plix_jar for the arguments file, and here for
        // Class-Path, where it comes last.
        inputs.library_paths.push_back(*inputs.plix_jar);
        return inputs;
    }

    std::vector<testing::ZipEntryInfo> write_and_read(const LaunchJarInputs& inputs) {
        auto written = write_launch_jar(inputs);
        EXPECT_TRUE(written) << written.error().message();
        return testing::read_zip(m_server / launch_jar_name(inputs.loader));
    }

    // The launcher's entries (its manifest left out), then the added ones.
    static std::vector<std::string> expected_names(std::vector<std::string> added) {
        std::vector<std::string> names;
        for (const auto& entry : launcher_entries()) {
            if (entry.name != "META-INF/MANIFEST.MF") {
                names.push_back(entry.name);
            }
        }
        // Tests compare whole vectors, so added must list its names in the order in which
        // write_launch_jar appends them.
        names.insert(names.end(), added.begin(), added.end());
        return names;
    }

    testing::TempDir m_temp;
    std::filesystem::path m_server;
};

}  // namespace pellaro::actions::server
