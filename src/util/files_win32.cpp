#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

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
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    return {};
}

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

}  // namespace pellaro::util
