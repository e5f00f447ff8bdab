#pragma once
// The official launcher's profile registry (launcher_profiles*.json in its data directory) and
// the program's icon as the registry stores it.
// Synchronous. Installs of this program take turns on the registry through a lock file beside it
// (never removed); a launcher writing the file at the same moment, which takes no such lock, can
// still lose one of the two changes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/manifest.hpp"
#include "net/meta.hpp"
#include "util/files.hpp"

namespace pellaro::actions::client {

// Called once, with the registry's path, when another install holds the registry's lock and
// update_profiles() starts to wait for it.
using WaitForRegistry = std::function<void(const std::filesystem::path& registry)>;

// What an install may choose for its launcher profile besides the versions.
struct ProfileSettings {
    // The entry's key in "profiles" and the "name" of a new entry; absent: "Pellaro
    // Gen<generation> <Fabric|Quilt> <game version id>". Checked with check_profile_name().
    std::optional<std::string> name;
    // The entry's "gameDir", the folder the game keeps its saves, mods and settings in; absent:
    // the launcher's own folder. Written as given: the installer makes it absolute first.
    std::optional<std::filesystem::path> game_dir;
};

// The largest registry read back from a launcher folder: far beyond any launcher's own.
inline constexpr std::uintmax_t k_max_registry_bytes = 64 * 1024 * 1024;

// The longest profile name accepted, in characters (Unicode code points).
inline constexpr std::size_t k_max_profile_name = 256;

// Fails with a catalogue message naming the fault when `name` is empty or only white space, is
// not UTF-8, holds a control character (C0, DEL, C1, the bidirectional-text controls) or is
// longer than k_max_profile_name characters.
Status check_profile_name(std::string_view name);

// Adds the entry named by `settings` (by default "Pellaro Gen<generation> <Fabric|Quilt> <game
// version id>") that starts the version folder `profile_id`, or points an existing entry of that
// key at it (only its "lastVersionId", and with a game folder its "gameDir", change; every other
// key the launcher or the user gave it stays). Uses launcher_profiles_microsoft_store.json when it
// exists, else launcher_profiles.json. Fails with a catalogue message, leaving the file untouched,
// when the name fails check_profile_name(), neither file exists or the file is unreadable, not
// JSON or not shaped as a registry. The new text
// replaces the file in one step (a temporary file renamed over it, same owner, group and
// permission bits), so a failed write never leaves a truncated registry. Reading, changing and
// replacing happen under an exclusive lock on "<registry file name>.lock".
Status update_profiles(const std::filesystem::path& dir, std::string_view profile_id,
                       const net::MinecraftVersion& game_version, net::LoaderType loader,
                       std::uint32_t generation, const ProfileSettings& settings = {},
                       const WaitForRegistry& on_wait = {});

// The registry's lock, held until the object goes, and the registry it guards.
struct RegistryLock {
    util::FileLock lock;
    std::filesystem::path registry;
};

// Takes the lock of the registry in `dir` (as update_profiles() does), for an install that must
// hold it before it changes anything there; none when `dir` has no registry. Fails with the
// system's error when the lock file cannot be opened or locked.
Result<std::optional<RegistryLock>> lock_profiles(const std::filesystem::path& dir,
                                                  const WaitForRegistry& on_wait = {});

// update_profiles() for the holder of `held`, which names the registry.
Status update_profiles(const RegistryLock& held, std::string_view profile_id,
                       const net::MinecraftVersion& game_version, net::LoaderType loader,
                       std::uint32_t generation, const ProfileSettings& settings = {});

// Takes the entries with these keys out of the registry that `held` names, keeping every other
// entry and key in its place, and replaces the file in one step as update_profiles() does. Keys
// that are not there are no error. Fails, leaving the file untouched, as update_profiles() does
// for a registry that cannot be read or written.
Status remove_profile_entries(const RegistryLock& held, const std::vector<std::string>& keys);

// Whether check_profiles() also makes a file beside the registry, which takes away what an
// earlier run left there: only for the holder of the registry's lock, since without it that could
// be the replacement another install is writing.
enum class ProbeFolder { yes, no };

// Fails exactly as update_profiles() with the same arguments would fail now, also when the
// registry cannot be written or (with ProbeFolder::yes) its folder takes no new file beside it,
// and takes no lock: lets an install refuse a broken registry before it touches anything else.
// With ProbeFolder::no it leaves everything as it was.
Status check_profiles(const std::filesystem::path& dir, std::string_view profile_id,
                      const net::MinecraftVersion& game_version, net::LoaderType loader,
                      std::uint32_t generation, ProbeFolder probe,
                      const ProfileSettings& settings = {});

// The registry entry's name: "Pellaro Gen<generation> <Fabric|Quilt> <game version id>".
std::string profile_name(std::uint32_t generation, net::LoaderType loader,
                         const net::MinecraftVersion& game_version);

// A registry file and its document.
struct Registry {
    std::filesystem::path file;
    nlohmann::ordered_json document;  // an object whose "profiles" is an object
};

// The registry in `dir`, chosen, read and checked as update_profiles() does, for a reader that
// changes nothing; none when `dir` has no registry file. A file larger than `max_bytes` fails
// without being read.
Result<std::optional<Registry>> read_profiles(const std::filesystem::path& dir,
                                              std::uintmax_t max_bytes);

// The program's icon as a data URL: "data:image/png;base64," and the PNG in Base64 without
// padding.
std::string get_icon_string();

// `time` as RFC 3339 in UTC: "2024-05-01T12:00:00Z", with a fraction of 3, 6 or 9 digits only
// when it is not zero (the fewest that hold it exactly).
std::string format_utc_time(std::chrono::sys_time<std::chrono::nanoseconds> time);

}  // namespace pellaro::actions::client
