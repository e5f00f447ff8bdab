// Finding the system's CA certificates among the distributions' places: the order, and what does
// not count as a place (empty files, directories at a file's place, dangling links, directories
// without hashed names). Symbolic links, as the distributions lay them out, need POSIX.
#include "net/ca_bundle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "util/posix_flavour.hpp"

namespace pellaro::net {
namespace {

namespace fs = std::filesystem;
using pellaro::testing::TempDir;
using pellaro::testing::write_file;

// One thing in the fake root: a file with text, an empty file, a directory, or a link to `target`.
struct Entry {
    enum class Type { certificate, empty, directory, link };
    std::string path;
    Type type;
    // Only links use this; the default lets the other entries be written with just a path and a
    // type.
    std::string target = {};
};

// One row of the table. Exactly one of the two wanted paths is set: the test looks at want_file
// first and otherwise reads want_directory without checking it.
struct BundleCase {
    std::string_view name;
    std::vector<Entry> entries;
    std::optional<std::string> want_file;       // relative to the root
    std::optional<std::string> want_directory;  // relative to the root
};

constexpr auto k_certificate = Entry::Type::certificate;
constexpr auto k_empty = Entry::Type::empty;
constexpr auto k_directory = Entry::Type::directory;
constexpr auto k_link = Entry::Type::link;

// Creates the entries in the order given, making parent directories as needed. A link's target
// need not exist, which is how the dangling links are made.
void lay_out(const fs::path& root, const std::vector<Entry>& entries) {
    for (const auto& entry : entries) {
        const fs::path path = root / entry.path;
        fs::create_directories(path.parent_path());
        switch (entry.type) {
            case Entry::Type::certificate:
                // The opening line alone is enough for these tests: they depend on a file being
                // non-empty, not on a certificate that can be parsed.
                write_file(path, "-----BEGIN CERTIFICATE-----\n");
                break;
            case Entry::Type::empty:
                write_file(path, "");
                break;
            case Entry::Type::directory:
                fs::create_directories(path);
                break;
            case Entry::Type::link:
                // The target is stored as written, so a relative one is resolved from the link's
                // own directory: "../real/tls-ca-bundle.pem" in "fedora" leads to
                // "real/tls-ca-bundle.pem" under the root.
                fs::create_symlink(entry.target, path);
                break;
        }
    }
}

// The same order as the known places, under `root`.
CaPlaces places_under(const fs::path& root) {
    // The position in each list is the order of the search, and the cases below depend on it:
    // debian before fedora before alpine, then ssl before pki.
    return CaPlaces{
        .bundle_files = {root / "debian/ca-certificates.crt", root / "fedora/ca-bundle.crt",
                         root / "alpine/cert.pem"},
        .directories = {root / "ssl/certs", root / "pki/certs"},
    };
}

TEST(CaBundleTest, TakesTheFirstUsablePlaceInOrder) {
    // A directory counts only if it holds a name made of eight hex digits, a dot and a number,
    // such as "4042bcee.0" or "0a1b2c3d.1". "4042bcee.0.bak" and "README" do not count although
    // they hold the same text as a usable file. In the case with both kinds, the bundle wins even
    // though it is last among the files and the directory is first among the directories.
    const std::vector<BundleCase> cases = {
        {"Debian's bundle",
         {{"debian/ca-certificates.crt", k_certificate}},
         "debian/ca-certificates.crt",
         {}},
        {"the first of two bundles",
         {{"debian/ca-certificates.crt", k_certificate}, {"fedora/ca-bundle.crt", k_certificate}},
         "debian/ca-certificates.crt",
         {}},
        {"a bundle file before any directory",
         {{"ssl/certs/0123abcd.0", k_certificate}, {"alpine/cert.pem", k_certificate}},
         "alpine/cert.pem",
         {}},
        {"an empty bundle is skipped",
         {{"debian/ca-certificates.crt", k_empty}, {"fedora/ca-bundle.crt", k_certificate}},
         "fedora/ca-bundle.crt",
         {}},
        {"a directory where a bundle should be is skipped",
         {{"debian/ca-certificates.crt", k_directory}, {"alpine/cert.pem", k_certificate}},
         "alpine/cert.pem",
         {}},
        {"a link to a bundle counts",
         {{"real/tls-ca-bundle.pem", k_certificate},
          {"fedora/ca-bundle.crt", k_link, "../real/tls-ca-bundle.pem"}},
         "fedora/ca-bundle.crt",
         {}},
        {"a dangling link is skipped",
         {{"debian/ca-certificates.crt", k_link, "../nowhere.crt"},
          {"alpine/cert.pem", k_certificate}},
         "alpine/cert.pem",
         {}},
        {"a directory of hashed links",
         {{"share/ISRG_Root_X1.crt", k_certificate},
          {"ssl/certs/4042bcee.0", k_link, "../../share/ISRG_Root_X1.crt"}},
         {},
         "ssl/certs"},
        {"a directory without hashed names is skipped",
         {{"ssl/certs/ca-bundle.crt", k_certificate},
          {"ssl/certs/README", k_certificate},
          {"ssl/certs/4042bcee.0.bak", k_certificate},
          {"pki/certs/0a1b2c3d.1", k_certificate}},
         {},
         "pki/certs"},
        {"a hashed name that is a dangling link is skipped",
         {{"ssl/certs/4042bcee.0", k_link, "gone.crt"}, {"pki/certs/0a1b2c3d.0", k_certificate}},
         {},
         "pki/certs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh root, so files from an earlier row cannot be found by a later
        // one.
        TempDir root;
        lay_out(root.path(), c.entries);

        auto found = find_ca_certificates(places_under(root.path()));

        ASSERT_TRUE(found) << found.error().message();
        if (c.want_file) {
            EXPECT_EQ(found->kind, CaCertificates::Kind::bundle_file);
            // The path reported is the place that was searched, not what it links to: the linked
            // bundle is reported as "fedora/ca-bundle.crt", not as the file under "real".
            EXPECT_EQ(found->path, (root / *c.want_file).string());
        } else {
            EXPECT_EQ(found->kind, CaCertificates::Kind::hashed_directory);
            EXPECT_EQ(found->path, (root / *c.want_directory).string());
        }
    }
}

TEST(CaBundleTest, NothingUsableFailsNamingEveryPlace) {
    TempDir root;
    // Two places exist but do not count, an empty bundle and a directory whose only file has no
    // hashed name; the other three do not exist. The message makes no difference between them and
    // lists all five in search order.
    lay_out(root.path(), {{"debian/ca-certificates.crt", k_empty},
                          {"ssl/certs/ca-certificates.crt", k_certificate}});

    auto found = find_ca_certificates(places_under(root.path()));

    ASSERT_FALSE(found);
    const std::string r = root.path().string();
    EXPECT_EQ(found.error().message(),
              "no CA certificates found to check the server against (looked for the bundle files " +
                  r + "/debian/ca-certificates.crt, " + r + "/fedora/ca-bundle.crt, " + r +
                  "/alpine/cert.pem and for hashed certificates in " + r + "/ssl/certs, " + r +
                  "/pki/certs); install the system's CA certificates");
}

TEST(CaBundleTest, KnownPlacesPutDebiansBundleFirstAndDirectoriesLast) {
    const CaPlaces& places = known_ca_places();
    // Stops the test here if the list is empty, since front() further down needs an element.
    ASSERT_FALSE(places.bundle_files.empty());
    if (util::k_posix_flavour == util::PosixFlavour::macos) {
        // macOS keeps its roots in one file and has no hashed directory of its own.
        EXPECT_EQ(places.bundle_files, (std::vector<fs::path>{"/etc/ssl/cert.pem"}));
        EXPECT_TRUE(places.directories.empty());
        return;
    }
    // Only the first bundle file is fixed here, so others may be added behind it. The directories
    // are compared as a whole list, order included.
    EXPECT_EQ(places.bundle_files.front(), "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(places.directories, (std::vector<fs::path>{"/etc/ssl/certs", "/etc/pki/tls/certs"}));
}

}  // namespace
}  // namespace pellaro::net
