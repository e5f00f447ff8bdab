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

std::expected<std::FILE*, std::error_code> open_regular_file(const std::filesystem::path& path,
                                                             const char* mode,
                                                             Exclusive exclusive) {
    std::FILE* file = open_file(path, mode, exclusive);
    if (file == nullptr) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    struct _stat64 info {};
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return std::unexpected(make_error_code(FileError::not_a_regular_file));
    }
    return file;
}

std::expected<std::filesystem::path, std::error_code> real_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) {
        return std::unexpected(ec);
    }
    return real;
}

// Links are followed as the system follows them: no run here hands files to another user.
UntrustedLink last_untrusted_link() {
    return {};
}

void remove_files_where(const std::filesystem::path& folder,
                        const std::function<bool(const std::filesystem::path& name)>& matches) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ignored;
        if (matches(it->path().filename()) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored)) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

std::error_code make_directories(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(dir, ec);
    if (dir.empty() || std::filesystem::is_directory(status)) {
        return {};
    }
    if (std::filesystem::exists(status)) {
        return std::make_error_code(std::errc::not_a_directory);  // as create_directories says
    }
    const std::filesystem::path parent = dir.parent_path();
    if (parent != dir && !parent.empty()) {
        const std::filesystem::file_status there = std::filesystem::symlink_status(parent, ec);
        if (!std::filesystem::exists(there)) {
            if (const std::error_code failed = make_directories(parent)) {
                return failed;
            }
        } else if (!std::filesystem::is_directory(there) && !std::filesystem::is_symlink(there)) {
            // Windows' mkdir calls a file in the path a missing path; say it as everywhere else.
            return std::make_error_code(std::errc::not_a_directory);
        }
    }
    if (!std::filesystem::create_directory(dir, ec)) {
        return ec;  // success when another process made it meanwhile; then it is not ours to own
    }
    return adopt_folder_owner(dir, parent.empty() ? std::filesystem::path(".") : parent);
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
