#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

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

}  // namespace pellaro::util
