// split_artifact on arbitrary coordinates: either an error, or a path that ends in ".jar" and
// keeps the version text twice (directory and file name).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "actions/server/artifact.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    auto path = pellaro::actions::server::split_artifact(name);
    if (!path) {
        return 0;
    }
    if (!path->ends_with(".jar")) {
        std::abort();
    }
    std::size_t first = name.find(':');
    std::size_t second = name.find(':', first + 1);
    std::string_view version = name.substr(second + 1);
    std::string_view artifact = name.substr(first + 1, second - first - 1);
    std::string tail = "/" + std::string(artifact) + "/" + std::string(version) + "/" +
                       std::string(artifact) + "-" + std::string(version) + ".jar";
    if (!path->ends_with(tail)) {
        std::abort();
    }
    return 0;
}
