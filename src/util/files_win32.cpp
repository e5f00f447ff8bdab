#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "util/files.hpp"

namespace pellaro::util {

std::FILE* open_file(const std::filesystem::path& path, const char* mode, Exclusive exclusive) {
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    if (exclusive == Exclusive::no) {
        return _wfopen(path.c_str(), wide_mode.c_str());
    }
    int fd = -1;
    // _O_EXCL gives EEXIST for a name that is taken, as O_EXCL does on POSIX.
    if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        const int saved = errno;
        _close(fd);
        errno = saved;
    }
    return stream;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
        const DWORD error = GetLastError();
        // A folder in the way is said as opening it for writing says it, on every system alike.
        std::error_code ignored;
        if (error == ERROR_ACCESS_DENIED && std::filesystem::is_directory(to, ignored)) {
            return std::make_error_code(std::errc::permission_denied);
        }
        return {static_cast<int>(error), std::system_category()};
    }
    return {};
}

std::error_code place_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails; said as the exclusive open says it.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            return std::make_error_code(std::errc::file_exists);
        }
        return {static_cast<int>(error), std::system_category()};
    }
    return {};
}

std::error_code sync_file(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return {errno, std::generic_category()};
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || FlushFileBuffers(handle) == 0) {
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    return {};
}

// A new file or folder inherits its folder's access rules; there is no owner to hand over.
std::error_code adopt_folder_owner(const std::filesystem::path&, const std::filesystem::path&) {
    return {};
}

std::error_code adopt_target_owner(std::FILE*, const std::filesystem::path&) {
    return {};
}

std::expected<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& path,
                                                           const std::function<void()>& on_wait) {
    // Every kind of sharing: the lock, not the open, keeps other runs out.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole) != 0) {
        return lock;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
    }
    on_wait();
    whole = OVERLAPPED{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        return std::unexpected(
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
    return lock;
}

FileLock::~FileLock() {
    if (m_handle != k_none) {
        // Closing the handle releases its lock.
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    }
}

FileLock::FileLock(FileLock&& other) noexcept : m_handle(std::exchange(other.m_handle, k_none)) {}

namespace {

// The extended-length form of `path` ("\\?\C:\...", "\\?\UNC\server\share\..."), which the
// system takes at any length, whatever its long-path setting.
std::wstring extended_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::wstring text = std::filesystem::absolute(path, ec).make_preferred().wstring();
    if (ec || text.starts_with(LR"(\\?\)")) {
        return ec ? path.wstring() : text;
    }
    if (text.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + text.substr(2);
    }
    return LR"(\\?\)" + text;
}

bool is_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Answers the first system error, or 0.
DWORD remove_tree_at(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return is_missing(error) ? 0 : error;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return DeleteFileW(path.c_str()) != 0 ? 0 : GetLastError();
    }
    // A junction or a link to a folder goes alone: what it points to stays.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            return GetLastError();
        }
        DWORD error = 0;
        do {
            const std::wstring_view name(found.cFileName);
            if (name != L"." && name != L"..") {
                error = remove_tree_at(path + L"\\" + found.cFileName);
            }
        } while (error == 0 && FindNextFileW(search, &found) != 0);
        FindClose(search);
        if (error != 0) {
            return error;
        }
    }
    return RemoveDirectoryW(path.c_str()) != 0 ? 0 : GetLastError();
}

}  // namespace

std::error_code remove_tree(const std::filesystem::path& path) {
    const DWORD error = remove_tree_at(extended_path(path));
    return error == 0 ? std::error_code()
                      : std::error_code(static_cast<int>(error), std::system_category());
}

// A folder moves as a file does, within one volume.
std::error_code place_new_folder(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    return place_new_file(from, to);
}

}  // namespace pellaro::util
