#pragma once
// Output sinks of the launcher installers: the same steps fill a directory or a zip archive.
// Paths are relative, "/"-separated. Not thread-safe: one writer belongs to one install.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "actions/zip_archive.hpp"
#include "errors.hpp"
#include "util/files.hpp"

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
// missing levels (0777 before the umask). Files are created 0666 before the umask, each written
// beside its name and put in place once complete and on the disk (util::write_whole_file), so a
// file is whole or absent, never short. Folders and files take ownership as util::files says.
class DirectoryWriter final : public Writer {
  public:
    explicit DirectoryWriter(std::filesystem::path root) : m_root(std::move(root)) {}
    Status write_file(std::string_view path, std::string_view contents) override;
    Status create_dir(std::string_view path) override;

  private:
    std::filesystem::path m_root;
};

// Passes every call on to another writer and records, after each that succeeded, its path with
// `prefix` before it: what an install reports as written.
class RecordingWriter final : public Writer {
  public:
    RecordingWriter(Writer& inner, std::string prefix, std::vector<std::string>& written)
        : m_inner(inner), m_prefix(std::move(prefix)), m_written(written) {}
    Status write_file(std::string_view path, std::string_view contents) override;
    Status create_dir(std::string_view path) override;

  private:
    Writer& m_inner;
    std::string m_prefix;
    std::vector<std::string>& m_written;
};

// Writes a zip archive: entries in call order, files Deflate-compressed, every entry dated
// 1980-01-01 00:00:00, Unix modes 0644 (files) and 040755 (directories), names stored as given
// (UTF-8 flag for non-ASCII names). A name used twice fails with the archive's error.
// The archive is built in memory and appears at its path only whole, once finish() succeeded;
// a writer dropped before that leaves nothing at the path.
class ZipArchiveWriter final : public Writer {
  public:
    // With Placement::new_only, fails with the system's "file exists" when `path` exists, and
    // finish() does the same if a file took the name meanwhile: an existing file is never
    // overwritten. With Placement::replace, finish() puts the new archive in place of an existing
    // file in one step, keeping that file's owner and permission bits (util::ReplacementFile).
    static Result<std::unique_ptr<ZipArchiveWriter>> create(
        const std::filesystem::path& path, util::Placement placement = util::Placement::new_only);
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    Status write_file(std::string_view path, std::string_view contents) override;
    Status create_dir(std::string_view path) override;
    // Completes the archive and puts it at the path (mode 0666 before the umask, on the disk).
    Status finish();

  private:
    ZipArchiveWriter(ZipArchive archive, std::filesystem::path path, util::Placement placement)
        : m_archive(std::move(archive)), m_path(std::move(path)), m_placement(placement) {}
    ZipArchive m_archive;
    std::filesystem::path m_path;
    util::Placement m_placement;
};

}  // namespace pellaro::actions
