#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "util/files.hpp"

namespace pellaro::util {

namespace {

#if defined(__APPLE__)
// Renames unless `to` exists; fails with errno set. Whether the file system lacks such a rename
// is told by unsupported_rename.
int rename_exclusive(const char* from, const char* to) {
    return ::renamex_np(from, to, RENAME_EXCL);
}

bool unsupported_rename(int error) {
    return error == ENOTSUP || error == EINVAL;
}
#else
int rename_exclusive(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

bool unsupported_rename(int error) {
    return error == EINVAL || error == ENOSYS;
}
#endif

bool running_as_root() {
    return ::geteuid() == 0;
}

// The owner of `folder` when files made in it must be handed over to someone else.
std::expected<std::optional<struct stat>, std::error_code> foreign_owner(
    const std::filesystem::path& folder) {
    if (!running_as_root()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::unexpected(errno_code());
    }
    if (info.st_uid == ::geteuid()) {
        return std::nullopt;
    }
    return info;
}

// The answer of a chown. A file system that keeps no owners of its own (FAT, exFAT, some network
// mounts) refuses any change even to root: the files then belong to whoever the mount says, and
// the install goes on as it did before owners were handed over.
std::error_code owner_change_result(int status) {
    if (status == 0 || errno == EPERM || errno == EOPNOTSUPP) {
        return {};
    }
    return errno_code();
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode, Exclusive exclusive) {
    if (exclusive == Exclusive::no) {
        return std::fopen(path.c_str(), mode);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return errno_code();
    }
    return {};
}

std::error_code place_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (rename_exclusive(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    if (!unsupported_rename(errno)) {
        return errno_code();
    }
    // File systems without that rename still refuse a taken name to a new link.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno_code();
    }
    ::unlink(from.c_str());
    return {};
}

std::error_code sync_file(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        return errno_code();
    }
    return {};
}

std::error_code adopt_folder_owner(const std::filesystem::path& path,
                                   const std::filesystem::path& folder) {
    const auto owner = foreign_owner(folder);
    if (!owner) {
        return owner.error();
    }
    if (!*owner) {
        return {};
    }
    return owner_change_result(::lchown(path.c_str(), (*owner)->st_uid, (*owner)->st_gid));
}

std::error_code adopt_target_owner(std::FILE* file, const std::filesystem::path& target) {
    const int fd = ::fileno(file);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return errno_code();
        }
        const auto owner = foreign_owner(folder_of(target));
        if (!owner) {
            return owner.error();
        }
        if (!*owner) {
            return {};
        }
        return owner_change_result(::fchown(fd, (*owner)->st_uid, (*owner)->st_gid));
    }
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (running_as_root() && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        if (const std::error_code ec =
                owner_change_result(::fchown(fd, info.st_uid, info.st_gid))) {
            return ec;
        }
    }
    if (::fchmod(fd, info.st_mode & 07777) != 0) {
        return errno_code();
    }
    return {};
}

std::expected<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& path,
                                                           const std::function<void()>& on_wait) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (const std::error_code ec = adopt_folder_owner(path, folder_of(path))) {
            ::close(fd);
            return std::unexpected(ec);
        }
    } else if (errno == EEXIST) {
        // A lock file that this user may only read still locks: flock needs no write access.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        return std::unexpected(errno_code());
    }
    FileLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return lock;
    }
    if (errno == ENOLCK || errno == EOPNOTSUPP) {
        return lock;  // a file system without locks: go on unlocked, as installs always did there
    }
    if (errno != EWOULDBLOCK) {
        return std::unexpected(errno_code());
    }
    on_wait();
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return std::unexpected(errno_code());
        }
    }
    return lock;
}

FileLock::~FileLock() {
    if (m_handle != k_none) {
        ::close(static_cast<int>(m_handle));  // closing the only descriptor releases the lock
    }
}

FileLock::FileLock(FileLock&& other) noexcept : m_handle(std::exchange(other.m_handle, k_none)) {}

std::error_code remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return ec;
}

std::error_code place_new_folder(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    if (rename_exclusive(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    if (!unsupported_rename(errno)) {
        return errno_code();
    }
    // A plain rename still refuses a file, a link or a folder that holds anything.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return errno == ENOTEMPTY ? std::make_error_code(std::errc::file_exists) : errno_code();
    }
    return {};
}

}  // namespace pellaro::util
