/*
 * Implements Digest and Base64 with OpenSSL's EVP functions. The constructor prepares a context
 * for the chosen algorithm, update() feeds it and hex() finalises it, after which no more bytes
 * may be given. digest_hex() is that sequence in one call; base64() keeps no state.
 */
#include <openssl/evp.h>

#include <array>

#include "util/crypto.hpp"

namespace pellaro::util {
namespace {

std::string to_hex(const unsigned char* bytes, unsigned int length) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first and both halves are written, so 0x0A gives "0a" and the length
        // is always twice the byte count.
        hex += k_digits[bytes[i] >> 4U];
        hex += k_digits[bytes[i] & 0x0FU];
    }
    return hex;
}

}  // namespace

struct Digest::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

// Both digests are part of every OpenSSL build, so setting up cannot fail short of memory.
Digest::Digest(DigestKind kind) : m_state(std::make_unique<State>()) {
    EVP_DigestInit_ex(m_state->context, kind == DigestKind::sha1 ? EVP_sha1() : EVP_sha256(),
                      nullptr);
}

// Defined here because unique_ptr can delete a State only where the type is complete, which it is
// not in the header.
Digest::~Digest() = default;

void Digest::update(std::span<const std::byte> bytes) {
    EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

std::string Digest::hex() {
    // The array has room for the largest digest OpenSSL knows; `length` tells how much is used, 20
    // bytes for SHA-1 and 32 for SHA-256.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
    return to_hex(digest.data(), length);
}

std::string digest_hex(DigestKind kind, std::string_view bytes) {
    Digest digest(kind);
    digest.update(bytes);
    return digest.hex();
}

std::string base64(std::span<const std::byte> bytes) {
    // Each started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock() also writes a NUL.
    // For 4 bytes this is 4 * (6 / 3) + 1 = 9; the returned length is 8, so the resize drops the
    // NUL.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

}  // namespace pellaro::util
