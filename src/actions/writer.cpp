#include "actions/writer.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {
namespace {

// 1980-01-01 00:00:00, the earliest time a zip entry can hold, so that archives of the same
// files are identical whenever they are made.
constexpr zip_uint16_t k_dos_time = 0x0000;
constexpr zip_uint16_t k_dos_date = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t k_file_attributes = 0100644u << 16;
// The file-type bits plus the MS-DOS directory bit, which some unpackers look at instead.
constexpr zip_uint32_t k_dir_attributes = (040755u << 16) | 0x10u;
// zlib's usual balance of size and speed; libzip would otherwise pick the slowest level.
constexpr zip_uint32_t k_deflate_level = 6;

InstallerError archive_error(zip_t* archive) {
    return InstallerError(zip_strerror(archive));
}

InstallerError archive_error_code(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    InstallerError result(zip_error_strerror(&error));
    zip_error_fini(&error);
    return result;
}

// A source that owns a copy of `contents`: libzip reads sources only when the archive is closed.
Result<zip_source_t*> owned_source(zip_t* archive, std::string_view contents) {
    void* copy = nullptr;
    if (!contents.empty()) {
        copy = std::malloc(contents.size());
        if (copy == nullptr) {
            return fail(InstallerError::io(std::make_error_code(std::errc::not_enough_memory)));
        }
        std::memcpy(copy, contents.data(), contents.size());
    }
    zip_source_t* source = zip_source_buffer(archive, copy, contents.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return fail(archive_error(archive));
    }
    return source;
}

// Adds `source` under `name` (taking it over, also on failure) with the fixed date and
// `attributes`.
Status add_entry(zip_t* archive, const std::string& name, zip_source_t* source, zip_int32_t method,
                 zip_uint32_t attributes) {
    const zip_uint32_t level = method == ZIP_CM_DEFLATE ? k_deflate_level : 0;
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(archive_error(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, method, level) < 0 ||
        zip_file_set_dostime(archive, entry, k_dos_time, k_dos_date, 0) < 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, attributes) < 0) {
        return fail(archive_error(archive));
    }
    return {};
}

}  // namespace

Status DirectoryWriter::write_file(std::string_view path, std::string_view contents) {
    const std::filesystem::path file = m_root / util::path_from_utf8(path);
    std::FILE* stream = util::open_file(file, "wb");
    if (stream == nullptr) {
        return fail(InstallerError::last_os_error(file));
    }
    const std::size_t written = std::fwrite(contents.data(), 1, contents.size(), stream);
    const int write_errno = errno;
    if (written != contents.size()) {
        std::fclose(stream);
        return fail(InstallerError::os_error(write_errno, file));
    }
    if (std::fclose(stream) != 0) {
        return fail(InstallerError::last_os_error(file));
    }
    return {};
}

Status DirectoryWriter::create_dir(std::string_view path) {
    const std::filesystem::path dir = m_root / util::path_from_utf8(path);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return fail(InstallerError::io(ec, dir));
    }
    return {};
}

Result<std::unique_ptr<ZipArchiveWriter>> ZipArchiveWriter::create(
    const std::filesystem::path& path) {
    // Claim the name first so that an existing file is never overwritten; libzip itself only
    // creates the file when the archive is closed.
    std::FILE* claim = util::open_file(path, "wb", util::Exclusive::yes);
    if (claim == nullptr) {
        return fail(InstallerError::last_os_error(path));
    }
    std::fclose(claim);
    int code = 0;
    zip_t* archive = zip_open(util::path_bytes(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        return fail(archive_error_code(code));
    }
    return std::unique_ptr<ZipArchiveWriter>(new ZipArchiveWriter(archive, path));
}

ZipArchiveWriter::ZipArchiveWriter(zip* archive, std::filesystem::path path)
    : m_archive(archive), m_path(std::move(path)) {}

ZipArchiveWriter::~ZipArchiveWriter() {
    if (m_archive != nullptr && zip_close(m_archive) < 0) {
        zip_discard(m_archive);
    }
}

Status ZipArchiveWriter::write_file(std::string_view path, std::string_view contents) {
    if (m_archive == nullptr) {
        return fail(archive_error_code(ZIP_ER_INVAL));
    }
    TRY_ASSIGN(zip_source_t * source, owned_source(m_archive, contents));
    return add_entry(m_archive, std::string(path), source, ZIP_CM_DEFLATE, k_file_attributes);
}

Status ZipArchiveWriter::create_dir(std::string_view path) {
    if (m_archive == nullptr) {
        return fail(archive_error_code(ZIP_ER_INVAL));
    }
    std::string name(path);
    if (!name.ends_with('/') && !name.ends_with('\\')) {
        name += '/';
    }
    TRY_ASSIGN(zip_source_t * source, owned_source(m_archive, {}));
    return add_entry(m_archive, name, source, ZIP_CM_STORE, k_dir_attributes);
}

Status ZipArchiveWriter::finish() {
    if (m_archive == nullptr) {
        return fail(archive_error_code(ZIP_ER_INVAL));
    }
    if (zip_close(m_archive) < 0) {
        InstallerError error = archive_error(m_archive);
        zip_discard(m_archive);
        m_archive = nullptr;
        return fail(std::move(error));
    }
    m_archive = nullptr;
    return {};
}

}  // namespace pellaro::actions
