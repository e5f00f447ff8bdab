// The instance on POSIX systems: the longest names, the permission bits an earlier zip had, links
// beside the instance, and copying the instance path through stand-in clipboard programs (shell
// scripts) on an otherwise empty search path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "actions/prism_pack/install_fixture.hpp"
#include "actions/prism_pack/zip_entries.hpp"
#include "support/environment.hpp"

namespace pellaro::actions::prism_pack {
namespace {

namespace fs = std::filesystem;
using install_test::k_pack_1_8_9;
using install_test::PrismPackInstall;
using testing::read_file;
using testing::ScopedEnv;
using testing::write_file;

// The new zip takes the old one's place with its permission bits: a user who kept it private
// keeps it so.
TEST_F(PrismPackInstall, NewZipKeepsTheOldOnesPermissions) {
    fs::create_directories(output_dir());
    write_file(zip_path(), "an old archive");
    ASSERT_EQ(::chmod(zip_path().c_str(), 0640), 0);
    const Status status = install(GenerateZip::yes);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_EQ(testing::read_zip_entries(zip_path()).back().data, k_pack_1_8_9);
    struct stat info {};
    ASSERT_EQ(::stat(zip_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
}

// The longest game version ids whose instance names fit in 255 bytes: 231 for the zip
// ("Pellaro Gen2 Fabric <id>.zip"), 235 for the folder; the temporary names beside them are cut
// short to fit. Not on Windows: there the full path of such a name passes the classic path limit,
// which the test program keeps.
TEST_F(PrismPackInstall, LongestNamesThatFitAreInstalled) {
    for (const auto& [zip, length] : {std::pair{GenerateZip::yes, 231}, {GenerateZip::no, 235}}) {
        const std::string id(static_cast<std::size_t>(length), '9');
        SCOPED_TRACE(zip == GenerateZip::yes ? "zip" : "folder");
        fs::remove_all(output_dir());
        serve_profile("/v3/versions/fabric-loader/" + id + "/0.16.5/profile/json");
        serve_library_upgrades("/v3/versions/libraries/" + id, "[]");
        InstallInputs in = inputs();
        in.game_version.id = id;
        const Status status = install(zip, in);
        ASSERT_TRUE(status.has_value()) << status.error().message();
        const std::string name = "Pellaro Gen2 Fabric " + id;
        EXPECT_EQ(names_of(testing::read_folder(output_dir())).front(),
                  zip == GenerateZip::yes ? name + ".zip" : name + "/");
    }
}

// A link under the name of a folder that a killed run left goes itself; what it points to stays.
TEST_F(PrismPackInstall, LinkUnderALeftFolderNameIsRemovedNotFollowed) {
    const fs::path elsewhere = m_temp / "elsewhere";
    write_file(elsewhere / "keep.txt", "someone's file");
    fs::create_directories(output_dir());
    const fs::path link = output_dir() / "Pellaro Gen2 Fabric 1.8.9.tmp-fedcba9876543210";
    fs::create_directory_symlink(elsewhere, link);

    const Status status = install(GenerateZip::no);
    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_TRUE(fs::is_regular_file(folder() / "mmc-pack.json"));
    EXPECT_EQ(read_file(elsewhere / "keep.txt"), "someone's file");
    EXPECT_TRUE(fs::is_symlink(link)) << "not ours to remove: only folders are leftovers";
}

// A stand-in clipboard program on an otherwise empty search path.
class PrismPackClipboard : public PrismPackInstall {
  protected:
    // The file is made executable for its owner, since the search would pass over a plain file.
    // The directory is created on demand, so a test may delete it between two runs. With nothing
    // else on the search path, a script has to call tools by absolute path, as in /bin/cat.
    void put_on_path(const char* name, const std::string& script) {
        const fs::path bin = m_temp / "bin";
        fs::create_directories(bin);
        write_file(bin / name, "#!/bin/sh\n" + script);
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    // The base class is built first, so m_temp is ready here. The directory itself need not exist
    // yet: a path without it means that no program is installed.
    ScopedEnv m_path{"PATH", (m_temp / "bin").string()};
    fs::path m_pasted = m_temp / "pasted";
};

TEST_F(PrismPackClipboard, HandsTheInstancePathToTheClipboardProgram) {
    // "$*" joins the arguments with spaces, so the script accepts exactly the two expected words
    // and otherwise exits with 3, before it writes the file that the test reads.
    put_on_path("xclip", "[ \"$*\" = '-selection clipboard' ] || exit 3\n/bin/cat > '" +
                             m_pasted.string() + "'\n");
    for (const GenerateZip zip : {GenerateZip::yes, GenerateZip::no}) {
        const Status status = install(zip, inputs(), IncludePlix::yes, CopyProfilePath::yes);
        ASSERT_TRUE(status.has_value()) << status.error().message();
        EXPECT_EQ(read_file(m_pasted), (zip == GenerateZip::yes ? zip_path() : folder()).string());
        EXPECT_EQ(m_progress.back().text, "Done!");
    }
}

TEST_F(PrismPackClipboard, BytesOfThePathThatAreNotUtf8BecomeReplacementCharacters) {
    put_on_path("xclip", "/bin/cat > '" + m_pasted.string() + "'\n");
    // A lone E9 byte opens a three-byte UTF-8 sequence that never comes. The directory on disk
    // keeps the raw byte, while the clipboard text gets EF BF BD (U+FFFD) in its place.
    m_output_dir = m_temp / "caf\xe9";
    ASSERT_TRUE(install(GenerateZip::yes, inputs(), IncludePlix::no, CopyProfilePath::yes));
    EXPECT_TRUE(fs::exists(zip_path()));
    EXPECT_EQ(read_file(m_pasted),
              (m_temp / "caf\xef\xbf\xbd" / "Pellaro Gen2 Fabric 1.8.9.zip").string());
}

TEST_F(PrismPackClipboard, TriesTheNextProgramWhenOneFails) {
    // This program exits without reading its input, so the path must be handed over again in full
    // to xsel.
    put_on_path("wl-copy", "exit 1\n");
    put_on_path("xsel", "[ \"$*\" = '--clipboard --input' ] || exit 3\n/bin/cat > '" +
                            m_pasted.string() + "'\n");
    ASSERT_TRUE(install(GenerateZip::yes, inputs(), IncludePlix::yes, CopyProfilePath::yes));
    EXPECT_EQ(read_file(m_pasted), zip_path().string());
}

TEST_F(PrismPackClipboard, NoWorkingProgramFailsAfterTheInstanceIsComplete) {
    struct Case {
        const char* name;
        const char* program;  // nullptr: none on the path
        std::string script;
    };
    const std::vector<Case> cases = {
        {"none installed", nullptr, ""},
        {"failing", "xclip", "/bin/cat > /dev/null\nexit 1\n"},
        {"not reading its input", "wl-copy", "exit 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A program left over from the previous case would still be found, and "none installed"
        // has to mean an empty search path.
        fs::remove_all(m_temp / "bin");
        if (c.program != nullptr) {
            put_on_path(c.program, c.script);
        }
        const Status status =
            install(GenerateZip::yes, inputs(), IncludePlix::yes, CopyProfilePath::yes);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message(), "Failed to copy profile path");
        // mmc-pack.json is the last entry written, so its presence shows that the archive was
        // finished and stays in place when only the copying fails.
        EXPECT_EQ(testing::read_zip_entries(zip_path()).back().data, k_pack_1_8_9);
    }
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
