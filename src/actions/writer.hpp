#pragma once
// Output sinks of the launcher installers: the same steps fill a directory or a zip archive.
// Paths are relative, "/"-separated. Not thread-safe: one writer belongs to one install.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "actions/zip_archive.hpp"
#include "errors.hpp"

namespace pellaro::actions {

class Writer {
  public:
    virtual ~Writer() = default;
    // Makes `path` hold exactly `contents` (bytes).
    virtual Status write_file(std::string_view path, std::string_view contents) = 0;
    // Makes `path` exist as a directory.
    virtual Status create_dir(std::string_view path) = 0;
};

// Writes below a root directory. write_file does not create parents; create_dir creates all
// missing levels (0777 before the umask). Files are created 0666 before the umask.
class DirectoryWriter final : public Writer {
  public:
    explicit DirectoryWriter(std::filesystem::path root) : m_root(std::move(root)) {}
    Status write_file(std::string_view path, std::string_view contents) override;
    Status create_dir(std::string_view path) override;

  private:
    std::filesystem::path m_root;
};

// Writes a zip archive: entries in call order, files Deflate-compressed, every entry dated
// 1980-01-01 00:00:00, Unix modes 0644 (files) and 040755 (directories), names stored as given
// (UTF-8 flag for non-ASCII names). A name used twice fails with the archive's error.
// The archive is complete once finish() succeeded or the writer was destroyed.
class ZipArchiveWriter final : public Writer {
  public:
    // Creates `path` exclusively (fails if it exists), mode 0666 before the umask.
    static Result<std::unique_ptr<ZipArchiveWriter>> create(const std::filesystem::path& path);
    ~ZipArchiveWriter() override;
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    Status write_file(std::string_view path, std::string_view contents) override;
    Status create_dir(std::string_view path) override;
    // Writes the central directory and closes the file.
    Status finish();

  private:
    explicit ZipArchiveWriter(ZipArchive archive) : m_archive(std::move(archive)) {}
    ZipArchive m_archive;
};

}  // namespace pellaro::actions
