// Copying the instance path on POSIX systems: stand-in clipboard programs (shell scripts) on an
// otherwise empty search path.
#include <gtest/gtest.h>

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
