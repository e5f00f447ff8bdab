#pragma once
// Zip archives through libzip, in the one way this program makes them: an owned archive handle,
// libzip's error texts, and entries with fixed settings, so that the same files always give the
// same archive bytes. Declared without libzip's header, so that users of a Writer need none.
// A handle belongs to one thread at a time.

#include <string>
#include <string_view>

#include "errors.hpp"

struct zip;
struct zip_source;

namespace pellaro::actions {

// An open archive, owned. Dropping it discards every change made through it (for an archive
// being written: nothing is written); close() writes them.
class ZipArchive {
  public:
    ZipArchive() = default;
    explicit ZipArchive(zip* archive, zip_source* memory = nullptr)
        : m_archive(archive), m_memory(memory) {}
    ~ZipArchive();
    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip* get() const { return m_archive; }
    explicit operator bool() const { return m_archive != nullptr; }

    // Writes the changes (a new archive gets its central directory) and closes the archive. On
    // failure the changes are discarded and the error is libzip's text. Empty afterwards.
    Status close();
    // For an archive made by new_memory_archive(): close() and the complete archive's bytes.
    Result<std::string> close_to_bytes();

  private:
    void release();

    zip* m_archive = nullptr;
    zip_source* m_memory = nullptr;  // where a memory archive is written
};

// A new, empty archive held in memory, for files that must reach the disk whole: libzip cannot
// write through a descriptor that the caller opened.
Result<ZipArchive> new_memory_archive();

// Opens the archive at `name` (a path as libzip takes it) with libzip's open flags; the error is
// libzip's text.
Result<ZipArchive> open_archive(const std::string& name, int flags);

// libzip's text for one of its error codes (ZIP_ER_…).
std::string zip_error_text(int code);

// Adds a file entry holding a copy of `contents`: Deflate at level 6, dated 1980-01-01 00:00:00,
// Unix mode 0644, the name stored as given with the UTF-8 flag where it is not ASCII. A name
// already in the archive fails; errors are libzip's text.
Status add_file_entry(zip* archive, std::string_view name, std::string_view contents);

// Adds an empty directory entry `name` (which should end with "/"): stored, dated 1980-01-01
// 00:00:00, Unix mode 040755 with the MS-DOS directory bit.
Status add_directory_entry(zip* archive, std::string_view name);

}  // namespace pellaro::actions
