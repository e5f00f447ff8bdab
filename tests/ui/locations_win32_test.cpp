// Default folders on Windows: the launcher's folder under APPDATA, whatever characters the user's
// profile folder has, and the working directory for the rest.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/environment.hpp"
#include "support/temp_dir.hpp"
#include "ui/locations.hpp"
#include "util/utf8.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// "Zoë Müller 山田": Latin letters of the ANSI code page and ideographs outside it.
constexpr std::string_view k_user = "Zo\xc3\xab M\xc3\xbcller \xe5\xb1\xb1\xe7\x94\xb0";

// Sets APPDATA and the working directory for one test and puts both back afterwards.
class LocationsWin32 : public ::testing::Test {
  protected:
    LocationsWin32() {
        fs::create_directories(m_app_data);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    ~LocationsWin32() override { fs::current_path(m_old_cwd); }

    testing::TempDir m_temp;
    fs::path m_app_data = m_temp / util::path_from_utf8(k_user) / "AppData" / "Roaming";
    fs::path m_work = m_temp / util::path_from_utf8(k_user) / "work";
    testing::ScopedEnv m_env{"APPDATA", util::path_text(m_app_data)};

  private:
    fs::path m_old_cwd = fs::current_path();
};

TEST_F(LocationsWin32, LauncherFolderIsUnderAppDataWithItsNameIntact) {
    const std::string want = util::path_text(m_temp.path()) + "\\" + std::string(k_user) +
                             "\\AppData\\Roaming\\.minecraft";
    EXPECT_EQ(dot_minecraft_location(), want);
}

TEST_F(LocationsWin32, WorkingDirectoryWithItsNameIntact) {
    const std::string work = util::path_text(m_temp.path()) + "\\" + std::string(k_user) + "\\work";
    EXPECT_EQ(current_location(), work);
    EXPECT_EQ(server_location(), work + "\\server");
}

TEST_F(LocationsWin32, WithoutAppDataTheWorkingDirectory) {
    testing::unset_env("APPDATA");
    EXPECT_EQ(dot_minecraft_location(), current_location());
}

}  // namespace
}  // namespace pellaro::ui
