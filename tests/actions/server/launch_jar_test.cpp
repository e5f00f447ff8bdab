/*
 * Checks the jar that write_launch_jar produces by reading it back and comparing entry order,
 * manifest bytes, zip metadata and error messages. Most cases take inputs from the LaunchJar
 * fixture, change a field or two and look at one effect; a few pass their own launcher jar as a
 * second argument in place of the carried one. The last two tests need no server folder: one
 * covers relative_inside, the path check behind the "prefix not found" errors, and the other the
 * class files of the carried launcher.
 */
#include "actions/server/launch_jar.hpp"

#include <gtest/gtest.h>

#include "actions/server/artifact.hpp"
#include "actions/server/launch_jar_fixture.hpp"
#include "resources.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using testing::find_entry;
using testing::read_zip;
using testing::ZipEntryInfo;

// Without Plix the JVM starts the loader's own launcher: Main-Class is launch_main_class, nothing
// of the carried launcher's manifest is taken over, and no arguments file is written.
TEST_F(LaunchJar, FabricWithoutPlixStartsTheLoaderLauncher) {
    auto entries = write_and_read(fabric_inputs());

    EXPECT_EQ(testing::entry_names(entries),
              expected_names({"META-INF/MANIFEST.MF", "fabric-server-launch.properties"}));
    // The bytes are compared exactly, down to the odd ending. A lone CR also ends a line in a
    // manifest, so "\r\r\n" closes the version line and then adds the blank line that ends the
    // section.
    EXPECT_EQ(find_entry(entries, "META-INF/MANIFEST.MF")->data,
              "Manifest-Version: 1.0\r\n"
              "Main-Class: net.fabricmc.loader.launch.server.FabricServerLauncher\r\n"
              "Class-Path: libraries/a/b/1/b-1.jar libraries/c/d/2/d-2.jar\r\n"
              "Minecraft-Version: 1.8.9\r\r\n");
    EXPECT_EQ(find_entry(entries, "fabric-server-launch.properties")->data,
              "launch.mainClass=net.fabricmc.loader.impl.launch.knot.KnotServer\n");
    EXPECT_EQ(find_entry(entries, "pellaro-args.json"), nullptr);
}

// With Plix the carried launcher is started first, so Main-Class stays the one from its manifest.
// The loader's class moves to main_class in pellaro-args.json, together with the JVM arguments.
TEST_F(LaunchJar, QuiltWithPlixStartsTheCarriedLauncher) {
    auto entries = write_and_read(quilt_plix_inputs());

    EXPECT_EQ(testing::entry_names(entries),
              expected_names({"pellaro-args.json", "META-INF/MANIFEST.MF"}));
    EXPECT_EQ(find_entry(entries, "pellaro-args.json")->data,
              R"({"plix_jar":"libraries/net/pellaromc/plix/plix-1.2.jar",)"
              R"("main_class":"org.quiltmc.loader.impl.launch.server.QuiltServerLauncher",)"
              R"("jvm_args":["-Dfabric.x=1","-Dy"]})");

    // The launcher's own manifest heads ours, without the blank line that closed it.
    std::string head = find_entry(launcher_entries(), "META-INF/MANIFEST.MF")->data;
    ASSERT_TRUE(head.ends_with("\r\n\r\n"));
    // Dropping two bytes removes only the blank line. The CRLF of the last header stays, so
    // Class-Path starts on a line of its own.
    head.resize(head.size() - 2);
    EXPECT_TRUE(head.starts_with(
        "Manifest-Version: 1.0\r\nMain-Class: " + std::string(k_launcher_main) + "\r\n"));
    EXPECT_NE(head.find("Multi-Release: true\r\n"), std::string::npos);
    // A manifest line holds at most 72 bytes. "Class-Path: " (12), two paths of 23 and a space
    // after each make 60, so 12 bytes of the third path still fit and the break falls inside
    // "net". The space after the break marks the continuation and is not part of the value.
    const std::string class_path =
        "Class-Path: libraries/a/b/1/b-1.jar libraries/c/d/2/d-2.jar libraries/ne"
        "\r\n t/pellaromc/plix/plix-1.2.jar\r\n";
    EXPECT_EQ(find_entry(entries, "META-INF/MANIFEST.MF")->data,
              head + class_path + "Minecraft-Version: 1.8.9\r\r\n");
}

// A Fabric server with Plix needs both extra files. The arguments file comes before the manifest
// and the properties file after it.
TEST_F(LaunchJar, FabricWithPlixHasArgumentsAndProperties) {
    LaunchJarInputs inputs = quilt_plix_inputs();
    inputs.loader = net::LoaderType::fabric;
    inputs.properties_main_class = "k.S";
    auto entries = write_and_read(inputs);
    EXPECT_EQ(testing::entry_names(entries),
              expected_names({"pellaro-args.json", "META-INF/MANIFEST.MF",
                              "fabric-server-launch.properties"}));
    EXPECT_EQ(m_server / "fabric-server-launch.jar",
              m_server / launch_jar_name(net::LoaderType::fabric));
}

TEST_F(LaunchJar, LauncherEntriesAreCopiedRaw) {
    auto written = write_and_read(fabric_inputs());
    for (const auto& original : launcher_entries()) {
        // This entry is written anew for each jar, so it has no copy to compare.
        if (original.name == "META-INF/MANIFEST.MF") {
            continue;
        }
        SCOPED_TRACE(original.name);
        const ZipEntryInfo* copy = find_entry(written, original.name);
        ASSERT_NE(copy, nullptr);
        // Equal data alone would also hold for an entry that was unpacked and compressed again.
        // The raw bytes, method, time and attributes show that it was carried over as it stood.
        EXPECT_EQ(copy->raw, original.raw);
        EXPECT_EQ(copy->data, original.data);
        EXPECT_EQ(copy->method, original.method);
        EXPECT_EQ(copy->mtime, original.mtime);
        EXPECT_EQ(copy->opsys, original.opsys);
        EXPECT_EQ(copy->attributes, original.attributes);
    }
}

TEST_F(LaunchJar, AddedEntriesAreDeflatedAndDated1980) {
    auto entries = write_and_read(quilt_plix_inputs());
    for (const char* name : {"pellaro-args.json", "META-INF/MANIFEST.MF"}) {
        SCOPED_TRACE(name);
        const ZipEntryInfo* entry = find_entry(entries, name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->method, ZIP_CM_DEFLATE);
        std::tm time = testing::local_time(entry->mtime);
        // tm_year counts from 1900 and tm_mon from 0, so this is 1 January 1980, the earliest date
        // a zip entry's DOS time can hold. Zip times carry no zone, hence the comparison in local
        // time.
        EXPECT_EQ(time.tm_year, 80);
        EXPECT_EQ(time.tm_mon, 0);
        EXPECT_EQ(time.tm_mday, 1);
        EXPECT_EQ(time.tm_hour * 3600 + time.tm_min * 60 + time.tm_sec, 0);
        EXPECT_EQ(entry->opsys, ZIP_OPSYS_UNIX);
        // The Unix mode sits in the upper 16 bits of the attributes: a regular file with
        // permissions 0644.
        EXPECT_EQ(entry->attributes, 0100644U << 16U);
    }
}

TEST_F(LaunchJar, LongClassPathKeepsEntriesApartAcrossBreaks) {
    LaunchJarInputs inputs = fabric_inputs();
    // "Class-Path: " (12) + 59 characters + the separating space end the first line exactly.
    inputs.library_paths = {m_server / "libraries" / (std::string(45, 'a') + ".jar")};
    for (int i = 0; i < 12; ++i) {
        inputs.library_paths.push_back(m_server / "libraries/some/group" /
                                       ("library-number-" + std::to_string(i) + ".jar"));
    }
    auto entries = write_and_read(inputs);
    const std::string manifest = find_entry(entries, "META-INF/MANIFEST.MF")->data;

    // The separator is the 72nd byte of the first line. The next line then starts with two spaces,
    // one that marks the continuation and one that belongs to the value, so the entries stay apart
    // even if a reader drops the space at the line end.
    EXPECT_NE(manifest.find(std::string(45, 'a') + ".jar \r\n  libraries/some/group/"),
              std::string::npos);
    std::size_t start = 0;
    for (std::size_t end; (end = manifest.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        EXPECT_LE(end - start, 72U) << manifest.substr(start, end - start);
    }
    // Unfolded, the value names every library, separated by spaces.
    std::string unfolded = manifest;
    for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) {
        // Three bytes go: CR, LF and the one continuation space. A second space after the break
        // stays in the value.
        unfolded.erase(at, 3);
    }
    std::string value = unfolded.substr(unfolded.find("Class-Path: ") + 12);
    value = value.substr(0, value.find("\r\n"));
    std::vector<std::string> names;
    // Empty pieces are skipped because the separator at the first break is doubled. For "a  b" the
    // pieces start at 0, 2 and 3; the one at 2 is empty and only "a" and "b" are kept. At the end
    // find gives npos, min turns it into the size, and at moves past it to stop the loop.
    for (std::size_t at = 0; at <= value.size();) {
        std::size_t space = std::min(value.find(' ', at), value.size());
        if (space > at) {
            names.push_back(value.substr(at, space - at));
        }
        at = space + 1;
    }
    ASSERT_EQ(names.size(), inputs.library_paths.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(m_server / names[i], inputs.library_paths[i]);
    }
}

// The JVM reads Class-Path as relative URLs separated by spaces: a game id such as
// "1.14 Pre-Release 5" in a library's path must not split it in two.
TEST_F(LaunchJar, ClassPathNamesLibrariesByRelativeUrls) {
    struct Case {
        std::string path;
        std::string want;
    };
    // Bytes outside the unreserved set are written as %XX, apart from "/" and "+". A "%" already
    // in a name is escaped too, so "x%20.jar" becomes "x%2520.jar" and decodes back to itself. A
    // colon is escaped because "c:" at the start would read as a URL scheme.
    const Case cases[] = {
        {"libraries/a/b/1/b-1.jar", "libraries/a/b/1/b-1.jar"},
        {"libraries/s/0.15.3+mixin.0.8.7/s-0.15.3+mixin.0.8.7_~.jar",
         "libraries/s/0.15.3+mixin.0.8.7/s-0.15.3+mixin.0.8.7_~.jar"},
        {"libraries/i/1.14 Pre-Release 5/i-1.14 Pre-Release 5.jar",
         "libraries/i/1.14%20Pre-Release%205/i-1.14%20Pre-Release%205.jar"},
        {"libraries/100%/x%20.jar", "libraries/100%25/x%2520.jar"},
        {"libraries/caf\xc3\xa9/\xe2\x82\xac.jar", "libraries/caf%C3%A9/%E2%82%AC.jar"},
        {"libraries/a#b?c:d;e!f@g\"h.jar", "libraries/a%23b%3Fc%3Ad%3Be%21f%40g%22h.jar"},
        {"c:d.jar", "c%3Ad.jar"},
    };
    LaunchJarInputs inputs = quilt_plix_inputs();
    inputs.plix_jar = m_server / "libraries/p q/plix 1.jar";
    // This also drops the Plix jar that the fixture added, so Class-Path holds just the cases
    // below.
    inputs.library_paths.clear();
    std::string want = "Class-Path:";
    for (const auto& c : cases) {
        if (fs::path(c.path).has_root_name()) {
            continue;  // on Windows "c:d.jar" names a drive, not a file in the folder
        }
        inputs.library_paths.push_back(m_server / util::path_from_utf8(c.path));
        want += " " + c.want;
    }
    auto entries = write_and_read(inputs);

    std::string manifest = find_entry(entries, "META-INF/MANIFEST.MF")->data;
    for (std::size_t at; (at = manifest.find("\r\n ")) != std::string::npos;) {
        manifest.erase(at, 3);
    }
    // The line breaks on both sides make this match the whole header, so an extra entry or a
    // trailing space fails. The order is that of library_paths.
    EXPECT_NE(manifest.find("\r\n" + want + "\r\n"), std::string::npos) << manifest;
    // The launcher's own arguments file holds a plain path.
    EXPECT_TRUE(find_entry(entries, "pellaro-args.json")
                    ->data.starts_with(R"({"plix_jar":"libraries/p q/plix 1.jar",)"));
}

TEST_F(LaunchJar, EmptyLibraryListGivesAnEmptyClassPath) {
    LaunchJarInputs inputs = fabric_inputs();
    inputs.library_paths.clear();
    auto entries = write_and_read(inputs);
    // The header is still written, with no space after the colon.
    EXPECT_NE(find_entry(entries, "META-INF/MANIFEST.MF")->data.find("\r\nClass-Path:\r\n"),
              std::string::npos);
}

TEST_F(LaunchJar, PathOutsideTheServerDirectoryFails) {
    struct Case {
        std::string name;
        LaunchJarInputs inputs;
    };
    LaunchJarInputs library = fabric_inputs();
    library.library_paths.push_back(m_server.parent_path() / "elsewhere.jar");
    LaunchJarInputs plix = quilt_plix_inputs();
    // Only plix_jar is moved outside; the library paths stay valid, so the error must come from
    // the check of plix_jar itself.
    plix.plix_jar = "/opt/plix.jar";
    for (const auto& c : {Case{"library", library}, Case{"plix", plix}}) {
        SCOPED_TRACE(c.name);
        auto written = write_launch_jar(c.inputs);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), "prefix not found");
    }
}

TEST_F(LaunchJar, ReplacesAnEarlierFile) {
    // The old content is no zip archive, so the writer fails here if it tries to open and update
    // the file already there.
    testing::write_file(m_server / "fabric-server-launch.jar", "not a jar at all");
    auto entries = write_and_read(fabric_inputs());
    EXPECT_NE(find_entry(entries, "META-INF/MANIFEST.MF"), nullptr);
}

TEST_F(LaunchJar, UnsafeLauncherEntryNamesAreCopiedAsDataOnly) {
    const auto launcher = m_temp / "launcher.jar";
    // Two of these names count as the launcher's manifest and are dropped: the plain one and the
    // one with a doubled slash. "../META-INF/MANIFEST.MF" is a different path and is kept, like
    // "../x".
    testing::write_zip(launcher, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
                                  {"../x", "outside"},
                                  {"../META-INF/MANIFEST.MF", "not ours"},
                                  {"META-INF//MANIFEST.MF", "a second spelling of the manifest"},
                                  {"ok/Entry.class", "cafebabe"}});
    const std::string bytes = testing::read_file(launcher);
    auto written =
        write_launch_jar(fabric_inputs(), std::as_bytes(std::span(bytes.data(), bytes.size())));
    ASSERT_TRUE(written) << written.error().message();

    auto entries = read_zip(m_server / "fabric-server-launch.jar");
    EXPECT_EQ(
        testing::entry_names(entries),
        (std::vector<std::string>{"../x", "../META-INF/MANIFEST.MF", "ok/Entry.class",
                                  "META-INF/MANIFEST.MF", "fabric-server-launch.properties"}));
    EXPECT_EQ(find_entry(entries, "../x")->data, "outside");
    // The name "../x" would land here if an entry were ever unpacked into the server folder.
    EXPECT_FALSE(fs::exists(m_server.parent_path() / "x"));
}

TEST_F(LaunchJar, BrokenLauncherJarIsAZipError) {
    const std::string bytes = "PK but not really";
    auto written =
        write_launch_jar(fabric_inputs(), std::as_bytes(std::span(bytes.data(), bytes.size())));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "launcher jar: Not a zip archive");
}

// With Plix the launcher's manifest heads the new one, so a launcher jar without it is an error,
// and no jar is left under the final name.
TEST_F(LaunchJar, PlixNeedsTheLauncherManifest) {
    const auto launcher = m_temp / "launcher.jar";
    testing::write_zip(launcher, {{"ok/Entry.class", "cafebabe"}});
    const std::string bytes = testing::read_file(launcher);
    auto written =
        write_launch_jar(quilt_plix_inputs(), std::as_bytes(std::span(bytes.data(), bytes.size())));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "launcher jar manifest: No such file");
    EXPECT_FALSE(fs::exists(m_server / "quilt-server-launch.jar"));
}

// "/srv/mcx" begins with the characters of "/srv/mc" but is another folder, so a comparison of
// plain strings would wrongly accept it. A trailing slash on the base must make no difference.
TEST(RelativeInside, ComparesWholeComponents) {
    struct Case {
        fs::path path;
        fs::path base;
        std::string want;  // empty: fails
    };
    const Case cases[] = {
        {"/srv/mc/libraries/a.jar", "/srv/mc", "libraries/a.jar"},
        {"/srv/mc/libraries/a.jar", "/srv/mc/", "libraries/a.jar"},
        {"/srv/mcx/a.jar", "/srv/mc", ""},
        {"/other/a.jar", "/srv/mc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto relative = relative_inside(c.path, c.base);
        if (c.want.empty()) {
            ASSERT_FALSE(relative);
            EXPECT_EQ(relative.error().message(), "prefix not found");
        } else {
            ASSERT_TRUE(relative);
            EXPECT_EQ(*relative, c.want);
        }
    }
}

TEST(LauncherJar, IsAMultiReleaseJarForJava8And17And21) {
    auto entries = launcher_entries();
    const std::string manifest = find_entry(entries, "META-INF/MANIFEST.MF")->data;
    EXPECT_NE(manifest.find("Main-Class: " + std::string(k_launcher_main) + "\r\n"),
              std::string::npos);
    EXPECT_NE(manifest.find("Multi-Release: true\r\n"), std::string::npos);
    struct Case {
        std::string prefix;
        int class_version;
    };
    // Java 17 to 20 take their classes from versions/17, Java 21 and later from versions/21, and
    // older ones from the root. Class version 52 is Java 8 and 61 is Java 17; the classes for 21
    // are also compiled as 61.
    const Case cases[] = {{"", 52}, {"META-INF/versions/17/", 61}, {"META-INF/versions/21/", 61}};
    for (const auto& c : cases) {
        for (const char* name : {"ServerLauncher", "ServerLauncher$PellaroArgs"}) {
            const std::string entry_name =
                c.prefix + "net/pellaromc/server_launcher/" + name + ".class";
            SCOPED_TRACE(entry_name);
            const ZipEntryInfo* entry = find_entry(entries, entry_name);
            ASSERT_NE(entry, nullptr);
            ASSERT_GE(entry->data.size(), 8U);
            EXPECT_EQ(entry->data.substr(0, 4), "\xca\xfe\xba\xbe");
            // A class file starts with four magic bytes, two of minor and two of major version,
            // high byte first. Byte 7 is therefore the low byte of the major version.
            EXPECT_EQ(static_cast<unsigned char>(entry->data[7]), c.class_version);
        }
    }
}

}  // namespace
}  // namespace pellaro::actions::server
