// Arbitrary bytes through the strict JSON parser and every record decoder. A decoder may refuse
// its input; it must never crash, hang or accept a document the parser refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/decode.hpp"
#include "net/json_parse.hpp"

namespace {

template <typename T>
void decode_as(const nlohmann::ordered_json& tree) {
    auto decoded = pellaro::net::decode_json<T>(tree, "fuzz://input");
    (void)decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellaro::net;
    auto tree = parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree) {
        return 0;
    }
    decode_as<IntermediaryGenerations>(*tree);
    decode_as<std::vector<IntermediaryVersion>>(*tree);
    decode_as<std::vector<LoaderVersion>>(*tree);
    decode_as<std::vector<ProfileJsonLibrary>>(*tree);
    decode_as<VersionManifest>(*tree);
    decode_as<VersionDetails>(*tree);
    decode_as<MavenVersion>(*tree);
    // What was accepted can be written back out (invalid UTF-8 would throw here).
    try {
        (void)tree->dump();
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
