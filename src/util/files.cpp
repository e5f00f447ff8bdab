/*
 * Builds new files and folders under temporary names beside their targets and moves them into
 * place only when complete, and reads regular files up to a size limit. A create() call derives a
 * prefix from target and tag, removes leftovers matching it, then tries random names until one can
 * be made exclusively. The returned object owns that entry: its destructor deletes it unless
 * commit() succeeded, so an early return on an error needs no cleanup of its own. The platform
 * layer does the opening, ownership changes, flushing and renaming.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::util {
namespace {

namespace fs = std::filesystem;

constexpr int k_name_attempts = 16;

// One generator per thread, seeded on the thread's first call, so concurrent callers share no
// state and need no lock.
std::uint64_t random_bits() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return random();
}

// Writes the lowest four bits first, so 0x1234ABCD gives "dcba4321" followed by eight zeros.
std::string random_hex(std::uint64_t bits = random_bits()) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = k_digits[bits & 0xFU];
        bits >>= 4U;
    }
    return hex;
}

using NativeName = fs::path::string_type;

// The longest name common file systems take (bytes on Linux, UTF-16 units on Windows).
constexpr std::size_t k_max_name = 255;
constexpr std::size_t k_hex_digits = 16;

// Accepts the lowercase digits random_hex() writes and exactly that length; uppercase does not
// match, so such a name is left alone.
bool is_hex_digits(const NativeName& text) {
    constexpr std::string_view k_digits = "0123456789abcdef";
    return text.size() == k_hex_digits && std::all_of(text.begin(), text.end(), [&](auto digit) {
               return k_digits.find(static_cast<char>(digit)) != std::string_view::npos;
           });
}

// Whether `unit` continues a character begun before it (UTF-8 or UTF-16), where a cut must not
// fall.
template <typename Unit>
bool continues_character(Unit unit) {
    const auto value = static_cast<std::uint32_t>(unit);
    if constexpr (sizeof(Unit) == 1) {
        // Continuation bytes have the top bits 10: in C3 A9, 0xA9 & 0xC0 is 0x80 and continues,
        // while 0xC3 & 0xC0 is 0xC0 and begins a character.
        return (value & 0xC0U) == 0x80U;
    } else {
        // The second half of a surrogate pair.
        return value >= 0xDC00U && value <= 0xDFFFU;
    }
}

// "<target name><tag>" with room for the digits: a name too long for that keeps what fits of it
// and a digest of the whole, so that names stay apart and the next run finds its leftovers.
NativeName temporary_prefix(const fs::path& target, std::string_view tag) {
    NativeName prefix = target.filename().native();
    const NativeName suffix(tag.begin(), tag.end());
    if (prefix.size() + suffix.size() + k_hex_digits <= k_max_name) {
        return prefix + suffix;
    }
    std::uint32_t digest = 2166136261U;  // FNV-1a
    for (const auto unit : prefix) {
        digest = (digest ^ static_cast<std::uint32_t>(unit)) * 16777619U;
    }
    // With the low digits first, the first 8 characters hold the digest's full 32 bits; the other
    // 8 are zeros.
    const std::string digest_text = "~" + random_hex(digest).substr(0, 8);
    // For the tag ".tmp-" this is 255 - 5 - 16 - 9 = 225, and 225 + 9 + 5 + 16 fills the limit
    // exactly. The subtraction is unsigned, so a tag must leave room for the digits and the
    // digest.
    std::size_t keep = k_max_name - suffix.size() - k_hex_digits - digest_text.size();
    // prefix[keep] is the first unit to be dropped. While it continues a character, the cut would
    // split that character, so the cut moves back to where the character begins.
    while (keep > 0 && continues_character(prefix[keep])) {
        --keep;
    }
    prefix.resize(keep);
    prefix.append(digest_text.begin(), digest_text.end());
    return prefix + suffix;
}

// A new name beside `target`: the prefix and 16 random hexadecimal digits.
fs::path temporary_path(const fs::path& target, const NativeName& prefix) {
    const std::string digits = random_hex();
    NativeName name = prefix;
    name.append(digits.begin(), digits.end());
    fs::path path = target;
    path.replace_filename(name);
    return path;
}

// Our own temporary names only: the prefix and exactly 16 hexadecimal digits.
void remove_leftovers(const fs::path& target, const NativeName& prefix) {
    // A bare file name has an empty parent path, which cannot be listed; "." stands for the
    // working folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    remove_files_where(folder, [&](const fs::path& name) {
        const NativeName& text = name.native();
        // starts_with() must come first: substr() throws when the name is shorter than the prefix.
        return text.starts_with(prefix) && is_hex_digits(text.substr(prefix.size()));
    });
}

// Folders of that pattern only: a link of such a name is no folder of ours, and stays.
void remove_leftover_folders(const fs::path& target, const NativeName& prefix) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A copy, not a reference: filename() returns a temporary path that is gone after this
        // statement.
        const NativeName name = it->path().filename().native();
        std::error_code ignored;
        // is_directory() follows links, so a link to a folder passes it and needs the separate
        // is_symlink() test. A folder that cannot be removed does not stop the loop.
        if (name.starts_with(prefix) && is_hex_digits(name.substr(prefix.size())) &&
            it->is_directory(ignored) && !it->is_symlink(ignored)) {
            remove_tree(it->path());
        }
    }
}

class FileErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "files"; }
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
            case FileError::untrusted_link:
                return "Link not owned by root in another user's folder";
            case FileError::not_a_regular_file:
                return "Not a regular file";
        }
        return "Unknown file error";
    }
};

}  // namespace

std::error_code make_error_code(FileError error) {
    // Error codes compare their categories by address, so one instance must serve every call.
    static const FileErrorCategory category;
    return {static_cast<int>(error), category};
}

std::string temporary_name(std::string_view name, std::string_view tag) {
    // The zeros stand in for the random digits, giving the result the same length as a real
    // temporary name.
    const NativeName prefix = temporary_prefix(path_from_utf8(name), tag);
    return path_text(fs::path(prefix)) + std::string(k_hex_digits, '0');
}

std::expected<std::string, std::error_code> read_regular_file(const fs::path& path) {
    // One below the largest size, so that the limit plus one byte still counts.
    return read_regular_file(path, std::numeric_limits<std::size_t>::max() - 1);
}

std::expected<std::string, std::error_code> read_regular_file(const fs::path& path,
                                                              std::size_t max_bytes) {
    auto file = open_regular_file(path, "rb");
    if (!file) {
        return std::unexpected(file.error());
    }
    std::string text;
    std::array<char, 65536> chunk;
    std::size_t got = 0;
    // Asks for at most one byte past the limit, which is enough to tell a full file from a longer
    // one. With max_bytes 10 the first request is 11 bytes: getting 11 ends the loop as too large,
    // getting 10 leads to one more read that returns 0.
    while (text.size() <= max_bytes &&
           (got = std::fread(chunk.data(), 1, std::min(chunk.size(), max_bytes + 1 - text.size()),
                             *file)) > 0) {
        text.append(chunk.data(), got);
    }
    // fread() returns 0 both at the end of the file and on an error; ferror() tells them apart.
    // errno is taken before fclose() can change it.
    const bool failed = std::ferror(*file) != 0;
    const std::error_code ec = failed ? errno_code() : std::error_code();
    std::fclose(*file);
    if (failed) {
        return std::unexpected(ec);
    }
    if (text.size() > max_bytes) {
        return std::unexpected(std::make_error_code(std::errc::file_too_large));
    }
    return text;
}

std::error_code write_whole_file(const fs::path& target, std::string_view bytes,
                                 Placement placement) {
    auto file = ReplacementFile::create(target, k_whole_file_tag);
    if (!file) {
        return file.error();
    }
    if (const std::error_code ec = file->write(bytes)) {
        return ec;
    }
    return file->commit(placement);
}

std::expected<ReplacementFile, std::error_code> ReplacementFile::create(const fs::path& target,
                                                                        std::string_view tag) {
    const NativeName prefix = temporary_prefix(target, tag);
    remove_leftovers(target, prefix);
    for (int attempt = 0;; ++attempt) {
        fs::path path = temporary_path(target, prefix);
        auto file = open_regular_file(path, "wb", Exclusive::yes);
        if (file) {
            return ReplacementFile(target, std::move(path), *file);
        }
        // Only a taken name is worth another try; other errors return at once, and the 16th taken
        // name returns file_exists.
        if (file.error() != std::errc::file_exists || attempt + 1 == k_name_attempts) {
            return std::unexpected(file.error());
        }
    }
}

ReplacementFile::ReplacementFile(fs::path target, fs::path path, std::FILE* file)
    : m_target(std::move(target)), m_path(std::move(path)), m_file(file) {}

// Leaves the source without a stream and marked committed, so its destructor neither closes nor
// deletes what now belongs to this object. create() depends on this when it returns its object by
// move.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_path(std::move(other.m_path)),
      m_file(std::exchange(other.m_file, nullptr)),
      m_close_error(other.m_close_error),
      m_committed(std::exchange(other.m_committed, true)) {}

ReplacementFile::~ReplacementFile() {
    // Closed before the removal, because Windows normally refuses to delete a file that is still
    // open.
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    if (!m_committed) {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
}

std::error_code ReplacementFile::write(std::string_view bytes) {
    if (m_file == nullptr) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    // The stream buffers, so a full disk may show up only in close(). Empty input succeeds.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        return errno_code();
    }
    return {};
}

std::error_code ReplacementFile::close() {
    // Gives up the stream first, so that later calls and the destructor cannot close it again,
    // whatever fails below.
    std::FILE* file = std::exchange(m_file, nullptr);
    if (file == nullptr) {
        return m_close_error;
    }
    // Ownership and permissions are read from the target while the old file is still there, and
    // set before the flush.
    std::error_code ec = adopt_target_owner(file, m_target);
    if (!ec) {
        ec = sync_file(file);
    }
    // The stream is closed even after a failure, and the earlier error is the one reported.
    if (std::fclose(file) != 0 && !ec) {
        ec = errno_code();
    }
    m_close_error = ec;
    return ec;
}

std::error_code ReplacementFile::commit(Placement placement) {
    // The bytes must be on disk before the rename; if closing failed, the target is not touched.
    if (const std::error_code ec = close()) {
        return ec;
    }
    const std::error_code ec = placement == Placement::replace ? replace_file(m_path, m_target)
                                                               : place_new_file(m_path, m_target);
    if (ec) {
        return ec;
    }
    // The temporary name no longer belongs to this object, so the destructor must leave it alone.
    // After a failed placement the flag stays false and the file is removed.
    m_committed = true;
    return {};
}

std::expected<StagedFolder, std::error_code> StagedFolder::create(const fs::path& target,
                                                                  std::string_view tag) {
    const NativeName prefix = temporary_prefix(target, tag);
    remove_leftover_folders(target, prefix);
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0;; ++attempt) {
        fs::path path = temporary_path(target, prefix);
        std::error_code ec;
        if (fs::create_directory(path, ec)) {
            // Takes charge of the folder before the ownership change, so that a failure there
            // removes it on return.
            StagedFolder folder(target, std::move(path));
            if (const std::error_code owned = adopt_folder_owner(folder.m_path, parent)) {
                return std::unexpected(owned);
            }
            return folder;
        }
        // create_directory() returns false without an error when a folder of that name exists;
        // turning that into file_exists makes the loop try other digits.
        if (!ec) {
            ec = std::make_error_code(std::errc::file_exists);  // it was there already
        }
        if (ec != std::errc::file_exists || attempt + 1 == k_name_attempts) {
            return std::unexpected(ec);
        }
    }
}

StagedFolder::StagedFolder(StagedFolder&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_path(std::move(other.m_path)),
      m_committed(std::exchange(other.m_committed, true)) {}

StagedFolder::~StagedFolder() {
    if (!m_committed) {
        remove_tree(m_path);
    }
}

std::error_code StagedFolder::commit() {
    // There is no replacing form here: a taken target is an error, and the destructor then removes
    // the staged contents.
    if (const std::error_code ec = place_new_folder(m_path, m_target)) {
        return ec;
    }
    m_committed = true;
    return {};
}

// Call it right after the failing call, since a later library call may overwrite errno.
std::error_code errno_code() {
    return {errno, std::generic_category()};
}

}  // namespace pellaro::util
