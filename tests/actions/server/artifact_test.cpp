/*
 * Checks three text and archive helpers for server jars: turning a maven coordinate into a
 * repository path, wrapping long manifest lines, and reading one attribute from the manifest
 * inside a jar; a table for the UTF-8 check follows at the end. The first two are pure functions
 * and are tested with plain tables of input and expected output. The manifest tests write real
 * archives into a temporary directory and read them back, so the libzip error texts are part of
 * what is expected. Failures come back as values with a message, which is why a test asserts
 * success before it reads a result.
 */
#include "actions/server/artifact.hpp"
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions::server {
namespace {

using testing::TempDir;
using testing::write_zip;
using testing::ZipInput;

TEST(SplitArtifact, MapsCoordinatesToRepositoryPaths) {
    struct Case {
        std::string_view name;
        std::string_view want;
    };
    // Only the first two colons separate parts, and the rest is the version: a.b:c:1:natives has
    // the version "1:natives", which appears in both the directory and the file name. Dots turn
    // into slashes in the group alone, so 9.7.1 stays whole. An empty version is accepted as long
    // as its colon is there.
    const Case cases[] = {
        {"net.fabricmc:fabric-loader:0.16.0",
         "net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar"},
        {"a.b:c:1:natives", "a/b/c/1:natives/c-1:natives.jar"},
        {"g:a:", "g/a//a-.jar"},
        {"org.ow2.asm:asm-tree:9.7.1", "org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar"},
        {"net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7",
         "net/fabricmc/sponge-mixin/0.15.3+mixin.0.8.7/sponge-mixin-0.15.3+mixin.0.8.7.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        auto path = split_artifact(c.name);
        ASSERT_TRUE(path) << path.error().message();
        EXPECT_EQ(*path, c.want);
    }
}

TEST(SplitArtifact, RejectsCoordinatesWithFewerThanThreeParts) {
    // None of these has two colons. The coordinate is repeated at the end of the message, so for
    // the empty one the message ends right after the colon and space.
    for (std::string_view name : {"", "plain", "group:artifact"}) {
        SCOPED_TRACE(std::string(name));
        auto path = split_artifact(name);
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().message(),
                  "Invalid maven coordinate (want group:artifact:version): " + std::string(name));
    }
}

// Counts pieces and not bytes, so repeating a two-byte character 72 times gives 72 characters in
// 144 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(WrapManifestLine, BreaksEveryTwoSeventyCharacters) {
    const std::string digits150 = repeat("0123456789", 15);
    struct Case {
        std::string name;
        std::string line;
        std::string want;
    };
    // The first line holds 72 characters and a continuation 71 after its leading space, so 150
    // splits into 72 + 71 + 7 and the last piece starts at 143. The break is put in as soon as a
    // line is full, even when nothing follows. Characters are counted, not bytes: 73 euro signs
    // break after the 72nd, which is byte 216.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Main-Class: a.B", "Main-Class: a.B"},
        {"exactly 72 leaves a dangling continuation", repeat("a", 72), repeat("a", 72) + "\r\n "},
        {"150 characters", digits150,
         digits150.substr(0, 72) + "\r\n " + digits150.substr(72, 71) + "\r\n " +
             digits150.substr(143)},
        {"space as 72nd character continues with two spaces",
         repeat("x", 71) + " " + repeat("y", 80),
         repeat("x", 71) + " \r\n  " + repeat("y", 70) + "\r\n " + repeat("y", 10)},
        {"72 two-byte characters count as 72", repeat("\u00e9", 72),
         repeat("\u00e9", 72) + "\r\n "},
        {"73 three-byte characters", repeat("\u20ac", 73),
         repeat("\u20ac", 72) + "\r\n " + "\u20ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_manifest_line(c.line), c.want);
    }
}

class ReadManifestAttribute : public ::testing::Test {
  protected:
    std::filesystem::path jar_with_manifest(const std::string& manifest,
                                            std::int32_t method = ZIP_CM_DEFLATE) {
        // The counter gives each jar its own name, so one test can build several without
        // overwriting an earlier one.
        auto path = m_dir / ("jar" + std::to_string(++m_count) + ".jar");
        // The manifest comes after a directory entry and before a class file, so it has to be
        // found by name and not by being the first entry.
        write_zip(path, {{"META-INF/", "", ZIP_CM_STORE},
                         {"META-INF/MANIFEST.MF", manifest, method},
                         {"a/B.class", "cafebabe"}});
        return path;
    }

    TempDir m_dir;
    int m_count = 0;
};

TEST_F(ReadManifestAttribute, FindsTheFirstMatchingLineInAnySection) {
    struct Case {
        std::string name;
        std::string manifest;
        std::string attribute;
        std::string want;
    };
    // The key that is searched for includes the colon and the space, so "Empty: " is found with an
    // empty value; trimming the line before matching would lose it. Trailing spaces and carriage
    // returns are cut from the value, even two of them. A value ends with its line: of the wrapped
    // Class-Path only the 60 letters are returned, without "bcd".
    const Case cases[] = {
        {"trailing space and CR stripped", "Manifest-Version: 1.0\r\nMain-Class: a.B \r\n\r\n",
         "Main-Class", "a.B"},
        {"the launch jar's version line", "Manifest-Version: 1.0\r\nMinecraft-Version: 1.8.9\r\r\n",
         "Minecraft-Version", "1.8.9"},
        {"LF line ends", "Manifest-Version: 1.0\nMain-Class: c.D\n", "Main-Class", "c.D"},
        {"later section", "Manifest-Version: 1.0\r\n\r\nName: a/B.class\r\nX-Thing: v\r\n",
         "X-Thing", "v"},
        {"first of two", "A: 1\r\nA: 2\r\n", "A", "1"},
        {"continuation lines are not joined", "Class-Path: " + repeat("a", 60) + "\r\n bcd\r\n",
         "Class-Path", repeat("a", 60)},
        {"empty value", "Empty: \r\n", "Empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = read_jar_manifest_attribute(jar_with_manifest(c.manifest), c.attribute);
        ASSERT_TRUE(value) << value.error().message();
        EXPECT_EQ(*value, c.want);
    }
}

TEST_F(ReadManifestAttribute, StoredManifestIsReadToo) {
    auto value = read_jar_manifest_attribute(jar_with_manifest("Main-Class: s.T\r\n", ZIP_CM_STORE),
                                             "Main-Class");
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_EQ(*value, "s.T");
}

TEST_F(ReadManifestAttribute, MissingAttributeIsTheTranslatedError) {
    struct Case {
        std::string manifest;
        std::string attribute;
    };
    // The match has to start at the beginning of a line. In the last case the indented text is a
    // continuation of X, so it does not count as an attribute.
    const Case cases[] = {
        {"Manifest-Version: 1.0\r\n\r\n", "Main-Class"},
        {"Main-Class: a.B\r\n", "Main"},        // the key includes ": "
        {"main-class: a.B\r\n", "Main-Class"},  // case-sensitive
        {"Main-Class:a.B\r\n", "Main-Class"},   // no space after the colon
        {"X: 1\r\n Main-Class: a.B\r\n", "Main-Class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        auto value = read_jar_manifest_attribute(jar_with_manifest(c.manifest), c.attribute);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message(),
                  "Couldn't find '" + c.attribute + "' attribute in jar manifest!");
    }
}

TEST_F(ReadManifestAttribute, BrokenJarsAreErrors) {
    const auto missing = m_dir / "missing.jar";
    const auto not_zip = m_dir / "not-zip.jar";
    testing::write_file(not_zip, "just text, not an archive");
    const auto no_manifest = m_dir / "no-manifest.jar";
    write_zip(no_manifest, {{"a/B.class", "cafebabe"}});
    // The bytes FF and FE occur nowhere in well-formed UTF-8, so the manifest is refused as a
    // whole before any attribute is returned.
    const auto bad_utf8 = jar_with_manifest("Main-Class: \xff\xfe\r\n");

    struct Case {
        std::filesystem::path jar;
        std::string want;
    };
    // A failure to open the archive names the jar only, while a problem with the manifest names
    // the entry as well.
    const Case cases[] = {
        {missing, missing.string() + ": No such file"},
        {not_zip, not_zip.string() + ": Not a zip archive"},
        {no_manifest, no_manifest.string() + ": META-INF/MANIFEST.MF: No such file"},
        {bad_utf8, bad_utf8.string() + ": META-INF/MANIFEST.MF is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jar.string());
        auto value = read_jar_manifest_attribute(c.jar, "Main-Class");
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message(), c.want);
    }
}

TEST_F(ReadManifestAttribute, CorruptedManifestFailsItsChecksum) {
    const std::string manifest = "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n";
    // Stored without compression, the manifest text stands in the file as it is, so the search
    // below can find it and change it in place.
    auto jar = jar_with_manifest(manifest, ZIP_CM_STORE);
    std::string bytes = testing::read_file(jar);
    auto at = bytes.find("a.B");
    ASSERT_NE(at, std::string::npos);
    // Replacing one byte by another keeps all sizes and offsets valid, so the recorded checksum is
    // the only thing that no longer fits.
    bytes[at] = 'z';
    testing::write_file(jar, bytes);

    auto value = read_jar_manifest_attribute(jar, "Main-Class");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message(), jar.string() + ": META-INF/MANIFEST.MF: CRC error");
}

TEST_F(ReadManifestAttribute, UnsupportedCompressionIsAnError) {
    // The second argument asks about compressing, because the test first has to write such a jar;
    // without that support there is nothing to read.
    if (zip_compression_method_supported(ZIP_CM_BZIP2, 1) == 0) {
        GTEST_SKIP() << "this libzip cannot write bzip2";
    }
    auto jar = jar_with_manifest("Main-Class: a.B\r\n", ZIP_CM_BZIP2);
    auto value = read_jar_manifest_attribute(jar, "Main-Class");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message(), jar.string() + ": Compression method not supported");
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    // Looking at lead and continuation bytes alone is not enough, the decoded value counts too: C0
    // AF would give 2F in two bytes where one is enough, ED A0 80 gives U+D800, and F4 90 80 80
    // gives U+110000, the first value past the end.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\u00e9\u20ac\U0001F600", true},
        {"\xc3", false},              // cut short
        {"\xc0\xaf", false},          // overlong "/"
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},              // stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(util::is_valid_utf8(c.text), c.valid);
    }
}

}  // namespace
}  // namespace pellaro::actions::server
