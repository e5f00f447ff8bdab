/*
 * Moves HOME and the working directory into a fresh temporary tree before each test, then compares
 * the folder strings derived from them. Some tests go on to spoil one of the two, by removing the
 * folder or by giving it a name that is not UTF-8, to reach the fallbacks. Both settings belong to
 * the whole process, so these tests cannot run side by side on threads of one process.
 */
#include "ui/locations.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// Sets HOME and the working directory for one test and puts both back afterwards.
class LocationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer from getenv. A
        // HOME that was not set leaves m_old_home empty, and TearDown then unsets it instead of
        // leaving an empty string.
        if (const char* home = std::getenv("HOME")) {
            m_old_home = home;
        }
        m_old_cwd = fs::current_path();
        fs::create_directories(m_temp / "home");
        fs::create_directories(m_temp / "work");
        set_home((m_temp / "home").string());
        fs::current_path(m_temp / "work");
    }
    void TearDown() override {
        fs::current_path(m_old_cwd);
        if (m_old_home) {
            set_home(*m_old_home);
        } else {
            unsetenv("HOME");
        }
    }
    static void set_home(const std::string& home) { setenv("HOME", home.c_str(), 1); }

    testing::TempDir m_temp;

  private:
    std::optional<std::string> m_old_home;
    fs::path m_old_cwd;
};

TEST_F(LocationsTest, DefaultsFollowHomeAndWorkingDirectory) {
    const std::string home = (m_temp / "home").string();
    // Read back from the system, not built from m_temp, because the system reports the path with
    // symbolic links resolved.
    const std::string work = fs::current_path().string();
    EXPECT_EQ(dot_minecraft_location(), home + "/.minecraft");
    EXPECT_EQ(current_location(), work);
    EXPECT_EQ(server_location(), work + "/server");
}

TEST_F(LocationsTest, WindowFoldersUseTheDesktopElseTheWorkingDirectory) {
    const std::string home = (m_temp / "home").string();
    const std::string work = fs::current_path().string();
    struct Case {
        std::string name;
        std::optional<fs::path> desktop;
        std::string base;  // the instance's folder, which holds the server's
    };
    const Case cases[] = {
        {"no desktop", std::nullopt, work},
        {"a desktop", fs::path(home) / "Desktop", home + "/Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefaultFolders folders = window_folders(c.desktop);
        EXPECT_EQ(folders.client, home + "/.minecraft");
        EXPECT_EQ(folders.mmc, c.base);
        EXPECT_EQ(folders.server, c.base + "/Pellaro Server");
    }
    // These systems name no desktop folder of their own.
    EXPECT_EQ(window_folders().mmc, work);
}

TEST_F(LocationsTest, RemovedWorkingDirectoryFallsBackToHome) {
    const std::string home = (m_temp / "home").string();
    // The process still stands in the deleted folder, so the system can no longer give a path for
    // it.
    fs::remove(m_temp / "work");
    EXPECT_EQ(current_location(), home);
    EXPECT_EQ(server_location(), home + "/server");
    EXPECT_EQ(dot_minecraft_location(), home + "/.minecraft");
}

TEST_F(LocationsTest, PathsThatAreNotUtf8BecomeRoot) {
    set_home("/tmp/bad\xff");
    EXPECT_EQ(dot_minecraft_location(), "/");

    fs::path odd = m_temp / "caf\xc3";  // a lone lead byte
    fs::create_directories(odd);
    fs::current_path(odd);
    EXPECT_EQ(current_location(), "/");
    // The root replaces the whole result; "/server" is not appended to it.
    EXPECT_EQ(server_location(), "/");

    fs::path fine = m_temp / "caf\xc3\xa9";
    fs::create_directories(fine);
    fs::current_path(fine);
    EXPECT_EQ(current_location(), fine.string());
}

}  // namespace
}  // namespace pellaro::ui
