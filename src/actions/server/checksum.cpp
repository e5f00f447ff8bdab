#include "actions/server/checksum.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <system_error>

namespace pellaro::actions::server {
namespace {

struct DigestFreer {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string to_hex(const unsigned char* bytes, unsigned int length) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += k_digits[bytes[i] >> 4U];
        hex += k_digits[bytes[i] & 0x0FU];
    }
    return hex;
}

Status mismatch(const std::filesystem::path& file, const std::string& what) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::string text = "Downloaded file " + file.string() + " does not match its record: " + what;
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
    std::unique_ptr<EVP_MD_CTX, DigestFreer> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1) {
        return fail("SHA-1 is not available");
    }
    std::array<char, 65536> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0) {
            EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
        }
    }
    if (in.bad()) {
        return fail(InstallerError::last_os_error(file));
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    return to_hex(digest.data(), length);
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
