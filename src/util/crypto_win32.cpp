// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "util/crypto.hpp"

namespace pellaro::util {
namespace {

// Two digits per byte, high half first, so 0x0A gives "0a" and leading zeros are kept.
std::string to_hex(const std::vector<unsigned char>& bytes) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        hex += k_digits[byte >> 4U];
        hex += k_digits[byte & 0x0FU];
    }
    return hex;
}

}  // namespace

// The algorithm providers are opened per digest: opening one costs microseconds, and a shared
// handle would need its own lifetime rules.
struct Digest::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Destroys the hash before closing the provider it was created from. Either handle can still
    // be null when the constructor did not get that far.
    ~State() {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

Digest::Digest(DigestKind kind) : m_state(std::make_unique<State>()) {
    const wchar_t* name =
        kind == DigestKind::sha1 ? BCRYPT_SHA1_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
    // A status of zero or above is success. On failure `hash` stays null, the state that update()
    // and hex() test: the first then ignores its bytes and the second answers an empty string.
    if (BCryptOpenAlgorithmProvider(&m_state->algorithm, name, nullptr, 0) >= 0) {
        BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0);
    }
}

// Defined here because unique_ptr needs the complete State to delete it.
Digest::~Digest() = default;

void Digest::update(std::span<const std::byte> bytes) {
    // The const_cast is there only because BCryptHashData() takes a pointer to non-const; it reads
    // the bytes and does not change them.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
    while (!bytes.empty() && m_state->hash != nullptr) {
        // A ULONG has 32 bits, fewer than size_t in a 64-bit program, so long input goes in pieces
        // of at most 1 GiB: 2.5 GiB is hashed as 1, 1 and 0.5.
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1U << 30U));
        BCryptHashData(m_state->hash, data, piece, 0);
        data += piece;
        bytes = bytes.subspan(piece);
    }
}

std::string Digest::hex() {
    DWORD length = 0;
    ULONG written = 0;
    if (m_state->hash == nullptr ||
        BCryptGetProperty(m_state->algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                          sizeof length, &written, 0) < 0) {
        return {};
    }
    // The buffer must have exactly the algorithm's digest length, which is why it is asked for
    // above: 20 bytes for SHA-1, 32 for SHA-256.
    std::vector<unsigned char> digest(length);
    BCryptFinishHash(m_state->hash, digest.data(), length, 0);
    return to_hex(digest);
}

std::string digest_hex(DigestKind kind, std::string_view bytes) {
    Digest digest(kind);
    digest.update(bytes);
    return digest.hex();
}

std::string base64(std::span<const std::byte> bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const auto size = static_cast<DWORD>(bytes.size());
    constexpr DWORD k_flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // With no buffer the call only reports the size needed, counting the NUL; the second call
    // writes the text. For 3 bytes `length` is 5 here and 4 afterwards. Without
    // CRYPT_STRING_NOCRLF the text would contain line breaks.
    CryptBinaryToStringA(data, size, k_flags, nullptr, &length);
    std::string encoded(length, '\0');
    CryptBinaryToStringA(data, size, k_flags, encoded.data(), &length);
    encoded.resize(length);  // the count no longer includes the terminating NUL
    return encoded;
}

}  // namespace pellaro::util
