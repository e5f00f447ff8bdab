// The clipboard programs of each Unix flavour, and that the build's own are the ones started.
#include "actions/prism_pack/clipboard_posix.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/prism_pack/clipboard.hpp"
#include "support/environment.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions::prism_pack {
namespace {

namespace fs = std::filesystem;
using Programs = std::vector<std::vector<std::string>>;
using util::PosixFlavour;

// The nested vectors are compared whole, so a changed order, program or argument fails the case.
TEST(ClipboardPrograms, EachFlavourHasItsOwnProgramsInOrder) {
    struct Case {
        const char* name;
        PosixFlavour flavour;
        Programs want;
    };
    const std::vector<Case> cases = {
        {"macOS: pbcopy alone", PosixFlavour::macos, {{"pbcopy"}}},
        {"Linux and the BSDs: Wayland first, then the X11 tools",
         PosixFlavour::generic_unix,
         {{"wl-copy"}, {"xclip", "-selection", "clipboard"}, {"xsel", "--clipboard", "--input"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipboard_programs(c.flavour), c.want);
    }
}

// Stand-in programs on an otherwise empty search path; each writes what it reads to "pasted" when
// it was started with the arguments that it expects.
class BuildsOwnClipboard : public ::testing::Test {
  protected:
    // command[0] is the file name; the rest are joined by single spaces, so {"xclip",
    // "-selection", "clipboard"} gives "-selection clipboard" and {"pbcopy"} gives an empty
    // string.
    void put_on_path(const std::vector<std::string>& command) {
        std::string arguments;
        for (std::size_t i = 1; i < command.size(); ++i) {
            arguments += (i > 1 ? " " : "") + command[i];
        }
        const fs::path bin = m_temp / "bin";
        fs::create_directories(bin);
        // "$*" joins the script's own arguments by spaces in the same way, and a difference ends
        // it with status 3 before anything is written. cat has its full path because PATH holds
        // nothing but the bin directory.
        testing::write_file(bin / command[0], "#!/bin/sh\n[ \"$*\" = '" + arguments +
                                                  "' ] || exit 3\n/bin/cat > '" +
                                                  m_pasted.string() + "'\n");
        fs::permissions(bin / command[0], fs::perms::owner_all);
    }

    testing::TempDir m_temp;
    // m_path and m_pasted are initialised from m_temp, so m_temp must stay declared before them.
    testing::ScopedEnv m_path{"PATH", (m_temp / "bin").string()};
    fs::path m_pasted = m_temp / "pasted";
};

TEST_F(BuildsOwnClipboard, EachOfTheBuildsProgramsAloneTakesTheText) {
    for (const auto& command : clipboard_programs(util::k_posix_flavour)) {
        SCOPED_TRACE(command[0]);
        // Clearing bin leaves the current program as the sole one to be found, and removing the
        // pasted file keeps an earlier round's text from satisfying the check.
        fs::remove_all(m_temp / "bin");
        fs::remove(m_pasted);
        put_on_path(command);
        const Status status = set_clipboard_text("/home/zoë/instances/Pellaro 1.8.9");
        ASSERT_TRUE(status.has_value()) << status.error().message();
        EXPECT_EQ(testing::read_file(m_pasted), "/home/zoë/instances/Pellaro 1.8.9");
    }
}

TEST_F(BuildsOwnClipboard, TheOtherFlavoursProgramsAreNotStarted) {
    const PosixFlavour other = util::k_posix_flavour == PosixFlavour::macos
                                   ? PosixFlavour::generic_unix
                                   : PosixFlavour::macos;
    for (const auto& command : clipboard_programs(other)) {
        put_on_path(command);
    }
    // The programs are on the search path and would work, so a failure here shows that the list of
    // the build's own flavour decides, not what is installed.
    EXPECT_FALSE(set_clipboard_text("text").has_value());
    EXPECT_FALSE(fs::exists(m_pasted));
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
