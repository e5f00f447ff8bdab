// The exit status that a server's end gives the program, on every platform.
#include "actions/server/server_process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pellaro::actions::server {
namespace {

TEST(ServerExitStatus, SignalsCountFrom128AsInAShell) {
    struct Case {
        ServerEnd end;
        int want;
    };
    const Case cases[] = {
        {{ServerEnd::Kind::exited, 0}, 0},
        {{ServerEnd::Kind::exited, 1}, 1},
        {{ServerEnd::Kind::exited, 130}, 130},
        // A Windows status is 32 bits wide and passes on unchanged (here STATUS_CONTROL_C_EXIT).
        {{ServerEnd::Kind::exited, -1073741510}, -1073741510},
        {{ServerEnd::Kind::signalled, 2}, 130},
        {{ServerEnd::Kind::signalled, 9}, 137},
        {{ServerEnd::Kind::signalled, 15}, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.end.number));
        EXPECT_EQ(exit_status(c.end), c.want);
    }
}

}  // namespace
}  // namespace pellaro::actions::server
