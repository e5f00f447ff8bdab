#pragma once
// The ways a server ends by itself, shared by every layer that starts one: the action that waits
// for it, the launch jar under the JVM, and the whole command. A status that one layer passes on
// and another loses then shows up as the same case failing in one place and passing in the other.

#include <string>
#include <vector>

namespace pellaro::testing {

struct ServerEnding {
    std::string name;
    int status;  // what the server exits with, and so what whoever started it must end with
};

inline const std::vector<ServerEnding>& server_endings() {
    static const std::vector<ServerEnding> endings = {
        {"clean stop", 0},
        {"crash", 3},
        {"highest status", 255},
    };
    return endings;
}

}  // namespace pellaro::testing
