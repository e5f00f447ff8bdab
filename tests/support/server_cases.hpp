#pragma once
// Cases shared by every layer that starts a server (the action, the launch jar under the JVM, the
// whole command), so that what one layer gets right and another gets wrong shows up as the same
// case failing in one place and passing in the other.

#include <ostream>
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

// What a server folder holds when a run starts, and whether the run may start that server at
// once (an install of the asked version is there) or must install first.
enum class LaunchJarBefore { same_version, other_version, torn };

struct RunAgainCase {
    std::string name;
    LaunchJarBefore before;
    bool started_at_once;
};

// How a case is named in test listings (instead of its bytes).
inline void PrintTo(const RunAgainCase& c, std::ostream* out) {
    *out << c.name;
}

inline const std::vector<RunAgainCase>& run_again_cases() {
    static const std::vector<RunAgainCase> cases = {
        {"SameVersion", LaunchJarBefore::same_version, true},
        {"OtherVersion", LaunchJarBefore::other_version, false},
        {"TornLaunchJar", LaunchJarBefore::torn, false},
    };
    return cases;
}

}  // namespace pellaro::testing
