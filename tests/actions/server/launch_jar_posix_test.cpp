// Launch jar cases that only a POSIX system can show: the system's own unzip reading the jar, and
// file names whose bytes are not UTF-8 (Windows names are UTF-16 and always convert).
#include <gtest/gtest.h>

#include "actions/server/artifact.hpp"
#include "actions/server/launch_jar_fixture.hpp"
#include "support/process.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions::server {
namespace {

using testing::find_entry;

TEST_F(LaunchJar, UnzipAgreesAndTheVersionReadsBack) {
    LaunchJarInputs inputs = fabric_inputs();
    ASSERT_TRUE(write_launch_jar(inputs));
    const auto jar = m_server / "fabric-server-launch.jar";

    auto tested = testing::run_process("/usr/bin/unzip", {"-tq", jar.string()});
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
    auto manifest =
        testing::run_process("/usr/bin/unzip", {"-p", jar.string(), "META-INF/MANIFEST.MF"});
    EXPECT_EQ(manifest.out,
              "Manifest-Version: 1.0\r\n"
              "Main-Class: net.fabricmc.loader.launch.server.FabricServerLauncher\r\n"
              "Class-Path: libraries/a/b/1/b-1.jar libraries/c/d/2/d-2.jar\r\n"
              "Minecraft-Version: 1.8.9\r\r\n");

    auto version = read_jar_manifest_attribute(jar, "Minecraft-Version");
    ASSERT_TRUE(version) << version.error().message();
    EXPECT_EQ(*version, "1.8.9");
}

TEST_F(LaunchJar, PathsThatAreNotUtf8AreLeftOut) {
    LaunchJarInputs inputs = fabric_inputs();
    inputs.library_paths.insert(inputs.library_paths.begin() + 1,
                                m_server / "libraries/bad-\xff.jar");
    auto entries = write_and_read(inputs);
    EXPECT_NE(find_entry(entries, "META-INF/MANIFEST.MF")
                  ->data.find("Class-Path: libraries/a/b/1/b-1.jar libraries/c/d/2/d-2.jar\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pellaro::actions::server
