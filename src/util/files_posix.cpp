#include <dirent.h>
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
#include <string>
#include <string_view>
#include <utility>

#include "util/files.hpp"

namespace pellaro::util {

namespace {

namespace fs = std::filesystem;

#if defined(__APPLE__)
// Renames unless `to` exists; fails with errno set. Whether the file system lacks such a rename
// is told by unsupported_rename.
int rename_exclusive(int from_folder, const char* from, int to_folder, const char* to) {
    return ::renameatx_np(from_folder, from, to_folder, to, RENAME_EXCL);
}

bool unsupported_rename(int error) {
    return error == ENOTSUP || error == EINVAL;
}
#else
int rename_exclusive(int from_folder, const char* from, int to_folder, const char* to) {
    return ::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE);
}

bool unsupported_rename(int error) {
    return error == EINVAL || error == ENOSYS;
}
#endif

#if defined(O_PATH)
// Walking needs only the right to pass through a folder, as a path lookup does.
constexpr int k_walk_access = O_PATH;
#else
constexpr int k_walk_access = O_RDONLY;
#endif

// As the kernel's own limit on links in one lookup.
constexpr int k_link_limit = 40;

thread_local UntrustedLink t_untrusted_link;

bool running_as_root() {
    return ::geteuid() == 0;
}

std::unexpected<std::error_code> failure(int error) {
    return std::unexpected(std::error_code(error, std::generic_category()));
}

std::unexpected<std::error_code> last_failure() {
    return failure(errno);
}

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

  private:
    int m_fd = -1;
};

// A name in a folder, for the *at calls: the folder opened by a careful walk (root), or the
// working folder and the whole path (everyone else, whose links the system follows).
struct Place {
    Descriptor folder;
    std::string name;
    int at() const { return folder.get() >= 0 ? folder.get() : AT_FDCWD; }
};

enum class Follow { yes, no };

// Whether root may follow the link `link`, which lies in the open folder `folder`: a link that
// root owns, or one in a folder of root's own that others cannot write to. The sticky
// world-writable case (/tmp) is the kernel's rule for protected links, which a walk by hand
// would otherwise bypass.
std::error_code check_link(int folder, const struct stat& link, const fs::path& shown) {
    if (link.st_uid == 0) {
        return {};
    }
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) {
        return errno_code();
    }
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    if (holder.st_uid == 0 && !shared) {
        return {};
    }
    t_untrusted_link = UntrustedLink{shown, static_cast<std::uint32_t>(link.st_uid)};
    return make_error_code(FileError::untrusted_link);
}

// The target of the link `name` in `folder` once check_link() allows it; `not_link` when `name`
// is no link.
std::expected<fs::path, std::error_code> link_target(int folder, const std::string& name,
                                                     const fs::path& shown, int not_link,
                                                     int& links) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_failure();
    }
    if (!S_ISLNK(info.st_mode)) {
        return failure(not_link);
    }
    if (const std::error_code ec = check_link(folder, info, shown)) {
        return std::unexpected(ec);
    }
    if (++links > k_link_limit) {
        return failure(ELOOP);
    }
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0) {
        return last_failure();
    }
    if (static_cast<std::size_t>(length) >= target.size()) {
        return failure(ENAMETOOLONG);  // the link changed while it was read
    }
    target.resize(static_cast<std::size_t>(length));
    return fs::path(target);
}

std::expected<Descriptor, std::error_code> open_folder_at(int at, const fs::path& path,
                                                          const fs::path& shown, int& links);

// The folder `name` in `folder`; as root a link is followed by hand, after check_link().
std::expected<Descriptor, std::error_code> enter(int folder, const std::string& name,
                                                 const fs::path& shown, int& links) {
    const int fd =
        ::openat(folder, name.c_str(), k_walk_access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        return Descriptor(fd);
    }
    const int error = errno;
    if (error != ELOOP && error != ENOTDIR) {
        return failure(error);
    }
    auto target = link_target(folder, name, shown, error, links);
    if (!target) {
        return std::unexpected(target.error());
    }
    return open_folder_at(folder, *target, shown.parent_path(), links);
}

// Opens the folder `path` (relative to the open folder `at`) one name at a time.
std::expected<Descriptor, std::error_code> open_folder_at(int at, const fs::path& path,
                                                          const fs::path& shown, int& links) {
    const int start = ::openat(path.is_absolute() ? AT_FDCWD : at, path.is_absolute() ? "/" : ".",
                               k_walk_access | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) {
        return last_failure();
    }
    Descriptor current(start);
    fs::path where = path.is_absolute() ? fs::path("/") : shown;
    for (const fs::path& part : path.relative_path()) {
        if (part.empty() || part == ".") {
            continue;
        }
        where /= part;
        auto next = enter(current.get(), part.native(), where, links);
        if (!next) {
            return std::unexpected(next.error());
        }
        current = std::move(*next);
    }
    return current;
}

std::expected<Place, std::error_code> careful_place(int at, const fs::path& path,
                                                    const fs::path& shown, Follow follow,
                                                    int& links) {
    if (!path.has_filename() && path.has_relative_path()) {
        return careful_place(at, path.parent_path(), shown, follow, links);  // "a/b/" is "a/b"
    }
    const fs::path name = path.filename();
    const fs::path where = path.is_absolute() ? path : shown / path;
    if (name.empty() || name == "." || name == "..") {
        auto folder = open_folder_at(at, path, shown, links);
        if (!folder) {
            return std::unexpected(folder.error());
        }
        return Place{std::move(*folder), "."};
    }
    auto folder = open_folder_at(at, path.parent_path(), shown, links);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    if (follow == Follow::yes) {
        auto target = link_target(folder->get(), name.native(), where, 0, links);
        if (target) {
            return careful_place(folder->get(), *target, where.parent_path(), follow, links);
        }
        if (target.error() != std::error_code(0, std::generic_category()) &&
            target.error() != std::errc::no_such_file_or_directory) {
            return std::unexpected(target.error());
        }
    }
    return Place{std::move(*folder), name.native()};
}

// Where an operation on `path` happens. Root walks with care; `follow` says whether a link at
// the last name is to be followed too (then the place is what it points to).
std::expected<Place, std::error_code> place_of(const fs::path& path, Follow follow) {
    if (!running_as_root()) {
        return Place{Descriptor(), path.native()};
    }
    int links = 0;
    return careful_place(AT_FDCWD, path, fs::path(), follow, links);
}

// The open folder `path` itself: for listing it (readable) or for asking after its owner.
std::expected<Descriptor, std::error_code> open_folder(const fs::path& path, int access) {
    auto place = place_of(path, Follow::yes);
    if (!place) {
        return std::unexpected(place.error());
    }
    const int fd =
        ::openat(place->at(), place->name.c_str(),
                 access | O_DIRECTORY | O_CLOEXEC | (running_as_root() ? O_NOFOLLOW : 0));
    if (fd < 0) {
        return last_failure();
    }
    return Descriptor(fd);
}

// The owner of the open folder `folder` when what is made in it must be handed over to someone
// else.
std::expected<std::optional<struct stat>, std::error_code> foreign_owner(int folder) {
    if (!running_as_root()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(folder, &info) != 0) {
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

// Gives the open `fd`, just made in the folder of `place`, that folder's owner when it is
// another user's.
std::error_code adopt_folder_owner_of(int fd, const Place& place) {
    if (!running_as_root()) {
        return {};
    }
    const auto owner = foreign_owner(place.folder.get());
    if (!owner) {
        return owner.error();
    }
    if (!*owner) {
        return {};
    }
    return owner_change_result(::fchown(fd, (*owner)->st_uid, (*owner)->st_gid));
}

// Open flags for an fopen-style mode ("rb", "r+b", "wb", "ab" and their "+" forms).
int open_flags(std::string_view mode) {
    const bool both = mode.find('+') != std::string_view::npos;
    switch (mode.empty() ? 'r' : mode.front()) {
        case 'w':
            return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return both ? O_RDWR : O_RDONLY;
    }
}

// Opens the file at `place` with `flags`; anything but a regular file fails at once, since the
// open never waits (O_NONBLOCK, taken off again afterwards).
std::expected<Descriptor, std::error_code> open_regular_at(const Place& place, int flags) {
    const int fd =
        ::openat(place.at(), place.name.c_str(),
                 flags | O_NONBLOCK | O_CLOEXEC | (running_as_root() ? O_NOFOLLOW : 0), 0666);
    if (fd < 0) {
        return last_failure();
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return last_failure();
    }
    if (!S_ISREG(info.st_mode)) {
        return std::unexpected(make_error_code(FileError::not_a_regular_file));
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        return last_failure();
    }
    return file;
}

std::expected<std::FILE*, std::error_code> stream_of(Descriptor file, const char* mode) {
    std::FILE* stream = ::fdopen(file.get(), mode);
    if (stream == nullptr) {
        return last_failure();
    }
    file.release();
    return stream;
}

// Removes `name` in `folder` and, when it is a folder, everything in it; links are removed,
// never followed.
std::error_code remove_at(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::error_code() : errno_code();
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            return errno_code();
        }
        return {};
    }
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno_code();
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const std::error_code ec = errno_code();
        ::close(fd);
        return ec;
    }
    std::error_code ec;
    while (!ec) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            ec = errno != 0 ? errno_code() : std::error_code();
            break;
        }
        const std::string_view child = entry->d_name;
        if (child != "." && child != "..") {
            ec = remove_at(dirfd(listing), std::string(child));
        }
    }
    ::closedir(listing);
    if (ec) {
        return ec;
    }
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return errno_code();
    }
    return {};
}

}  // namespace

UntrustedLink last_untrusted_link() {
    return t_untrusted_link;
}

std::expected<std::FILE*, std::error_code> open_regular_file(const fs::path& path, const char* mode,
                                                             Exclusive exclusive) {
    auto place = place_of(path, exclusive == Exclusive::yes ? Follow::no : Follow::yes);
    if (!place) {
        return std::unexpected(place.error());
    }
    // A name that is taken fails an exclusive creation, a link at it included.
    const int flags = exclusive == Exclusive::yes ? O_WRONLY | O_CREAT | O_EXCL : open_flags(mode);
    auto file = open_regular_at(*place, flags);
    if (!file) {
        return std::unexpected(file.error());
    }
    return stream_of(std::move(*file), exclusive == Exclusive::yes ? "wb" : mode);
}

std::FILE* open_file(const fs::path& path, const char* mode, Exclusive exclusive) {
    auto file = open_regular_file(path, mode, exclusive);
    if (!file) {
        // errno holds numbers only: a link refused is said as a loop of links.
        const std::error_code ec = file.error();
        errno = ec.category() == std::generic_category() ? ec.value() : ELOOP;
        return nullptr;
    }
    return *file;
}

std::expected<fs::path, std::error_code> real_path(const fs::path& path) {
    // The careful walk answers whether the links may be followed; the path is the system's.
    if (auto place = place_of(path, Follow::yes); !place) {
        return std::unexpected(place.error());
    }
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) {
        return std::unexpected(ec);
    }
    return real;
}

void remove_files_where(const fs::path& folder,
                        const std::function<bool(const fs::path&)>& matches) {
    auto open = open_folder(folder, O_RDONLY);
    if (!open) {
        return;
    }
    DIR* listing = ::fdopendir(open->get());
    if (listing == nullptr) {
        return;
    }
    open->release();
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        if (matches(fs::path(entry->d_name)) &&
            ::fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

std::error_code replace_file(const fs::path& from, const fs::path& to) {
    auto source = place_of(from, Follow::no);
    auto target = source ? place_of(to, Follow::no) : std::unexpected(source.error());
    if (!target) {
        return target.error();
    }
    if (::renameat(source->at(), source->name.c_str(), target->at(), target->name.c_str()) != 0) {
        return errno_code();
    }
    return {};
}

namespace {

// Moves `from` to `to` unless `to` is taken. Where the file system has no such rename,
// `fallback(from folder, from name, to folder, to name)` moves it in the way that kind of entry
// allows.
std::error_code move_unless_taken(
    const fs::path& from, const fs::path& to,
    const std::function<std::error_code(int, const char*, int, const char*)>& fallback) {
    auto source = place_of(from, Follow::no);
    auto target = source ? place_of(to, Follow::no) : std::unexpected(source.error());
    if (!target) {
        return target.error();
    }
    const int from_at = source->at();
    const int to_at = target->at();
    if (rename_exclusive(from_at, source->name.c_str(), to_at, target->name.c_str()) == 0) {
        return {};
    }
    if (!unsupported_rename(errno)) {
        return errno_code();
    }
    return fallback(from_at, source->name.c_str(), to_at, target->name.c_str());
}

}  // namespace

std::error_code place_new_file(const fs::path& from, const fs::path& to) {
    // File systems without that rename still refuse a taken name to a new link.
    return move_unless_taken(
        from, to, [](int from_at, const char* from_name, int to_at, const char* to_name) {
            if (::linkat(from_at, from_name, to_at, to_name, 0) != 0) {
                return errno_code();
            }
            ::unlinkat(from_at, from_name, 0);
            return std::error_code();
        });
}

std::error_code sync_file(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
        return errno_code();
    }
    return {};
}

std::error_code adopt_folder_owner(const fs::path& path, const fs::path& folder) {
    if (!running_as_root()) {
        return {};
    }
    auto holder = open_folder(folder, k_walk_access);
    if (!holder) {
        return holder.error();
    }
    const auto owner = foreign_owner(holder->get());
    if (!owner) {
        return owner.error();
    }
    if (!*owner) {
        return {};
    }
    auto place = place_of(path, Follow::no);
    if (!place) {
        return place.error();
    }
    return owner_change_result(::fchownat(place->at(), place->name.c_str(), (*owner)->st_uid,
                                          (*owner)->st_gid, AT_SYMLINK_NOFOLLOW));
}

std::error_code adopt_target_owner(std::FILE* file, const fs::path& target) {
    const int fd = ::fileno(file);
    auto place = place_of(target, Follow::no);
    if (!place) {
        return place.error();
    }
    struct stat info {};
    if (::fstatat(place->at(), place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != ENOENT) {
        return errno_code();
    }
    if (!S_ISREG(info.st_mode)) {
        // Nothing there, or a link or other thing that the new file replaces: nothing to keep.
        return adopt_folder_owner_of(fd, *place);
    }
    // Owner first: a change of owner clears the set-id bits, which are not handed on anyway.
    if (running_as_root() && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        if (const std::error_code ec =
                owner_change_result(::fchown(fd, info.st_uid, info.st_gid))) {
            return ec;
        }
    }
    if (::fchmod(fd, info.st_mode & 0777) != 0) {
        return errno_code();
    }
    return {};
}

// Whether the walk to `dir` or a look at it found that it, or a folder on the way, is missing
// (or a file stands where a folder should be, which the walk one level up reports as such).
bool missing_on_the_way(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

std::error_code make_directories(const fs::path& dir) {
    if (dir.empty()) {
        return {};
    }
    const int look = running_as_root() ? AT_SYMLINK_NOFOLLOW : 0;
    auto place = place_of(dir, Follow::yes);
    if (place) {
        struct stat info {};
        if (::fstatat(place->at(), place->name.c_str(), &info, look) == 0) {
            return S_ISDIR(info.st_mode) ? std::error_code()
                                         : std::make_error_code(std::errc::not_a_directory);
        }
        if (!missing_on_the_way(errno_code())) {
            return errno_code();
        }
    } else if (!missing_on_the_way(place.error())) {
        return place.error();
    }
    const fs::path parent = dir.parent_path();
    if (parent != dir && !parent.empty()) {
        if (const std::error_code ec = make_directories(parent)) {
            return ec;
        }
    }
    // mkdir makes no folder at the far end of a link, as the system's own does not.
    place = place_of(dir, Follow::no);
    if (!place) {
        return place.error();
    }
    if (::mkdirat(place->at(), place->name.c_str(), 0777) != 0) {
        const std::error_code ec = errno_code();
        struct stat info {};
        // Made by another process meanwhile: success, and not ours to own.
        const bool made_meanwhile = ec == std::errc::file_exists &&
                                    ::fstatat(place->at(), place->name.c_str(), &info, look) == 0 &&
                                    S_ISDIR(info.st_mode);
        return made_meanwhile ? std::error_code() : ec;
    }
    const Descriptor made(::openat(place->at(), place->name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0) {
        return errno_code();
    }
    return adopt_folder_owner_of(made.get(), *place);
}

std::expected<FileLock, std::error_code> FileLock::acquire(const fs::path& path,
                                                           const std::function<void()>& on_wait) {
    auto place = place_of(path, Follow::yes);
    if (!place) {
        return std::unexpected(place.error());
    }
    Descriptor fd(
        ::openat(place->at(), place->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
        if (const std::error_code ec = adopt_folder_owner_of(fd.get(), *place)) {
            return std::unexpected(ec);
        }
    } else if (errno == EEXIST) {
        // A lock file that this user may only read still locks: flock needs no write access.
        auto existing = open_regular_at(*place, O_RDONLY);
        if (!existing) {
            return std::unexpected(existing.error());
        }
        fd = std::move(*existing);
    } else {
        return std::unexpected(errno_code());
    }
    FileLock lock(fd.release());
    const int held = static_cast<int>(lock.m_handle);
    if (::flock(held, LOCK_EX | LOCK_NB) == 0) {
        return lock;
    }
    if (errno == ENOLCK || errno == EOPNOTSUPP) {
        return lock;  // a file system without locks: go on unlocked, as installs always did there
    }
    if (errno != EWOULDBLOCK) {
        return std::unexpected(errno_code());
    }
    on_wait();
    while (::flock(held, LOCK_EX) != 0) {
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

std::error_code remove_tree(const fs::path& path) {
    auto place = place_of(path, Follow::no);
    if (!place) {
        return place.error() == std::errc::no_such_file_or_directory ? std::error_code()
                                                                     : place.error();
    }
    return remove_at(place->at(), place->name);
}

std::error_code place_new_folder(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    // A plain rename still refuses a file, a link or a folder that holds anything.
    return move_unless_taken(
        from, to, [](int from_at, const char* from_name, int to_at, const char* to_name) {
            if (::renameat(from_at, from_name, to_at, to_name) != 0) {
                return errno == ENOTEMPTY ? std::make_error_code(std::errc::file_exists)
                                          : errno_code();
            }
            return std::error_code();
        });
}

}  // namespace pellaro::util
