#pragma once
// The instance's game patch ("patches/net.minecraft.json"): the game vendor's launch JSON of one
// game version rewritten into the MultiMC/Prism component patch format, with the loader profile's
// extra JVM arguments. Runs on the install task's thread; the functions keep no state.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "net/manifest.hpp"
#include "net/meta.hpp"

namespace pellaro::actions::prism_pack {

// Fetches the vanilla launch JSON of `game_version` (manifest::fetch_launch_json with
// `generation` unchanged) and converts it with convert_launch_json(). Fails with the fetch's error
// or the conversion's.
Result<std::string> get_mmc_launch_json(const net::MinecraftVersion& game_version,
                                        net::Generation generation, std::string_view lwjgl_version,
                                        const nlohmann::ordered_json& loader_profile);

// The "net.minecraft" patch, pretty-printed with two spaces. Keys of vanilla that are absent or
// null ("assetIndex", "mainClass", "releaseTime", "type") are left out rather than written as
// null. Fails when `vanilla_text` is not JSON, when its "downloads"."client" is not an object or
// its "libraries" not an array (naming `game_version_id`), when `lwjgl_version` is empty, or when
// the result cannot be serialized.
Result<std::string> convert_launch_json(std::string_view vanilla_text,
                                        std::string_view game_version_id,
                                        std::string_view lwjgl_version,
                                        const nlohmann::ordered_json& loader_profile);

}  // namespace pellaro::actions::prism_pack
