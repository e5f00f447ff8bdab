#include <windows.h>

#include <string>

#include "actions/prism_pack/clipboard.hpp"
#include "i18n/i18n.hpp"

namespace pellaro::actions::prism_pack {
namespace {

class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE* out() { return &m_handle; }
    void reset() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

  private:
    HANDLE m_handle;
};

// clip.exe takes UTF-16 when the input starts with a byte order mark; the console code page
// could not carry every path.
std::string utf16_with_bom(std::string_view text) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    wide.insert(wide.begin(), L'\xFEFF');
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

bool write_all(HANDLE pipe, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(pipe, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                       nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

Status set_clipboard_text(std::string_view text) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end;
    Handle write_end;
    if (!CreatePipe(read_end.out(), write_end.out(), &inherit, 0) ||
        !SetHandleInformation(write_end.get(), HANDLE_FLAG_INHERIT, 0)) {
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end.get();
    startup.hStdOutput = INVALID_HANDLE_VALUE;
    startup.hStdError = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process{};
    // Started directly, without a command interpreter, from the system directory: a bare
    // "clip.exe" would also be looked up in the current directory.
    wchar_t system_dir[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    const std::wstring program = std::wstring(system_dir, length) + L"\\clip.exe";
    std::wstring command_line = L"clip.exe";
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    read_end.reset();
    const bool written = write_all(write_end.get(), utf16_with_bom(text));
    write_end.reset();
    DWORD exit_code = 1;
    WaitForSingleObject(process_handle.get(), INFINITE);
    GetExitCodeProcess(process_handle.get(), &exit_code);
    if (!written || exit_code != 0) {
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    return {};
}

}  // namespace pellaro::actions::prism_pack
