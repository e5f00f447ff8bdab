#pragma once
// The intermediary generations of the metadata service, and the name that a vanilla profile gets
// for one: what both the loader profiles and the vanilla launch JSONs are named by.

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "net/records.hpp"

namespace pellaro::net {

Result<IntermediaryGenerations> fetch_intermediary_generations();

// The given generation, or else the stable generation that the service reports now.
Result<std::uint32_t> resolve_generation(Generation generation);

// "{version}-gen{generation}"; asks for the stable generation when none is given.
Result<std::string> vanilla_profile_name(std::string_view version, Generation generation);

}  // namespace pellaro::net
