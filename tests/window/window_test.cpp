// The installer window driven as a player would drive it, through its controls, against the
// fixture service; run under Wine in a virtual display by scripts/test-windows, not by ctest (it
// needs a display). The files it writes are compared with those of the command line for the same
// choices. With PELLARO_SCREENSHOT_DIR set it saves pictures of the window there (BMP).
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"
#include "ui/gui/window.hpp"
#include "util/utf8.hpp"
#include "util/wide.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
namespace control = gui::control;
using Clock = std::chrono::steady_clock;

constexpr auto k_patience = std::chrono::seconds(90);

// Waits until `ready` holds, looking every 50 ms; false after the patience runs out.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds patience = k_patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

// One started window program and its controls.
class WindowProgram {
  public:
    explicit WindowProgram(const std::string& origin) {
        SetEnvironmentVariableW(L"PELLARO_TEST_ORIGIN", util::widen(origin).c_str());
        std::wstring program = util::widen(PELLARO_TEST_WINDOW_BINARY);
        std::wstring command_line = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        m_started = Clock::now();
        if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, nullptr, &startup, &m_process) == 0) {
            ADD_FAILURE() << "the window program did not start: " << GetLastError();
            return;
        }
        CloseHandle(m_process.hThread);
        // The window exists before its controls: it is ready once it is visible and says so.
        wait_until([this] {
            m_window = find_window();
            return m_window != nullptr && IsWindowVisible(m_window) != 0 &&
                   item(control::status) != nullptr;
        });
    }
    ~WindowProgram() {
        if (m_process.hProcess == nullptr) {
            return;
        }
        if (running()) {
            PostMessageW(m_window, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0) {
                TerminateProcess(m_process.hProcess, 1);
            }
        }
        CloseHandle(m_process.hProcess);
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    HWND window() const { return m_window; }
    Clock::time_point started() const { return m_started; }
    bool running() const { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    bool ended_within(std::chrono::milliseconds time) const {
        return WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(time.count())) ==
               WAIT_OBJECT_0;
    }

    HWND item(int id) const { return m_window == nullptr ? nullptr : GetDlgItem(m_window, id); }
    bool visible(int id) const { return IsWindowVisible(item(id)) != 0; }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != 0; }

    // The control's text; a window that does not answer within 5 s fails the test.
    std::string text(int id) const {
        wchar_t buffer[4096] = {};
        DWORD_PTR got = 0;
        if (SendMessageTimeoutW(item(id), WM_GETTEXT, std::size(buffer),
                                reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                                &got) == 0) {
            ADD_FAILURE() << "control " << id << " did not answer";
            return {};
        }
        return util::narrow(std::wstring_view(buffer, got));
    }
    std::size_t count(int id) const { return static_cast<std::size_t>(send(id, CB_GETCOUNT)); }
    std::string selected(int id) const {
        const LRESULT index = send(id, CB_GETCURSEL);
        if (index < 0) {
            return {};
        }
        wchar_t buffer[256] = {};
        SendMessageW(item(id), CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(buffer));
        return util::narrow(buffer);
    }

    void click(int id) const { send(id, BM_CLICK); }
    // A click that does not wait for what it starts to end (a modal box it opens).
    void post_click(int id) const { PostMessageW(item(id), BM_CLICK, 0, 0); }
    void select(int id, const std::string& wanted) const {
        const std::wstring text = util::widen(wanted);
        const LRESULT index = SendMessageW(item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_GE(index, 0) << wanted << " is not listed";
        send(id, CB_SETCURSEL, static_cast<WPARAM>(index));
        SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(item(id)));
    }
    void type(int id, const std::string& text) const {
        SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(util::widen(text).c_str()));
        SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                     reinterpret_cast<LPARAM>(item(id)));
    }
    // A key as the keyboard sends it, to the control that has it (the window's queue runs it
    // through its dialog keys: Enter, Esc, Tab).
    void key(int id, WPARAM key) const {
        PostMessageW(item(id), WM_KEYDOWN, key, 0);
        PostMessageW(item(id), WM_KEYUP, key, 0xC0000001);
    }

    // The control that has the keyboard in the window's thread; 0 when none of the window's.
    int focused() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        const DWORD thread = GetWindowThreadProcessId(m_window, nullptr);
        if (GetGUIThreadInfo(thread, &info) == 0 || info.hwndFocus == nullptr) {
            return 0;
        }
        return GetDlgCtrlID(info.hwndFocus);
    }
    // Loaded: the game versions are listed and Install can be pressed.
    bool ready() const { return count(control::game_version) > 0 && enabled(control::install); }
    // Installed or failed: the choices can be changed again.
    bool finished() const {
        return visible(control::open_folder) ||
               (visible(control::error) && enabled(control::install));
    }

  private:
    static HWND find_window() { return FindWindowW(gui::k_window_class, nullptr); }
    LRESULT send(int id, UINT message, WPARAM wparam = 0) const {
        return SendMessageW(item(id), message, wparam, 0);
    }

    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
    Clock::time_point m_started;
};

// The message box with the caption `title`, once it is shown; null when none comes.
HWND wait_for_box(const wchar_t* title) {
    HWND box = nullptr;
    wait_until(
        [&] {
            box = FindWindowW(L"#32770", title);
            return box != nullptr && IsWindowVisible(box) != 0;
        },
        std::chrono::seconds(30));
    return box;
}

// The texts of a box's controls, one after the other.
std::string texts_in(HWND box) {
    std::string texts;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t buffer[4096] = {};
        DWORD_PTR got = 0;
        SendMessageTimeoutW(child, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer),
                            SMTO_ABORTIFHUNG, 5000, &got);
        texts += util::narrow(std::wstring_view(buffer, got)) + "\n";
    }
    return texts;
}

// A picture of the window as the screen shows it, as a 24-bit BMP in PELLARO_SCREENSHOT_DIR.
void screenshot(HWND window, const std::string& name) {
    const char* folder = std::getenv("PELLARO_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(fs::path(util::widen(folder)) / (name + ".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A line for the log, also kept beside the pictures (a driver started inside a Wine virtual
// desktop has no console to print to).
void record(const std::string& line) {
    std::printf("%s\n", line.c_str());
    if (const char* folder = std::getenv("PELLARO_SCREENSHOT_DIR"); folder != nullptr && *folder) {
        std::ofstream(fs::path(util::widen(folder)) / "measured.txt", std::ios::app)
            << line << "\n";
    }
}

// Times the launcher writes ("created", "lastUsed") differ from one run to the next.
std::string without_times(std::string text) {
    static const std::regex time(R"re("(created|lastUsed)":"[^"]*")re");
    return std::regex_replace(text, time, "\"$1\":\"<time>\"");
}

// A launch jar's entries with its manifest's Class-Path as a set: the class path follows the
// order in which the concurrent downloads ended, which differs from run to run.
std::string launch_jar_text(const fs::path& jar) {
    std::string text;
    for (const ZipEntryInfo& entry : read_zip(jar)) {
        std::string data = entry.data;
        if (entry.name == "META-INF/MANIFEST.MF") {
            for (std::size_t at; (at = data.find("\r\n ")) != std::string::npos;) {
                data.erase(at, 3);
            }
            const std::size_t start = data.find("Class-Path:");
            if (start != std::string::npos) {
                const std::size_t end = data.find("\r\n", start);
                std::istringstream words(data.substr(start + 11, end - start - 11));
                std::vector<std::string> entries{std::istream_iterator<std::string>(words),
                                                 std::istream_iterator<std::string>()};
                std::sort(entries.begin(), entries.end());
                std::string sorted;
                for (const std::string& item : entries) {
                    sorted += " " + item;
                }
                data.replace(start + 11, end - start - 11, sorted);
            }
        }
        text += entry.name + "\n" + data + "\n";
    }
    return text;
}

// Every file below `root` by relative path with its contents, times aside.
std::map<std::string, std::string> files_of(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            files[name] = "<dir>";
        } else if (name.ends_with("-launch.jar")) {
            files[name] = launch_jar_text(entry.path());
        } else {
            files[name] = without_times(read_file(entry.path()));
        }
    }
    return files;
}

class InstallerWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_service = std::make_unique<FixtureService>(); }
    static void TearDownTestSuite() { s_service.reset(); }

    // Installs what the window's current choices say into `target` and waits for the end.
    static void install(WindowProgram& window, const fs::path& target) {
        window.type(control::folder, target.string());
        ASSERT_TRUE(window.enabled(control::install));
        window.click(control::install);
        ASSERT_TRUE(wait_until([&] { return window.finished(); }));
        ASSERT_TRUE(window.visible(control::open_folder)) << window.text(control::error);
    }

    // Moves what the window installed into `target` aside and has the command line install into
    // the same folder (beside the same launcher_profiles.json, if any): both trees must be the
    // same.
    void expect_same_as_command_line(const fs::path& target, std::vector<std::string> cli_args) {
        const fs::path by_window = m_temp / "by-window";
        fs::remove_all(by_window);
        fs::rename(target, by_window);
        if (fs::exists(by_window / "launcher_profiles.json")) {
            fs::create_directories(target);
            fs::copy_file(m_temp / "launcher_profiles.json", target / "launcher_profiles.json");
        }
        cli_args.insert(cli_args.end(), {"-d", target.string()});
        const auto cli = run_cli(cli_args, s_service->base_url());
        ASSERT_EQ(cli.status, 0) << cli.out << cli.err;
        const auto window_files = files_of(by_window);
        const auto cli_files = files_of(target);
        std::vector<std::string> differing;
        for (const auto& [name, content] : window_files) {
            auto found = cli_files.find(name);
            if (found == cli_files.end() || found->second != content) {
                differing.push_back(name);
            }
        }
        for (const auto& [name, content] : cli_files) {
            if (!window_files.contains(name)) {
                differing.push_back(name);
            }
        }
        EXPECT_EQ(differing, std::vector<std::string>{});
        EXPECT_FALSE(window_files.empty());
    }

    static std::unique_ptr<FixtureService> s_service;
    TempDir m_temp;
};

std::unique_ptr<FixtureService> InstallerWindow::s_service;

TEST_F(InstallerWindow, InstallsWhatTheCommandLineInstalls) {
    WindowProgram window(s_service->base_url());
    ASSERT_NE(window.window(), nullptr);
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    const auto filled =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - window.started());
    record("time from start to a filled version list: " + std::to_string(filled.count()) + " ms");
    // The defaults: releases for the launcher, the newest stable loader.
    EXPECT_EQ(window.selected(control::game_version), "1.14.4");
    EXPECT_EQ(window.selected(control::loader_version), "0.16.5");
    screenshot(window.window(), "window-ready");

    // An instance folder with Quilt.
    window.click(control::kind_mmc);
    window.click(control::instance_folder);
    window.click(control::loader_quilt);
    window.select(control::game_version, "1.8.9");
    const std::string quilt = window.selected(control::loader_version);
    ASSERT_FALSE(quilt.empty());
    install(window, m_temp / "instances");
    screenshot(window.window(), "window-done");
    expect_same_as_command_line(
        m_temp / "instances",
        {"mmc", "-m", "1.8.9", "--loader-type", "quilt", "--loader-version", quilt, "-z", "false"});

    // The server with its jar, Plix left out, a beta loader from the full list.
    window.click(control::kind_server);
    window.click(control::loader_fabric);
    window.click(control::show_all_loader_versions);
    window.select(control::loader_version, "0.17.0-beta.1");
    window.click(control::include_plix);
    window.select(control::game_version, "1.8.9");
    install(window, m_temp / "server");
    expect_same_as_command_line(m_temp / "server",
                                {"server", "-m", "1.8.9", "--loader-version", "0.17.0-beta.1",
                                 "--download", "--exclude-plix"});

    // The official launcher's folder, installed with Enter.
    window.click(control::kind_client);
    window.click(control::include_plix);
    // Hiding the betas again goes back to the newest stable loader.
    window.click(control::show_all_loader_versions);
    EXPECT_EQ(window.selected(control::loader_version), "0.16.5");
    std::ofstream(m_temp / "launcher_profiles.json") << R"({"profiles":{}})";
    const fs::path launcher = m_temp / "minecraft";
    fs::create_directories(launcher);
    fs::copy_file(m_temp / "launcher_profiles.json", launcher / "launcher_profiles.json");
    window.select(control::game_version, "1.8.9");
    // The profile's name and its own game folder (not there yet), typed into Advanced; the
    // fields lock while no profile is to be made.
    ASSERT_TRUE(window.enabled(control::profile_name));
    window.click(control::create_profile);
    EXPECT_FALSE(window.enabled(control::profile_name));
    EXPECT_FALSE(window.enabled(control::game_dir));
    EXPECT_FALSE(window.enabled(control::game_dir_browse));
    window.click(control::create_profile);
    ASSERT_TRUE(window.enabled(control::game_dir));
    const std::string profile = "Old Times \u00e9 \"quoted\"";
    const fs::path game_dir = m_temp / util::path_from_utf8("worlds \u00e9");
    window.type(control::profile_name, profile);
    window.type(control::game_dir, util::narrow(game_dir.wstring()));
    screenshot(window.window(), "window-profile");
    window.type(control::folder, launcher.string());
    window.key(control::folder, VK_RETURN);
    ASSERT_TRUE(wait_until([&] { return window.finished(); }));
    ASSERT_TRUE(window.visible(control::open_folder)) << window.text(control::error);
    EXPECT_TRUE(fs::is_directory(game_dir));
    const auto registry = nlohmann::json::parse(read_file(launcher / "launcher_profiles.json"));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [id, entry] : registry.at("profiles").items()) {
        entries.emplace_back(entry.value("name", ""), entry.value("gameDir", ""));
    }
    const std::vector<std::pair<std::string, std::string>> wanted = {
        {profile, util::narrow(game_dir.wstring())}};
    EXPECT_EQ(entries, wanted);
    expect_same_as_command_line(
        launcher, {"client", "-m", "1.8.9", "--loader-version", "0.16.5", "--profile-name", profile,
                   "--game-dir", util::narrow(game_dir.wstring())});

    // Esc closes the window.
    window.key(control::kind_client, VK_ESCAPE);
    EXPECT_TRUE(window.ended_within(std::chrono::seconds(10)));
}

TEST_F(InstallerWindow, AFailureShowsTheCommandLinesErrorAndTheWindowStaysUsable) {
    WindowProgram window(s_service->base_url());
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    const fs::path missing = m_temp / "no-launcher-here";
    window.type(control::folder, missing.string());
    window.click(control::install);
    ASSERT_TRUE(wait_until([&] { return window.finished(); }));
    const auto cli =
        run_cli({"client", "-m", "1.14.4", "--loader-version", "0.16.5", "-d", missing.string()},
                s_service->base_url());
    const std::string prefix = "Error while running Pellaro Installer CLI: ";
    ASSERT_EQ(cli.out.rfind(prefix, 0), 0U) << cli.out;
    EXPECT_EQ(window.text(control::error) + "\n", cli.out.substr(prefix.size()));
    EXPECT_EQ(window.text(control::status), "The installation failed:");
    // Still usable: another choice, and Install again.
    screenshot(window.window(), "window-failed");
    window.click(control::kind_mmc);
    EXPECT_FALSE(window.visible(control::error));
    EXPECT_TRUE(window.enabled(control::install));
    EXPECT_TRUE(window.enabled(control::game_version));
}

TEST_F(InstallerWindow, WithoutTheServiceAMessageAndRetry) {
    // A port that nothing listens on, then a service on that same port.
    int port = 0;
    {
        FixtureService probe;
        const std::string base = probe.base_url();
        port = std::stoi(base.substr(base.rfind(':') + 1));
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    WindowProgram window(origin);
    ASSERT_TRUE(wait_until([&] { return window.visible(control::retry); }));
    EXPECT_EQ(window.text(control::status),
              "The version lists could not be loaded. Check the internet connection, then click "
              "Retry.");
    EXPECT_NE(window.text(control::error).find("127.0.0.1"), std::string::npos);
    EXPECT_FALSE(window.enabled(control::install));
    EXPECT_EQ(window.count(control::game_version), 0U);
    screenshot(window.window(), "window-offline");
    // The program retries nothing by itself.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(window.visible(control::retry));

    FixtureService service(FixtureService::default_data_root(), port);
    window.click(control::retry);
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    EXPECT_FALSE(window.visible(control::retry));
    EXPECT_FALSE(window.visible(control::error));
    EXPECT_EQ(window.selected(control::game_version), "1.14.4");
}

TEST_F(InstallerWindow, TheKeyboardReachesEveryChoiceInReadingOrder) {
    WindowProgram window(s_service->base_url());
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    ASSERT_TRUE(wait_until([&] { return window.focused() == control::kind_client; },
                           std::chrono::seconds(10)))
        << "focus on " << window.focused();
    // Hidden and disabled controls are passed over: the instance and server options belong to
    // other kinds, the error box is empty.
    const std::vector<int> order = {
        control::loader_fabric,
        control::game_version,
        control::show_snapshots,
        control::loader_version,
        control::show_all_loader_versions,
        control::folder,
        control::browse,
        control::generation,
        control::include_plix,
        control::create_profile,
        control::profile_name,
        control::game_dir,
        control::game_dir_browse,
        control::bundle,
        control::bundle_browse,
        control::install,
        control::kind_client,
    };
    for (int expected : order) {
        SCOPED_TRACE(expected);
        const int before = window.focused();
        window.key(before, VK_TAB);
        EXPECT_TRUE(
            wait_until([&] { return window.focused() == expected; }, std::chrono::seconds(10)))
            << "focus on " << window.focused();
    }
}

TEST_F(InstallerWindow, ASecondRunShowsWhatIsInstalledAndUpdatesAndRemovesIt) {
    // An older loader installed by the command line, and a copy of what it wrote.
    const fs::path launcher = m_temp / "minecraft";
    const fs::path before = m_temp / "before";
    fs::create_directories(launcher);
    std::ofstream(launcher / "launcher_profiles.json") << R"({"profiles":{}})";
    const auto installed =
        run_cli({"client", "-m", "1.8.9", "--loader-version", "0.16.4", "-d", launcher.string()},
                s_service->base_url());
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    fs::copy(launcher, before, fs::copy_options::recursive);

    WindowProgram window(s_service->base_url());
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    window.type(control::folder, launcher.string());
    const std::string offered = "Fabric 0.16.4 for Minecraft 1.8.9: Update installs 0.16.5";
    ASSERT_TRUE(wait_until([&] { return window.text(control::installed) == offered; }))
        << window.text(control::installed);
    EXPECT_TRUE(window.enabled(control::update));
    EXPECT_TRUE(window.enabled(control::remove));
    screenshot(window.window(), "window-installed");

    // Update: the same files as the command line's update of the same folder.
    window.click(control::update);
    const std::string updated =
        "Updated: Fabric 0.16.4 to 0.16.5 for Minecraft 1.8.9. Start the game as before.";
    ASSERT_TRUE(wait_until([&] {
        return window.text(control::status) == updated || window.visible(control::error);
    })) << window.text(control::status);
    ASSERT_FALSE(window.visible(control::error)) << window.text(control::error);
    EXPECT_TRUE(window.visible(control::open_folder));
    // The folder is looked at again: the new version, and nothing more to update.
    ASSERT_TRUE(wait_until([&] {
        return window.text(control::installed) == "Fabric 0.16.5 for Minecraft 1.8.9: up to date";
    })) << window.text(control::installed);
    EXPECT_FALSE(window.enabled(control::update));
    const fs::path by_window = m_temp / "by-window";
    fs::rename(launcher, by_window);
    fs::copy(before, launcher, fs::copy_options::recursive);
    const auto cli = run_cli({"update", "-d", launcher.string()}, s_service->base_url());
    ASSERT_EQ(cli.status, 0) << cli.out << cli.err;
    EXPECT_EQ(files_of(by_window), files_of(launcher));
    fs::remove_all(launcher);
    fs::rename(by_window, launcher);

    // Remove asks first, naming what goes; No changes nothing, Yes removes it.
    const auto kept = files_of(launcher);
    window.post_click(control::remove);
    HWND box = wait_for_box(L"Remove");
    ASSERT_NE(box, nullptr);
    const std::string question = texts_in(box);
    EXPECT_NE(question.find("versions/fabric-loader-0.16.5-1.8.9"), std::string::npos) << question;
    PostMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"#32770", L"Remove") == nullptr; }));
    EXPECT_EQ(files_of(launcher), kept);
    window.post_click(control::remove);
    box = wait_for_box(L"Remove");
    ASSERT_NE(box, nullptr);
    PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    const std::string removed = "Removed. The worlds, mods and settings stayed in the folder.";
    ASSERT_TRUE(wait_until([&] {
        return window.text(control::status) == removed || window.visible(control::error);
    })) << window.text(control::status);
    ASSERT_FALSE(window.visible(control::error)) << window.text(control::error);
    EXPECT_FALSE(fs::exists(launcher / "versions" / "fabric-loader-0.16.5-1.8.9"));
    const auto registry = nlohmann::json::parse(read_file(launcher / "launcher_profiles.json"));
    EXPECT_TRUE(registry.at("profiles").empty()) << registry.dump();
    ASSERT_TRUE(wait_until([&] {
        return window.text(control::installed) == "Nothing from Pellaro Installer yet.";
    })) << window.text(control::installed);
    EXPECT_FALSE(window.enabled(control::remove));
}

TEST_F(InstallerWindow, WithoutNetworkItInstallsFromABundleFile) {
    // The bundle made where there is network, for what the window will choose (the newest
    // stable loader); then no service at all.
    const fs::path bundle = m_temp / "client.bundle";
    const auto made = run_cli(
        {"client", "-m", "1.8.9", "--loader-version", "0.16.5", "--make-bundle", bundle.string()},
        s_service->base_url());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    std::string origin = s_service->base_url();
    s_service->stop();
    WindowProgram window(origin);
    ASSERT_TRUE(wait_until([&] { return window.visible(control::retry); }));
    ASSERT_TRUE(window.enabled(control::bundle));

    // The file named in the field, taken when the field is left.
    window.type(control::bundle, bundle.string());
    SendMessageW(window.window(), WM_COMMAND, MAKEWPARAM(control::bundle, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(window.item(control::bundle)));
    ASSERT_TRUE(wait_until([&] { return window.ready(); })) << window.text(control::error);
    EXPECT_FALSE(window.visible(control::retry));
    window.select(control::game_version, "1.8.9");
    screenshot(window.window(), "window-bundle");
    const fs::path launcher = m_temp / "minecraft";
    fs::create_directories(launcher);
    std::ofstream(launcher / "launcher_profiles.json") << R"({"profiles":{}})";
    std::ofstream(m_temp / "launcher_profiles.json") << R"({"profiles":{}})";
    install(window, launcher);
    // The same files as the command line installs from the bundle.
    expect_same_as_command_line(launcher, {"client", "-m", "1.8.9", "--loader-version", "0.16.5",
                                           "--bundle", bundle.string()});
    s_service = std::make_unique<FixtureService>();
}

// Only the picture, for a run at another scale (scripts/test-windows sets the DPI).
TEST_F(InstallerWindow, Picture) {
    WindowProgram window(s_service->base_url());
    ASSERT_TRUE(wait_until([&] { return window.ready(); }));
    const char* name = std::getenv("PELLARO_SCREENSHOT_NAME");
    screenshot(window.window(), name != nullptr ? name : "window");
}

}  // namespace
}  // namespace pellaro::testing
