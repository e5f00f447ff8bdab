/*
 * Writes zip archives through libzip with fixed dates, modes and compression settings. A
 * ZipArchive comes from open_archive() or new_memory_archive(), its raw handle from get() goes to
 * add_file_entry() or add_directory_entry(), and close() or close_to_bytes() ends it. Contents are
 * copied on the way in, so the caller's buffers may go before the close. A memory archive also
 * keeps its own reference to the buffer source, which therefore outlives the libzip handle and can
 * be read back.
 */
#include "actions/zip_archive.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace pellaro::actions {
namespace {

struct DosDateTime {
    // Hours, minutes and two-second steps in 5, 6 and 5 bits.
    zip_uint16_t time;
    zip_uint16_t date;  // years since 1980, month and day in 7, 4 and 5 bits
};
// 1980-01-01 00:00:00, the earliest time a zip entry can hold: archives of the same files are
// identical whenever they are made.
constexpr DosDateTime k_1980_01_01{0x0000, (0 << 9) | (1 << 5) | 1};
// The Unix mode fills the upper 16 bits: 0100644 is 0x81A4, so this is 0x81A40000, with no MS-DOS
// bits set below.
constexpr zip_uint32_t k_file_attributes = 0100644u << 16;
// The file-type bits plus the MS-DOS directory bit, which some unpackers look at instead.
constexpr zip_uint32_t k_dir_attributes = (040755u << 16) | 0x10u;
// zlib's usual balance of size and speed; libzip would otherwise pick the slowest level.
constexpr zip_uint32_t k_deflate_level = 6;

InstallerError archive_error(zip_t* archive) {
    return InstallerError(zip_strerror(archive));
}

// A source that owns a copy of `contents`: libzip reads sources only when the archive is closed.
Result<zip_source_t*> owned_source(zip_t* archive, std::string_view contents) {
    void* copy = nullptr;
    // Empty contents keep a null pointer with length 0, which libzip accepts; malloc(0) may itself
    // return null and would look like a lack of memory.
    if (!contents.empty()) {
        copy = std::malloc(contents.size());
        if (copy == nullptr) {
            return fail(InstallerError::io(std::make_error_code(std::errc::not_enough_memory)));
        }
        std::memcpy(copy, contents.data(), contents.size());
    }
    // The last argument hands the copy to libzip, which releases it with free(), hence malloc
    // above. It changes owner only on success, so a failure frees it here.
    zip_source_t* source = zip_source_buffer(archive, copy, contents.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return fail(archive_error(archive));
    }
    return source;
}

// Adds `contents` under `name` with the fixed date, `method` and `attributes`.
Status add_entry(zip_t* archive, std::string_view name, std::string_view contents,
                 zip_int32_t method, zip_uint32_t attributes) {
    if (archive == nullptr) {
        return fail(zip_error_text(ZIP_ER_INVAL));
    }
    TRY_ASSIGN(zip_source_t * source, owned_source(archive, contents));
    // On success the archive owns the source; on failure it is still ours to free. The temporary
    // string supplies the terminating null that a string_view may lack.
    const zip_int64_t index =
        zip_file_add(archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(archive_error(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_uint32_t level = method == ZIP_CM_DEFLATE ? k_deflate_level : 0;
    if (zip_set_file_compression(archive, entry, method, level) < 0 ||
        zip_file_set_dostime(archive, entry, k_1980_01_01.time, k_1980_01_01.date, 0) < 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, attributes) < 0) {
        return fail(archive_error(archive));
    }
    return {};
}

}  // namespace

ZipArchive::~ZipArchive() {
    release();
}

void ZipArchive::release() {
    if (m_archive != nullptr) {
        zip_discard(std::exchange(m_archive, nullptr));
    }
    if (m_memory != nullptr) {
        zip_source_free(std::exchange(m_memory, nullptr));
    }
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : m_archive(std::exchange(other.m_archive, nullptr)),
      m_memory(std::exchange(other.m_memory, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
    // Without this test a self-move would release the very archive that it is about to take.
    if (this != &other) {
        release();
        m_archive = std::exchange(other.m_archive, nullptr);
        m_memory = std::exchange(other.m_memory, nullptr);
    }
    return *this;
}

Status ZipArchive::close() {
    if (m_archive == nullptr) {
        return fail(zip_error_text(ZIP_ER_INVAL));
    }
    // zip_close() frees the handle only on success. After a failure it is still open, so its error
    // text is copied first and the handle discarded next.
    if (zip_close(m_archive) < 0) {
        InstallerError error = archive_error(m_archive);
        zip_discard(std::exchange(m_archive, nullptr));
        return fail(std::move(error));
    }
    m_archive = nullptr;
    return {};
}

Result<std::string> ZipArchive::close_to_bytes() {
    if (m_memory == nullptr) {
        return fail(zip_error_text(ZIP_ER_INVAL));
    }
    // close() leaves m_memory alone, so the source can be read after the archive has gone. A
    // second call fails here, since m_archive is null by then.
    TRY(close());
    zip_source_t* memory = m_memory;
    std::string bytes;
    if (zip_source_open(memory) < 0) {
        return fail(zip_error_strerror(zip_source_error(memory)));
    }
    zip_int64_t got = 0;
    char chunk[65536];
    while ((got = zip_source_read(memory, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    // Taken before the source is closed, while it still holds the read's error; 0 means the end of
    // the data, a negative count a failure.
    InstallerError failure(got < 0 ? zip_error_strerror(zip_source_error(memory)) : "");
    zip_source_close(memory);
    if (got < 0) {
        return fail(std::move(failure));
    }
    return bytes;
}

Result<ZipArchive> new_memory_archive() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = nullptr;
    if (memory != nullptr) {
        archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    }
    // Either step's failure ends here. zip_open_from_source() takes the source over only on
    // success, so a source that was created must be freed.
    if (archive == nullptr) {
        InstallerError failure(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (memory != nullptr) {
            zip_source_free(memory);
        }
        return fail(std::move(failure));
    }
    zip_error_fini(&error);
    zip_source_keep(memory);  // closing the archive frees its source; the bytes are read after
    return ZipArchive(archive, memory);
}

Result<ZipArchive> open_archive(const std::string& name, int flags) {
    int code = 0;
    zip_t* archive = zip_open(name.c_str(), flags, &code);
    if (archive == nullptr) {
        return fail(zip_error_text(code));
    }
    return ZipArchive(archive);
}

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Status add_file_entry(zip_t* archive, std::string_view name, std::string_view contents) {
    return add_entry(archive, name, contents, ZIP_CM_DEFLATE, k_file_attributes);
}

Status add_directory_entry(zip_t* archive, std::string_view name) {
    return add_entry(archive, name, {}, ZIP_CM_STORE, k_dir_attributes);
}

}  // namespace pellaro::actions
