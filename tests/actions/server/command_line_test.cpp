#include "actions/server/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellaro::actions::server {
namespace {

// Splits a command line as the Microsoft C runtime does for main(): the program name up to the
// first space or tab (or between quotes, without escapes), then arguments where 2n backslashes
// before a quote are n backslashes and a delimiting quote, 2n+1 are n and a literal quote, other
// backslashes are literal, and "" inside quotes is a literal quote.
std::vector<std::string> split_like_the_c_runtime(std::string_view line) {
    std::vector<std::string> argv;
    std::size_t at = 0;
    std::string program;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        program = line.substr(1, close - 1);
        at = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            program += line[at++];
        }
    }
    argv.push_back(program);
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        if (at >= line.size()) {
            return argv;
        }
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, '\\');
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
                    argument += line[at++];
                }
            }
        }
        argv.push_back(argument);
    }
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        std::string want;
    };
    const Case cases[] = {
        {"java", {"-jar", "C:\\srv\\a.jar", "nogui"}, R"(java -jar C:\srv\a.jar nogui)"},
        {"C:\\Program Files\\Java\\bin\\java.exe",
         {"-Xmx2G"},
         R"("C:\Program Files\Java\bin\java.exe" -Xmx2G)"},
        {"java", {""}, R"(java "")"},
        {"java", {"", ""}, R"(java "" "")"},
        {"java", {"C:\\My Server\\x.jar"}, R"(java "C:\My Server\x.jar")"},
        {"java", {"C:\\My Server\\"}, R"(java "C:\My Server\\")"},
        {"java", {"a\\\\b"}, R"(java a\\b)"},
        {"java", {"-Dx=\"a b\""}, R"(java "-Dx=\"a b\"")"},
        {"java", {"a\\\"b"}, R"(java "a\\\"b")"},
        {"java", {"tab\there"}, "java \"tab\there\""},
        {"java", {"caf\xc3\xa9 \xe2\x82\xac"}, "java \"caf\xc3\xa9 \xe2\x82\xac\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(windows_command_line(c.program, c.arguments), c.want);
    }
}

// Every argument of up to four characters made of the troublesome ones comes back intact, alone
// and between neighbours.
TEST(WindowsCommandLine, EveryArgumentComesBackIntact) {
    const std::string alphabet = "a \t\"\\";
    std::vector<std::string> arguments{""};
    for (std::size_t start = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = arguments.size();
        for (std::size_t i = start; i < end; ++i) {
            for (const char c : alphabet) {
                arguments.push_back(arguments[i] + c);
            }
        }
        start = end;
    }
    ASSERT_EQ(arguments.size(), 781U);
    const std::string program = "C:\\Program Files\\Java\\bin\\java.exe";
    for (const auto& argument : arguments) {
        SCOPED_TRACE("[" + argument + "]");
        const std::vector<std::string> alone{argument};
        const std::vector<std::string> among{"x", argument, argument, "\\"};
        for (const auto* list : {&alone, &among}) {
            std::vector<std::string> want{program};
            want.insert(want.end(), list->begin(), list->end());
            ASSERT_EQ(split_like_the_c_runtime(windows_command_line(program, *list)), want);
        }
    }
}

}  // namespace
}  // namespace pellaro::actions::server
