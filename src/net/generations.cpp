/*
 * Asks the metadata service for its intermediary generations and names vanilla profiles by one; a
 * given generation needs no request, otherwise the stable one is fetched anew on each call.
 */
#include "net/generations.hpp"

#include "net/endpoints.hpp"
#include "net/http.hpp"

namespace pellaro::net {

Result<IntermediaryGenerations> fetch_intermediary_generations() {
    return get_json<IntermediaryGenerations>(endpoints().meta +
                                             "/v3/versions/intermediary_generations");
}

Result<std::uint32_t> resolve_generation(Generation generation) {
    if (generation) {
        return *generation;
    }
    TRY_ASSIGN(const IntermediaryGenerations generations, fetch_intermediary_generations());
    return generations.stable;
}

// "1.21" with generation 2 gives "1.21-gen2"; a failed lookup is returned as the error.
Result<std::string> vanilla_profile_name(std::string_view version, Generation generation) {
    TRY_ASSIGN(const std::uint32_t resolved, resolve_generation(generation));
    return std::string(version) + "-gen" + std::to_string(resolved);
}

}  // namespace pellaro::net
