/*
 * Runs decode_text over a table of raw bodies and content types and compares the result with the
 * expected UTF-8. The rows cover the choice of encoding, by byte order mark, by label or by the
 * UTF-8 default, and the replacement of invalid input.
 */
#include "net/charset.hpp"

#include <gtest/gtest.h>

namespace pellaro::net {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr std::string_view k_fffd = "\xEF\xBF\xBD";

// Gives the replacement character count times, so r(2) is six bytes long.
std::string r(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += k_fffd;
    }
    return out;
}

TEST(CharsetTest, DecodesByLabelAndReplacesInvalidSequences) {
    struct Case {
        std::string name;
        std::string content_type;
        std::string body;
        std::string want;
    };
    // The start of a valid sequence that breaks off gives one replacement in total, as with F0 9F
    // 98 before "z", while bytes that cannot form a sequence give one each: ED A0 80 gives three.
    // In the utf-16le row, 3D D8 00 DE is the pair D83D DE00, which is U+1F600. Bodies with zero
    // bytes need their explicit length, or they would be cut at the first one.
    const std::vector<Case> cases = {
        {"no header", "", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"truncated four-byte sequence", "text/plain", "a\xF0\x9F\x98z",
         std::string("a") + r(1) + "z"},
        {"surrogate code point", "text/plain", "\xED\xA0\x80", r(3)},
        {"overlong encoding", "text/plain", "\xC0\xAF", r(2)},
        {"lone continuation bytes", "text/plain", "\x80\x80", r(2)},
        {"sequence cut at the end", "text/plain", "ok\xE2\x82", std::string("ok") + r(1)},
        {"quoted, upper-case label", "text/plain; Charset=\"WINDOWS-1252\"", "\x93hi\x94",
         "\xE2\x80\x9Chi\xE2\x80\x9D"},
        {"unassigned windows-1252 byte", "text/plain; charset=cp1252", "\x81", "\xC2\x81"},
        {"latin1 high byte", "text/html; charset=latin1", "\xFF", "\xC3\xBF"},
        {"other parameters first", "text/plain; format=flowed; charset=iso-8859-1", "\xE9",
         "\xC3\xA9"},
        {"utf-16le", "text/plain; charset=utf-16le", std::string("h\0i\0=\xD8\x00\xDE", 8),
         "hi\xF0\x9F\x98\x80"},
        {"utf-16be, odd length", "text/plain; charset=utf-16be", std::string("\0h\0", 3),
         std::string("h") + r(1)},
        {"utf-8 byte order mark wins over the label", "text/plain; charset=latin1",
         "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"utf-16 byte order mark", "", std::string("\xFF\xFEh\0", 4), "h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_text(c.body, c.content_type), c.want);
    }
}

}  // namespace
}  // namespace pellaro::net
