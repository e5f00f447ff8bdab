#pragma once
// The few file operations whose system calls differ between platforms. Paths go to the system in
// its own encoding (UTF-16 on Windows), so any name the user or a service gives works. Safe from
// any thread.
//
// Run as root (sudo), every operation here walks its path one folder at a time and follows a
// symbolic link only where root owns the link or the folder that holds it: the owner of a folder
// can plant links in it, and root must not write, remove or hand over what they point to. Such
// a link fails the operation with FileError::untrusted_link. A user running as themselves follows
// links as the system does.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace pellaro::util {

enum class Exclusive { yes, no };

// Failures of our own beside the system's (category "files").
enum class FileError {
    untrusted_link = 1,  // a link that root must not follow (see above)
    not_a_regular_file,  // a FIFO, device, socket or folder where a file's contents are wanted
};
std::error_code make_error_code(FileError error);

// The link that the last FileError::untrusted_link of the calling thread refused, and its owner;
// an empty path before any.
struct UntrustedLink {
    std::filesystem::path link;
    std::uint32_t owner = 0;
};
UntrustedLink last_untrusted_link();

// Opens `path` like std::fopen with a binary `mode` ("rb", "wb", "r+b"); with Exclusive::yes
// (and a writing mode) the file must not exist yet and is created, as with "wbx". New files get
// permission 0666 before the process's mask. Returns nullptr and sets errno on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode,
                     Exclusive exclusive = Exclusive::no);

// Opens the regular file `path` for reading ("rb") or reading and writing ("r+b"), following
// links as said above. Anything else there fails with FileError::not_a_regular_file, without
// waiting: a FIFO never blocks the open. With Exclusive::yes, as open_file() with it.
std::expected<std::FILE*, std::error_code> open_regular_file(const std::filesystem::path& path,
                                                             const char* mode,
                                                             Exclusive exclusive = Exclusive::no);

// Reads the whole regular file `path` (open_regular_file()).
std::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path);

// The same, for a file that must not be larger than `max_bytes`: a longer one fails with
// std::errc::file_too_large after reading no more than one byte past the limit.
std::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path,
                                                              std::size_t max_bytes);

// `path` with every link resolved and made absolute (std::filesystem::canonical), following
// links as said above.
std::expected<std::filesystem::path, std::error_code> real_path(const std::filesystem::path& path);

// Removes the regular files (never a link or a folder) directly in `folder` whose names
// `matches` accepts; failures are ignored, as for leftovers that may go another time.
void remove_files_where(const std::filesystem::path& folder,
                        const std::function<bool(const std::filesystem::path& name)>& matches);

// Puts the file `from` in place of `to` in one step: a reader sees the old file or the new one,
// never neither. `to` may exist (it is replaced, never deleted first) and must not be a directory.
// On Windows the move is written through to the disk before it returns.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the file `from` at `to` in one step only if nothing is there yet; a name that is taken
// fails with file_exists (or the system's "already exists") and `from` stays.
std::error_code place_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the file's buffered bytes and flushes them through to the disk.
std::error_code sync_file(std::FILE* file);

// Ownership for runs with administrator rights (sudo) inside a user's folders, so that the user
// keeps using them. Both do nothing unless the program runs as root (effective uid 0), and
// nothing on Windows, where a new file inherits its folder's permissions.
//
// Gives `path` (itself, not what a link points to) the owner and group of `folder` when someone
// else owns that folder.
std::error_code adopt_folder_owner(const std::filesystem::path& path,
                                   const std::filesystem::path& folder);
// Gives the open `file`, which is about to take the place of `target`, the owner, group and
// permission bits of `target` when that is a regular file (permission bits also without root),
// else adopt_folder_owner() of the folder holding `target`. A link at `target` is replaced, never
// read through. Set-user-id and set-group-id bits are never handed on: the new file's bytes
// come from elsewhere.
std::error_code adopt_target_owner(std::FILE* file, const std::filesystem::path& target);

// Makes `dir` and each missing parent (0777 before the process's mask); each folder made here
// gets adopt_folder_owner() of the folder it was made in. A folder that is there is success.
std::error_code make_directories(const std::filesystem::path& dir);

enum class Placement { replace, new_only };

// The tag of write_whole_file()'s files beside their targets.
inline constexpr std::string_view k_whole_file_tag = ".tmp-";

// Makes `target` hold exactly `bytes` through a ReplacementFile tagged k_whole_file_tag: whole or
// not at all. Placement::new_only fails when `target` exists by the time the file is complete.
std::error_code write_whole_file(const std::filesystem::path& target, std::string_view bytes,
                                 Placement placement = Placement::replace);

// The name of a file or folder that ReplacementFile or StagedFolder makes beside a target named
// `name` under `tag`, as long as any of them (a long `name` is cut short in it, see
// ReplacementFile::create()). A name that cannot be stored fails only when it is created, after
// the writes before it: check this one first.
std::string temporary_name(std::string_view name, std::string_view tag);

// Puts the folder `from` at `to` in one step only if nothing is there yet; a name that is taken
// (a file, a link, a folder that is not empty) fails and `from` stays. Where the file system
// cannot refuse a taken name in the move itself, an empty folder at `to` may be replaced.
std::error_code place_new_folder(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// An exclusive lock on a lock file, shared with other processes (flock, LockFileEx), held until
// the object goes. The lock file is never removed: a run that removed it could let the next run
// lock a new file while a third still holds the old one.
class FileLock {
  public:
    // Opens `path`, creating it when missing (0666 before the mask, adopt_folder_owner() of its
    // folder), and locks it; when another holder has it, calls `on_wait` once and waits. On a
    // file system that has no locks (ENOLCK, some network mounts) the answer holds no lock.
    // Anything but a regular file there fails with FileError::not_a_regular_file at once.
    static std::expected<FileLock, std::error_code> acquire(const std::filesystem::path& path,
                                                            const std::function<void()>& on_wait);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    static constexpr std::intptr_t k_none = -1;
    std::intptr_t m_handle = k_none;  // a descriptor, or a HANDLE on Windows
};

// A new file beside a target that takes the target's place once it is complete, so that a reader
// of the target sees the old contents or the new, never a part, and a failure leaves the old file
// as it was. The file reaches the disk before it takes the name, so a crash cannot leave a
// short target either. Until commit() succeeds, the file is removed when this object goes; one
// that a killed run left is removed by the next create() for the same target and tag. Used by
// one thread at a time.
class ReplacementFile {
  public:
    // Removes what earlier runs left beside `target` under this tag (names "<target><tag>"
    // followed by 16 hexadecimal digits, nothing else), then creates such a name exclusively
    // (0666 before the process's mask), trying other digits while a name is taken. Fails with
    // the system's error. Where that name would pass 255 characters, "<target>" in it is cut
    // short and ends in "~" and 8 hexadecimal digits of the whole target name, so that any
    // target that fits may be written.
    static std::expected<ReplacementFile, std::error_code> create(
        const std::filesystem::path& target, std::string_view tag);
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file's own path.
    const std::filesystem::path& path() const { return m_path; }

    // Appends `bytes`; fails with the system's error.
    std::error_code write(std::string_view bytes);
    // Completes the new file, once: gives it adopt_target_owner(), flushes it to the disk and
    // closes it. Later calls answer the first call's result.
    std::error_code close();
    // Closes the new file and puts it at the target: with replace_file(), or with
    // place_new_file() for Placement::new_only.
    std::error_code commit(Placement placement = Placement::replace);

  private:
    ReplacementFile(std::filesystem::path target, std::filesystem::path path, std::FILE* file);

    std::filesystem::path m_target;
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::error_code m_close_error;
    bool m_committed = false;
};

// A new folder beside a target folder, filled first and then put at the target whole, so that
// the target appears complete or not at all and a failure leaves nothing at it. Until commit()
// succeeds, the folder and what it holds are removed when this object goes; one that a killed run
// left is removed by the next create() for the same target and tag. Used by one thread at a time.
class StagedFolder {
  public:
    // Removes what earlier runs left beside `target` under this tag (folders named as the files
    // of ReplacementFile::create(), nothing else: not a link of such a name), then
    // makes such a folder exclusively (0777 before the process's mask, adopt_folder_owner() of
    // the folder holding `target`), trying other digits while a name is taken.
    static std::expected<StagedFolder, std::error_code> create(const std::filesystem::path& target,
                                                               std::string_view tag);
    ~StagedFolder();
    StagedFolder(StagedFolder&& other) noexcept;
    StagedFolder& operator=(StagedFolder&& other) = delete;
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // The new folder's own path, where its contents are written.
    const std::filesystem::path& path() const { return m_path; }

    // Puts the folder at the target with place_new_folder(): fails, and keeps the folder until
    // this object goes, when the target's name is taken.
    std::error_code commit();

  private:
    StagedFolder(std::filesystem::path target, std::filesystem::path path)
        : m_target(std::move(target)), m_path(std::move(path)) {}

    std::filesystem::path m_target;
    std::filesystem::path m_path;
    bool m_committed = false;
};

// Removes `path` and, when it is a folder, everything in it, as std::filesystem::remove_all does:
// a link (a junction on Windows) is removed, never what it points to; a missing path is no
// error. On Windows at any path length: std::filesystem lists a folder through the C runtime,
// which cannot open one whose full path passes 260 characters.
std::error_code remove_tree(const std::filesystem::path& path);

// The calling thread's errno as an error code, for the C library's calls that set it.
std::error_code errno_code();

}  // namespace pellaro::util

template <>
struct std::is_error_code_enum<pellaro::util::FileError> : std::true_type {};
