#pragma once
// The origins of the project's services and of the game vendor's library repository (scheme and
// host, no trailing slash). Fixed at build time; the program never reads them from its
// environment or command line.

#include <string>

namespace pellaro::net {

struct Endpoints {
    std::string meta;              // metadata service
    std::string maven;             // the project's maven repository
    std::string website;           // web site with the game version manifests
    std::string vendor_libraries;  // the game vendor's library repository
};

// The origins in use. Thread-safe to read.
const Endpoints& endpoints();

namespace testing {
// Points the process at a local fixture service. For test programs only; call before the first
// request.
void override_endpoints(Endpoints replacement);
}  // namespace testing

}  // namespace pellaro::net
