// Linked into the test build of the program only: takes every origin from PELLARO_TEST_ORIGIN, and
// a short stall time-out from PELLARO_TEST_STALL_TIMEOUT_MS (so that fault tests of a stalled
// response end in a second instead of a minute).
#include <chrono>
#include <cstdlib>
#include <string>

#include "net/endpoints.hpp"
#include "net/http.hpp"

namespace {

const bool g_overridden = [] {
    if (const char* origin = std::getenv("PELLARO_TEST_ORIGIN")) {
        std::string base = origin;
        pellaro::net::testing::override_endpoints({base, base, base, base + "/vendor"});
        return true;
    }
    return false;
}();

const bool g_stall_timeout_set = [] {
    const char* text = std::getenv("PELLARO_TEST_STALL_TIMEOUT_MS");
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    const long long milliseconds = std::strtoll(text, &end, 10);
    if (*end != '\0' || milliseconds <= 0) {
        return false;
    }
    pellaro::net::testing::set_stall_timeout(std::chrono::milliseconds(milliseconds));
    return true;
}();

}  // namespace
