/*
 * Hashes a whole string in one OpenSSL call and spells the raw digest in hexadecimal; the two
 * wrappers only pick the algorithm.
 */
#pragma once
// Digests of test data as lower-case hexadecimal, to compare with what the program records.

#include <openssl/evp.h>

#include <array>
#include <string>

namespace pellaro::testing {

inline std::string digest_hex(const std::string& bytes, const EVP_MD* kind) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, kind, nullptr);
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA3 becomes "a3", so a 20-byte SHA-1 digest gives 40 characters.
        hex += k_digits[digest[i] >> 4U];
        hex += k_digits[digest[i] & 0x0FU];
    }
    return hex;
}

inline std::string sha1_hex(const std::string& bytes) {
    return digest_hex(bytes, EVP_sha1());
}
inline std::string sha256_hex(const std::string& bytes) {
    return digest_hex(bytes, EVP_sha256());
}

}  // namespace pellaro::testing
