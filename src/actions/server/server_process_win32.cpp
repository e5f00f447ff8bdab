#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "actions/server/command_line.hpp"
#include "actions/server/server_process.hpp"
#include "util/background.hpp"
#include "util/utf8.hpp"
#include "util/wide.hpp"

namespace pellaro::actions::server {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

InstallerError start_failure(DWORD code, std::string_view program) {
    return InstallerError::io(std::error_code(static_cast<int>(code), std::system_category()),
                              util::path_from_utf8(program));
}

// Ctrl-C and Ctrl-Break reach every process of the console: the server stops itself, and the
// installer stays to wait for it. Other events (closing the console, logoff) end both as usual.
BOOL WINAPI leave_interrupt_to_server(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

bool is_bare_name(std::string_view program) {
    return program.find_first_of("\\/:") == std::string_view::npos;
}

// A bare name is looked up in the directories of PATH only, with ".exe" appended when it has no
// extension. Neither the current directory nor the installer's own is searched first (as
// CreateProcessW's own search would): a "java.exe" lying there must not be taken for the Java
// runtime. An explicit path is used as given.
Result<std::wstring> program_path(std::string_view program) {
    std::wstring name = util::widen(program);
    if (!is_bare_name(program)) {
        return name;
    }
    const DWORD path_size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring search(path_size, L'\0');
    const DWORD path_length = GetEnvironmentVariableW(L"PATH", search.data(), path_size);
    search.resize(path_length < path_size ? path_length : 0);
    if (search.empty()) {
        return fail(start_failure(ERROR_FILE_NOT_FOUND, program));
    }
    // Asked with no room first, the search answers the size the path needs, however long.
    std::wstring found;
    for (;;) {
        const DWORD length = SearchPathW(search.c_str(), name.c_str(), L".exe",
                                         static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (length == 0) {
            return fail(start_failure(GetLastError(), program));
        }
        if (length < found.size()) {
            found.resize(length);
            return found;
        }
        found.resize(length);
    }
}

// Copies of the standard handles that the child may inherit; they are the only handles it
// inherits, so that no socket or file of the installer stays open in the server.
struct InheritedHandles {
    std::vector<OwnedHandle> owned;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
    std::vector<HANDLE> list;  // distinct, for the attribute list
};

HANDLE inheritable_copy(DWORD which, InheritedHandles& handles) {
    const HANDLE original = GetStdHandle(which);
    if (original == nullptr || original == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    handles.owned.emplace_back(copy);
    handles.list.push_back(copy);
    return copy;
}

InheritedHandles standard_handles() {
    InheritedHandles handles;
    handles.input = inheritable_copy(STD_INPUT_HANDLE, handles);
    handles.output = inheritable_copy(STD_OUTPUT_HANDLE, handles);
    handles.error = inheritable_copy(STD_ERROR_HANDLE, handles);
    return handles;
}

struct AttributeList {
    explicit AttributeList(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
        m_ready = InitializeProcThreadAttributeList(m_list, 1, 0, &size) != 0;
        m_ready = m_ready && UpdateProcThreadAttribute(
                                 m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                 handles.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
    }
    ~AttributeList() {
        if (m_list != nullptr) {
            DeleteProcThreadAttributeList(m_list);
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_ready ? m_list : nullptr; }

  private:
    std::vector<char> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_ready = false;
};

Result<OwnedHandle> create_process(const ServerCommand& command, const std::wstring& program) {
    std::wstring line = util::widen(windows_command_line(util::narrow(program), command.arguments));
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(command.working_dir, ec);
    if (ec) {
        return fail(InstallerError::io(ec, command.working_dir));
    }

    InheritedHandles handles = standard_handles();
    AttributeList attributes(handles.list);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles.input;
    startup.StartupInfo.hStdOutput = handles.output;
    startup.StartupInfo.hStdError = handles.error;
    // Without the list (a system that refuses it), the streams matter more than the leak.
    startup.lpAttributeList = attributes.get();
    const bool inherit = !handles.list.empty();

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, dir.c_str(), &startup.StartupInfo,
                        &process)) {
        return fail(start_failure(GetLastError(), command.program));
    }
    CloseHandle(process.hThread);
    return OwnedHandle(process.hProcess);
}

ServerEnd wait_for_exit(HANDLE process) {
    DWORD code = 1;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process, &code)) {
        // The system cannot tell how the server ended: that is no success to report.
        code = 1;
    }
    // Windows statuses are 32-bit; the program's own exit passes the same bits on.
    return {ServerEnd::Kind::exited, static_cast<int>(code)};
}

}  // namespace

Status start_server(const ServerCommand& command) {
    TRY_ASSIGN(const std::wstring program, program_path(command.program));
    TRY_ASSIGN(OwnedHandle process, create_process(command, program));
    SetConsoleCtrlHandler(leave_interrupt_to_server, TRUE);
    util::spawn_background([process = std::shared_ptr<void>(std::move(process))] {
        const ServerEnd end = wait_for_exit(process.get());
        SetConsoleCtrlHandler(leave_interrupt_to_server, FALSE);
        return exit_status(end);
    });
    return {};
}

}  // namespace pellaro::actions::server
