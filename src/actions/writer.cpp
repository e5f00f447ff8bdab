#include "actions/writer.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {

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
    TRY_ASSIGN(ZipArchive archive, open_archive(util::path_bytes(path), ZIP_CREATE | ZIP_TRUNCATE));
    return std::unique_ptr<ZipArchiveWriter>(new ZipArchiveWriter(std::move(archive)));
}

ZipArchiveWriter::~ZipArchiveWriter() {
    if (m_archive) {
        (void)m_archive.close();
    }
}

Status ZipArchiveWriter::write_file(std::string_view path, std::string_view contents) {
    return add_file_entry(m_archive.get(), path, contents);
}

Status ZipArchiveWriter::create_dir(std::string_view path) {
    std::string name(path);
    if (!name.ends_with('/') && !name.ends_with('\\')) {
        name += '/';
    }
    return add_directory_entry(m_archive.get(), name);
}

Status ZipArchiveWriter::finish() {
    return m_archive.close();
}

}  // namespace pellaro::actions
