/*
 * Checks the rules for paths and file names that come from outside, as tables of inputs with the
 * expected verdicts. For a path, three functions are asked about the same text: the reason it is
 * refused, whether it is safe, and whether it would leave its directory. The answers must agree,
 * with an empty reason meaning safe. Names get a stricter test, since they must be one component,
 * and a further one for length.
 */
#include "util/paths.hpp"

#include <gtest/gtest.h>

namespace pellaro::util {
namespace {

// One path with its expected verdicts. The reason is compared as a whole text, so a change of
// wording in the checked code has to be made here as well.
struct Case {
    std::string_view path;
    std::string_view reason;  // empty: safe
    // Set only for paths that could reach outside. Names Windows merely cannot store are refused
    // too, but do not count as leaving.
    bool leaves = false;
};

// Every case is judged the same on every system: a path from a service may be unpacked on another.
TEST(SafeRelativePath, RefusesWhatLeavesOrWhatWindowsCannotStore) {
    // The rows also fix which reason wins. "C:evil" is reported as absolute, not for its colon,
    // and "a\..\b" for its "..", not for its backslashes. Only the part before the first dot makes
    // a device name, without trailing spaces: "NUL.tar.gz" and "con .txt" are refused, "a.con" is
    // not. In "g/con/1/con-1.jar" the reason names "con", since "con-1.jar" is a plain name. The
    // row with a NUL byte gives its length, because a view made from the literal alone would end
    // at that byte.
    const Case cases[] = {
        // Plain names, also with dots, spaces and letters outside ASCII inside.
        {"1.8.9-gen2", ""},
        {"a/b/c.jar", ""},
        {"./x", ""},
        {"a..b", ""},
        {"a//b", ""},
        {"1.14 Pre-Release 1", ""},
        {"Zo\xC3\xAB M\xC3\xBCller/20w14\xE2\x88\x9E", ""},
        {".hidden", ""},
        {"a/", ""},
        // Names that only look like devices.
        {"console", ""},
        {"nul-1.jar", ""},
        {"com10", ""},
        {"lpt", ""},
        {"xcon", ""},
        {"a.con", ""},
        // Leaving the directory, on this system or on Windows.
        {"", "it is empty", true},
        {"..", "it has a \"..\" component", true},
        {"a/../b", "it has a \"..\" component", true},
        {"a/..", "it has a \"..\" component", true},
        {"a\\..\\b", "it has a \"..\" component", true},
        {"/etc/passwd", "it is absolute", true},
        {"\\x", "it is absolute", true},
        {"C:evil", "it is absolute", true},
        {"c:/evil", "it is absolute", true},
        // Characters.
        {"a\\b", "it holds a backslash"},
        {"a\nb", "it holds a control character"},
        {"a\rb", "it holds a control character"},
        {"a\tb", "it holds a control character"},
        {"a\x1f", "it holds a control character"},
        {std::string_view("a\0b", 3), "it holds a control character"},
        {"a/b:c", "it holds \":\", which Windows does not allow in a name"},
        {"a<b", "it holds \"<\", which Windows does not allow in a name"},
        {"a>b", "it holds \">\", which Windows does not allow in a name"},
        {"a\"b", "it holds \"\"\", which Windows does not allow in a name"},
        {"a|b", "it holds \"|\", which Windows does not allow in a name"},
        {"a?b", "it holds \"?\", which Windows does not allow in a name"},
        {"a*b", "it holds \"*\", which Windows does not allow in a name"},
        // Device names, in any case, with an extension, in any component.
        {"CON", "\"CON\" is a device name on Windows"},
        {"con", "\"con\" is a device name on Windows"},
        {"Prn", "\"Prn\" is a device name on Windows"},
        {"aux.json", "\"aux.json\" is a device name on Windows"},
        {"nul.txt", "\"nul.txt\" is a device name on Windows"},
        {"NUL.tar.gz", "\"NUL.tar.gz\" is a device name on Windows"},
        {"con .txt", "\"con .txt\" is a device name on Windows"},
        {"COM1.jar", "\"COM1.jar\" is a device name on Windows"},
        {"com9", "\"com9\" is a device name on Windows"},
        {"COM0", "\"COM0\" is a device name on Windows"},
        {"lpt1", "\"lpt1\" is a device name on Windows"},
        {"LPT9.x", "\"LPT9.x\" is a device name on Windows"},
        {"COM\xC2\xB9", "\"COM\xC2\xB9\" is a device name on Windows"},
        {"lpt\xC2\xB3.jar", "\"lpt\xC2\xB3.jar\" is a device name on Windows"},
        {"g/con/1/con-1.jar", "\"con\" is a device name on Windows"},
        // Trailing dots and spaces, in any component.
        {"x.", "\"x.\" ends in a dot, which Windows drops"},
        {"...", "\"...\" ends in a dot, which Windows drops"},
        {"a/1./b", "\"1.\" ends in a dot, which Windows drops"},
        {"x ", "\"x \" ends in a space, which Windows drops"},
        {"a /b", "\"a \" ends in a space, which Windows drops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(unsafe_path_reason(c.path), c.reason);
        // Ties the two functions together: a path is safe exactly when no reason is given.
        EXPECT_EQ(is_safe_relative_path(c.path), c.reason.empty());
        EXPECT_EQ(leaves_directory(c.path), c.leaves);
    }
}

// Some texts that pass as part of a path fail as a name: "a/b" has two components, and "." names
// the folder itself, though "./x" is accepted above.
TEST(SafeFileName, IsOneSafeComponentThatFitsAFileSystem) {
    // The two verdicts are separate because a name can be safe and still too long to store. In
    // these rows whatever is storable is also safe.
    struct NameCase {
        std::string name;
        bool safe;
        bool storable;
    };
    // The limit lies between 255 and 256 characters: both names are safe, but only the shorter one
    // is storable. The last rows add a trailing dot or a colon to an otherwise good name.
    const NameCase cases[] = {
        {"plix.jar", true, true},
        {"Pellaro Gen2 Fabric 1.8.9", true, true},
        {std::string(255, 'x'), true, true},
        {std::string(256, 'x'), true, false},
        {"a/b", false, false},
        {".", false, false},
        {"a\\b", false, false},
        {"nul.json", false, false},
        {"Pellaro Gen2 Fabric 1.8.9.", false, false},
        {"Pellaro Gen2 Fabric C:x", false, false},
    };
    for (const NameCase& c : cases) {
        // Cut to 40 characters to keep the long names from filling the log.
        SCOPED_TRACE(c.name.substr(0, 40));
        EXPECT_EQ(is_safe_file_name(c.name), c.safe);
        EXPECT_EQ(is_storable_file_name(c.name), c.storable);
    }
}

}  // namespace
}  // namespace pellaro::util
