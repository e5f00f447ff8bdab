/*
 * Checks the digests and the base64 encoding against fixed expected strings. The one-shot
 * digest_hex is tried with empty, short and very long input, and the incremental Digest must reach
 * the same kind of result when its input comes in pieces through update before hex is read. The
 * encoder is checked for padding and for its two non-alphanumeric characters.
 */
#include "util/crypto.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pellaro::util {
namespace {

// Published test vectors, so that both system back ends are held to the same outside truth.
TEST(CryptoTest, DigestsMatchPublishedVectors) {
    struct Case {
        DigestKind kind;
        std::string_view input;
        std::string_view want;
    };
    // A named local, because the cases below hold only views: the string must outlive the loop
    // that reads them.
    const std::string million_a(1000000, 'a');
    const Case cases[] = {
        {DigestKind::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestKind::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestKind::sha1, million_a, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {DigestKind::sha256, "",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestKind::sha256, "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestKind::sha256, million_a,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // At most eight characters plus the size, so that a failure on the million-byte input does
        // not flood the log.
        SCOPED_TRACE(std::string(c.input.substr(0, 8)) + " (" + std::to_string(c.input.size()) +
                     " bytes)");
        EXPECT_EQ(digest_hex(c.kind, c.input), c.want);
    }
}

TEST(CryptoTest, PiecesGiveTheSameDigestAsTheWhole) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    Digest digest(DigestKind::sha1);
    // The text has 43 characters, so the offsets run 0, 7, ... 42 and the seventh piece is a
    // single character; substr cuts the count at the end of the text.
    for (std::size_t at = 0; at < text.size(); at += 7) {
        digest.update(std::string_view(text).substr(at, 7));
    }
    // A default view has a null data pointer and size zero; adding it must leave the digest as it
    // was.
    digest.update(std::string_view());
    EXPECT_EQ(digest.hex(), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

TEST(CryptoTest, Base64UsesTheStandardAlphabetWithPadding) {
    struct Case {
        std::string_view input;
        std::string_view want;
    };
    // One leftover byte gives two "=", two give one. The bytes fb ff bf split into the six-bit
    // values 62, 63, 62, 63, which are "+" and "/" in the standard alphabet.
    const Case cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(base64(std::as_bytes(std::span(c.input))), c.want);
    }
}

}  // namespace
}  // namespace pellaro::util
