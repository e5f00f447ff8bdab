#include "util/paths.hpp"

#include <gtest/gtest.h>

namespace pellaro::util {
namespace {

TEST(SafeRelativePath, RejectsPathsThatLeaveTheirDirectory) {
    struct Case {
        std::string_view path;
        bool safe;
    };
    const Case cases[] = {
        {"1.8.9-gen2", true},          {"a/b/c.jar", true},
        {"./x", true},                 {"a..b", true},
        {"", false},                   {"..", false},
        {"a/../b", false},             {"a\\..\\b", false},
        {"/etc/passwd", false},        {"\\x", false},
        {"C:evil", false},             {"a\nb", false},
        {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(is_safe_relative_path(c.path), c.safe);
    }
    EXPECT_TRUE(is_safe_file_name("plix.jar"));
    EXPECT_FALSE(is_safe_file_name("a/b"));
    EXPECT_FALSE(is_safe_file_name("."));
}

}  // namespace
}  // namespace pellaro::util
