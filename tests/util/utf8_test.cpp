/*
 * Checks utf8_lossy, is_valid_utf8 and printable against tables of literal bytes and the exact
 * output wanted. Each test walks its own table and traces the case name, so a failure tells which
 * row broke, and the later rows still run.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace pellaro::util {
namespace {

// The number of U+FFFD matters as well as their place. A sequence cut short gives one for all its
// bytes (E2 82 at the end), while bytes that can't begin a well-formed sequence give one each (C0
// AF gives two, ED A0 80 three).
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
        // Validity needs no column of its own: input is valid exactly when the lossy copy equals
        // it, so "a\xffz" must be reported invalid.
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
    }
}

TEST(Utf8, PrintableEscapesControlsAndReplacesIllFormedBytes) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string_view shown;
    };
    // The NUL row passes its length, 4, because a view made from the bare literal would end at the
    // NUL. The C1 row splits its literal since a hex escape takes every hex digit after it, and
    // "\x9b2J" would swallow the 2.
    const Case cases[] = {
        {"ordinary version", "1.8.9", "1.8.9"},
        {"beta with a plus", "0.17.0-beta.1+build.3", "0.17.0-beta.1+build.3"},
        {"letters outside ASCII", "1.8.9-\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "1.8.9-\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"backslashes and quotes stay", R"(C:\Users\a "b")", R"(C:\Users\a "b")"},
        {"clear screen", "1.8.9\x1b[2J", R"(1.8.9\x1b[2J)"},
        {"window title", "\x1b]0;owned\x07", R"(\x1b]0;owned\x07)"},
        {"forged line", "1.8.9\r\nError: 1.21", R"(1.8.9\r\nError: 1.21)"},
        {"tab", "a\tb", R"(a\tb)"},
        {"nul and the last C0", std::string_view("a\0b\x1f", 4), R"(a\x00b\x1f)"},
        {"delete", "a\x7f", R"(a\x7f)"},
        {"C1 controls",
         "\xc2\x80\xc2\x9b"
         "2J\xc2\x9f",
         R"(\u0080\u009b2J\u009f)"},
        {"first character after C1", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        // Bidirectional embeddings, overrides and isolates reorder what follows them on the line.
        {"right-to-left override", "1.8.9\xe2\x80\xaegpj.exe", R"(1.8.9\u202egpj.exe)"},
        {"embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
         R"(\u202a\u202b\u202c\u202d\u202e)"},
        {"isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         R"(\u2066\u2067\u2068\u2069)"},
        {"neighbours of the bidi controls stay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"invalid UTF-8", "1.8\xff\xc0\xaf", "1.8\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short before a control", "\xe2\x82\x1b", "\xef\xbf\xbd\\x1b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

}  // namespace
}  // namespace pellaro::util
