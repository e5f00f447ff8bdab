#include "actions/writer.hpp"

#include <zip.h>

#include <system_error>

#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {

Status DirectoryWriter::write_file(std::string_view path, std::string_view contents) {
    // An absolute `path` would replace m_root in this join.
    const std::filesystem::path file = m_root / util::path_from_utf8(path);
    if (const std::error_code ec = util::write_whole_file(file, contents)) {
        return fail(InstallerError::io(ec, file));
    }
    return {};
}

Status DirectoryWriter::create_dir(std::string_view path) {
    const std::filesystem::path dir = m_root / util::path_from_utf8(path);
    if (const std::error_code ec = util::make_directories(dir)) {
        return fail(InstallerError::io(ec, dir));
    }
    return {};
}

Status RecordingWriter::write_file(std::string_view path, std::string_view contents) {
    TRY(m_inner.write_file(path, contents));
    m_written.push_back(m_prefix + std::string(path));
    return {};
}

Status RecordingWriter::create_dir(std::string_view path) {
    TRY(m_inner.create_dir(path));
    m_written.push_back(m_prefix + std::string(path));
    return {};
}

Result<std::unique_ptr<ZipArchiveWriter>> ZipArchiveWriter::create(
    const std::filesystem::path& path, util::Placement placement) {
    std::error_code ec;
    if (placement == util::Placement::new_only &&
        std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return fail(InstallerError::io(std::make_error_code(std::errc::file_exists), path));
    }
    TRY_ASSIGN(ZipArchive archive, new_memory_archive());
    return std::unique_ptr<ZipArchiveWriter>(
        new ZipArchiveWriter(std::move(archive), path, placement));
}

Status ZipArchiveWriter::write_file(std::string_view path, std::string_view contents) {
    return add_file_entry(m_archive.get(), path, contents);
}

Status ZipArchiveWriter::create_dir(std::string_view path) {
    std::string name(path);
    // "mods" becomes "mods/", while a name already ending in either slash is kept.
    if (!name.ends_with('/') && !name.ends_with('\\')) {
        name += '/';
    }
    return add_directory_entry(m_archive.get(), name);
}

Status ZipArchiveWriter::finish() {
    TRY_ASSIGN(const std::string bytes, m_archive.close_to_bytes());
    if (const std::error_code ec = util::write_whole_file(m_path, bytes, m_placement)) {
        return fail(InstallerError::io(ec, m_path));
    }
    return {};
}

}  // namespace pellaro::actions
