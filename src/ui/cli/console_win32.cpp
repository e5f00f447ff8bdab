// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ui/cli/console.hpp"
#include "util/wide.hpp"
#include "version.hpp"

namespace pellaro::cli::console {
namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Walks the system's process list once: the entry of `pid`, if it is there.
std::optional<PROCESSENTRY32W> process_entry(HANDLE snapshot, DWORD pid) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid) {
            return entry;
        }
    }
    return std::nullopt;
}

// Fills in the parent: its ID from this process's entry, its name from its own (gone when the
// parent has ended; the ID of an ended parent may even name a newer process, a rare mistake
// that only decides whether a window waits).
void find_parent(LaunchFacts& facts) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    auto self = process_entry(snapshot, GetCurrentProcessId());
    if (self && self->th32ParentProcessID != 0) {
        facts.has_parent = true;
        if (auto parent = process_entry(snapshot, self->th32ParentProcessID)) {
            facts.parent_name = util::narrow(parent->szExeFile);
        }
    }
    CloseHandle(snapshot);
}

unsigned console_process_count() {
    // The count comes back whole even when the list does not fit: two entries tell 1 from more.
    std::array<DWORD, 2> ids{};
    return GetConsoleProcessList(ids.data(), static_cast<DWORD>(ids.size()));
}

// This program's own file; empty when the system does not tell it.
std::wstring own_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) {
            return {};
        }
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        // Cut short: a long path; try again with room for it.
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        args.push_back(util::narrow(wide[i]));
    }
    LocalFree(wide);
    return args;
}

// Windows hands out handles by no lowest-free rule, and the program opens files as handles: a
// missing standard handle cannot be taken over.
void keep_standard_descriptors() {}

void prepare_output() {
    SetConsoleOutputCP(CP_UTF8);
}

LaunchFacts launch_facts() {
    LaunchFacts facts{.has_parent = false,
                      .parent_name = {},
                      .console_processes = console_process_count(),
                      .input_is_console = is_console(STD_INPUT_HANDLE),
                      .error_is_console = is_console(STD_ERROR_HANDLE)};
    find_parent(facts);
    return facts;
}

bool start_window_program() {
    std::wstring path = own_path();
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return false;
    }
    path = path.substr(0, slash + 1) + util::widen(k_window_program);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    std::wstring command_line = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process) == 0) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void wait_for_enter() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // A key pressed while the help was printed must not close the window before it is read.
    FlushConsoleInputBuffer(input);
    std::array<wchar_t, 64> keys{};
    DWORD got = 0;
    // Line input: a read returns once Enter ends the line (or the console closes).
    while (ReadConsoleW(input, keys.data(), static_cast<DWORD>(keys.size()), &got, nullptr) != 0 &&
           got > 0) {
        if (std::wstring_view(keys.data(), got).find(L'\n') != std::wstring_view::npos) {
            return;
        }
    }
}

}  // namespace pellaro::cli::console
