/*
 * Holds the process's one set of service origins, built from build-time macros on first use.
 */
#include "net/endpoints.hpp"

#include "build_config.hpp"

namespace pellaro::net {
namespace {

Endpoints& current() {
    static Endpoints e{PELLARO_BUILD_META_URL, PELLARO_BUILD_MAVEN_URL, PELLARO_BUILD_WEBSITE_URL,
                       PELLARO_BUILD_VENDOR_LIBRARIES_URL};
    return e;
}

}  // namespace

const Endpoints& endpoints() {
    return current();
}

// Assigns in place without a lock, so references already taken from endpoints() see the new
// origins.
void testing::override_endpoints(Endpoints replacement) {
    current() = std::move(replacement);
}

}  // namespace pellaro::net
