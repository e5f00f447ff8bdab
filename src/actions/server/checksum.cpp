/*
 * Hashes files in pieces of 64 KiB and holds a download against its recorded size and digest. The
 * size comes first, so a file of the wrong length is rejected without being read. Either mismatch
 * ends in one helper that deletes the file before it reports, while an I/O error leaves the file
 * where it is.
 */
#include "actions/server/checksum.hpp"

#include <array>
#include <fstream>
#include <memory>
#include <system_error>

#include "util/crypto.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

Status mismatch(const std::filesystem::path& file, const std::string& what) {
    std::error_code ec;
    // A failed deletion only lengthens the text below; the mismatch stays the reported error.
    std::filesystem::remove(file, ec);
    std::string text =
        "Downloaded file " + util::path_text(file) + " does not match its record: " + what;
    if (ec) {
        text += " (and it could not be deleted: " + ec.message() + ")";
    }
    return fail(text);
}

}  // namespace

Result<std::string> sha1_hex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail(InstallerError::last_os_error(file));
    }
    util::Digest digest(util::DigestKind::sha1);
    std::array<char, 65536> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and sets the fail bit, but its bytes still count:
        // 65,537 bytes are hashed as 65,536 and then 1.
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // Reaching the end also stops the loop, so only the bad bit means a read error.
    if (in.bad()) {
        return fail(InstallerError::last_os_error(file));
    }
    return digest.hex();
}

Status check_download(const std::filesystem::path& file, const FileRecord& record) {
    if (record.size) {
        std::error_code ec;
        std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec) {
            return fail(InstallerError::io(ec, file));
        }
        if (size != *record.size) {
            return mismatch(file, "size " + std::to_string(size) + " bytes instead of " +
                                      std::to_string(*record.size));
        }
    }
    if (record.sha1) {
        TRY_ASSIGN(std::string digest, sha1_hex(file));
        if (digest != *record.sha1) {
            return mismatch(file, "SHA-1 " + digest + " instead of " + *record.sha1);
        }
    }
    return {};
}

}  // namespace pellaro::actions::server
