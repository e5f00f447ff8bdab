// The Windows server process, with this test program itself standing in for java: copied as
// "java.exe" into a folder on PATH, it records how it was started and ends with a chosen status.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/server/server_process.hpp"
#include "support/temp_dir.hpp"
#include "util/background.hpp"
#include "util/utf8.hpp"
#include "util/wide.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* k_record_variable = L"PELLARO_STANDIN_RECORD";
constexpr const wchar_t* k_exit_variable = L"PELLARO_STANDIN_EXIT";
constexpr const wchar_t* k_wait_variable = L"PELLARO_STANDIN_WAIT";

std::optional<std::wstring> variable(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    if (length == 0 || length >= 1024) {
        return std::nullopt;
    }
    return std::wstring(value, length);
}

BOOL WINAPI record_interrupt(DWORD) {
    if (auto record = variable(k_record_variable)) {
        testing::write_file(fs::path(*record + L".interrupt"), "interrupted\n");
    }
    ExitProcess(130);
}

// The stand-in: the working directory, then each argument as the C runtime split it (one per
// line in brackets, UTF-8). Runs before main() and never returns when it stands in.
[[maybe_unused]] const bool k_is_standin = [] {
    auto record = variable(k_record_variable);
    if (!record) {
        return false;
    }
    std::string text = util::path_text(fs::current_path()) + "\n";
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        text += "[" + util::narrow(argv[i]) + "]\n";
    }
    LocalFree(argv);
    testing::write_file(fs::path(*record), text);
    if (variable(k_wait_variable)) {
        SetConsoleCtrlHandler(record_interrupt, TRUE);
        Sleep(30000);
    }
    auto status = variable(k_exit_variable);
    ExitProcess(status ? static_cast<UINT>(std::wcstoul(status->c_str(), nullptr, 0)) : 0);
}();

class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
        m_old = variable(name);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(m_name, m_old ? m_old->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* m_name;
    std::optional<std::wstring> m_old;
};

// This test program's file, however long its path.
fs::path own_path() {
    std::wstring path(128, L'\0');
    // A path that does not fit comes back cut to the buffer's size.
    while (GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(std::wcslen(path.c_str()));
    return path;
}

class WindowsServerProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = fs::canonical(m_temp.path());
        fs::create_directories(m_root / "java home" / "bin");
        fs::create_directories(m_root / "my server");
        fs::copy_file(own_path(), m_root / "java home" / "bin" / "java.exe");
        m_record = m_root / "record.txt";
    }

    // Starts `command` as the server with PATH set to the stand-in's folder; answers the status
    // that the background work reported, or the start's error text.
    std::string run(ServerCommand command, const std::wstring& exit_status = L"0") {
        ScopedVariable path(L"PATH", (m_root / "java home" / "bin").wstring());
        ScopedVariable record(k_record_variable, m_record.wstring());
        ScopedVariable exit(k_exit_variable, exit_status);
        auto started = start_server(command);
        if (!started) {
            EXPECT_EQ(util::join_background(), std::nullopt);
            return started.error().message();
        }
        auto status = util::join_background();
        return status ? std::to_string(*status) : "no status";
    }

    std::string recorded() const { return testing::read_file(m_record); }

    testing::TempDir m_temp;
    fs::path m_root;
    fs::path m_record;
};

TEST_F(WindowsServerProcess, EveryArgumentArrivesIntact) {
    const std::vector<std::string> arguments = {"-Xmx2G",
                                                "",
                                                "two words",
                                                "-Dx=\"quoted\"",
                                                "C:\\My Server\\",
                                                "a\\\\b\\\"c",
                                                "tab\there",
                                                "caf\xc3\xa9 \xe2\x82\xac",
                                                "-jar",
                                                "C:\\srv\\fabric-server-launch.jar",
                                                "nogui"};
    EXPECT_EQ(run({"java", m_root / "my server", arguments}, L"3"), "3");
    std::string want = util::path_text(m_root / "my server") + "\n";
    for (const auto& argument : arguments) {
        want += "[" + argument + "]\n";
    }
    EXPECT_EQ(recorded(), want);
}

TEST_F(WindowsServerProcess, ExitStatusIsTheServers) {
    struct Case {
        std::wstring exit;
        std::string want;
    };
    const Case cases[] = {{L"0", "0"}, {L"1", "1"}, {L"0xC000013A", "-1073741510"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(util::narrow(c.exit));
        EXPECT_EQ(run({"java", m_root, {}}, c.exit), c.want);
    }
}

TEST_F(WindowsServerProcess, ExplicitPathAndRelativeDirectoryAreUsedAsGiven) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_root);
    const std::string java = util::path_text(m_root / "java home" / "bin" / "java.exe");
    EXPECT_EQ(run({java, "my server", {"x"}}), "0");
    fs::current_path(previous);
    EXPECT_EQ(recorded(), util::path_text(m_root / "my server") + "\n[x]\n");
}

// Only PATH is searched for a bare name: a java.exe in the current folder is not taken.
TEST_F(WindowsServerProcess, StartFailuresNameTheProgram) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_root);
    fs::copy_file(m_root / "java home" / "bin" / "java.exe", m_root / "planted.exe");
    const std::string missing = util::path_text(m_root / "missing.exe");
    struct Case {
        ServerCommand command;
        std::string want_start;
    };
    const Case cases[] = {
        {{"planted", m_root, {}}, "planted: "},
        {{missing, m_root, {}}, missing + ": "},
        {{"java", m_root / "no such folder", {}}, "java: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.program);
        const std::string message = run(c.command);
        EXPECT_TRUE(message.starts_with(c.want_start)) << message;
        EXPECT_NE(message.find("(os error "), std::string::npos) << message;
    }
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(m_record));
}

// Ctrl-C reaches every process of the console: the server handles it, the installer (this
// process) waits for the server and takes its status. Once the server has ended, Ctrl-C means
// again what it meant before (not sent here: it would end the test program).
TEST_F(WindowsServerProcess, InterruptIsLeftToTheServer) {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        GTEST_SKIP() << "needs a console to send Ctrl-C in";
    }
    ScopedVariable wait(k_wait_variable, L"1");
    ScopedVariable path(L"PATH", (m_root / "java home" / "bin").wstring());
    ScopedVariable record(k_record_variable, m_record.wstring());
    ASSERT_TRUE(start_server({"java", m_root, {}}));
    for (int i = 0; i < 400 && !fs::exists(m_record); ++i) {
        Sleep(25);
    }
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(util::join_background(), std::optional<int>(130));
    EXPECT_EQ(testing::read_file(m_record.wstring() + L".interrupt"), "interrupted\n");
}

}  // namespace
}  // namespace pellaro::actions::server
