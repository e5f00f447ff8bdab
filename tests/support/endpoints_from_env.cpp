// Linked into the test build of the program only: takes every origin from PELLARO_TEST_ORIGIN.
#include <cstdlib>

#include "net/endpoints.hpp"

namespace {

const bool g_overridden = [] {
    if (const char* origin = std::getenv("PELLARO_TEST_ORIGIN")) {
        std::string base = origin;
        pellaro::net::testing::override_endpoints({base, base, base, base + "/vendor"});
        return true;
    }
    return false;
}();

}  // namespace
