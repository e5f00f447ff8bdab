// Arbitrary bytes as a jar: reading a manifest attribute must fail cleanly or return a value
// without surrounding whitespace; it must never crash or change the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/server/artifact.hpp"

namespace {

std::filesystem::path scratch_jar() {
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("pellaro-fuzz-" + std::to_string(getpid()) + ".jar");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_jar(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* attribute : {"Main-Class", "Minecraft-Version"}) {
        auto value =
            pellaro::actions::server::read_jar_manifest_attribute(scratch_jar(), attribute);
        if (value && !value->empty()) {
            char first = value->front();
            char last = value->back();
            if (first == ' ' || first == '\r' || last == ' ' || last == '\n' || last == '\r') {
                std::abort();
            }
        }
    }
    if (std::filesystem::file_size(scratch_jar()) != size) {
        std::abort();
    }
    return 0;
}
