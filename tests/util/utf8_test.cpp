#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace pellaro::util {
namespace {

TEST(Utf8, IllFormedSequencesAreReplaced) {
    struct Case {
        std::string_view name;
        std::string_view bytes;
        std::string_view lossy;
    };
    const Case cases[] = {
        {"ascii", "/home/u/.minecraft", "/home/u/.minecraft"},
        {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"stray byte", "a\xffz", "a\xef\xbf\xbdz"},
        {"overlong slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short", "ab\xe2\x82", "ab\xef\xbf\xbd"},
        {"cut short then ascii", "\xf0\x9f\x98x", "\xef\xbf\xbdx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
    }
}

}  // namespace
}  // namespace pellaro::util
