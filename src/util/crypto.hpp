#pragma once
// Digests and Base64 through the system's cryptography: OpenSSL on Linux and macOS, CNG on
// Windows. A Digest is used by one thread at a time; the free functions are safe from any thread.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pellaro::util {

enum class DigestKind { sha1, sha256 };

// An incremental digest over bytes given in pieces.
class Digest {
  public:
    explicit Digest(DigestKind kind);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(std::span<const std::byte> bytes);
    void update(std::string_view bytes) { update(std::as_bytes(std::span(bytes))); }
    // The digest of everything given so far as lower-case hexadecimal; the object is spent.
    std::string hex();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The digest of `bytes` as lower-case hexadecimal.
std::string digest_hex(DigestKind kind, std::string_view bytes);

// `bytes` in Base64 with the standard alphabet, padded with "=".
std::string base64(std::span<const std::byte> bytes);

}  // namespace pellaro::util
