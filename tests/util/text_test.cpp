#include "util/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellaro::util {
namespace {

TEST(ReplaceAll, ReplacesEveryMatchOnceLeftToRight) {
    struct Case {
        std::string_view text;
        std::string_view from;
        std::string_view to;
        std::string_view want;
    };
    const Case cases[] = {
        {"", "a", "b", ""},
        {"abc", "x", "y", "abc"},
        {"a'b'c", "'", "'\\''", "a'\\''b'\\''c"},
        // Matches do not overlap: "aaa" holds one "aa", then a lone "a".
        {"aaa", "aa", "b", "ba"},
        // The replacement is not searched again, even when it contains the needle.
        {"aXa", "a", "aa", "aaXaa"},
        {"\\", "\\", "\\\\", "\\\\"},
        // Removal, and a needle at both ends.
        {"\n\r\nMain\n\r\n", "\n\r\n", "\n", "\nMain\n"},
        {"abab", "ab", "", ""},
        // An empty needle matches nothing.
        {"abc", "", "x", "abc"},
        // Bytes outside ASCII are plain bytes.
        {"Zo\xC3\xAB", "\xC3\xAB", "e", "Zoe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.from));
        EXPECT_EQ(replace_all(c.text, c.from, c.to), c.want);
    }
}

TEST(Trim, RemovesOnlyTheGivenCharactersAtBothEnds) {
    struct Case {
        std::string_view text;
        std::string_view characters;
        std::string_view want;
    };
    const Case cases[] = {
        {"", k_ascii_space, ""},
        {" \t\n\r\f\v", k_ascii_space, ""},
        {"  a b  ", k_ascii_space, "a b"},
        {"\va\f", k_ascii_space, "a"},
        {"a", k_ascii_space, "a"},
        // Inner spaces stay.
        {"\t a \t b \t", k_ascii_space, "a \t b"},
        // A narrower set leaves the other characters in place.
        {"\t a \n", " \n", "\t a"},
        {"\va\v", " \t\n\f\r", "\va\v"},
        // No-break space (U+00A0) is not ASCII space.
        {"\xC2\xA0"
         "a",
         k_ascii_space,
         "\xC2\xA0"
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(trim(c.text, c.characters), c.want);
    }
}

TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"CON", "con", true},
        {"MiXeD-1.jar", "mixed-1.JAR", true},
        {"a", "", false},
        {"ab", "abc", false},
        {"abc", "ab", false},
        // Neighbours of the letter ranges are not letters: "@" / "`", "[" / "{".
        {"@", "`", false},
        {"[", "{", false},
        // Bytes outside ASCII compare exactly: "É" and "é" differ, so do their UTF-8 bytes.
        {"\xC3\x89", "\xC3\xA9", false},
        {"\xC3\xA9", "\xC3\xA9", true},
        {"\xC9", "\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + std::string(c.b));
        EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal);
        EXPECT_EQ(equals_ignoring_ascii_case(c.b, c.a), c.equal);
    }
}

TEST(Join, PutsTheSeparatorBetweenEachTwoParts) {
    struct Case {
        std::vector<std::string> parts;
        std::string_view want;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a, b, c"},
        // Empty parts still get their separators, wherever they stand.
        {{"", "b"}, ", b"},
        {{"a", ""}, "a, "},
        {{"", ""}, ", "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts.size()) + " parts, want \"" + std::string(c.want) +
                     "\"");
        EXPECT_EQ(join(c.parts, ", "), c.want);
    }
}

}  // namespace
}  // namespace pellaro::util
