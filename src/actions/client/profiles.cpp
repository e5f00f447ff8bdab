/*
 * Edits the launcher's profile registry by building its complete new text in memory and then
 * replacing the file. Checks and updates share one path: entry_values() picks the key and values,
 * prepare_change() reads the registry, changes one entry and finds the real file; a check stops
 * there, while an update goes on to write_change(). The new text derives from the file as it was
 * read, so the lock must be held from that read until the commit, or another install's change
 * would be lost. The ordered JSON type keeps the launcher's own keys in their order.
 */
#include "actions/client/profiles.hpp"

#include <date/date.h>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "i18n/i18n.hpp"
#include "net/json_parse.hpp"
#include "resources.hpp"
#include "util/crypto.hpp"
#include "util/files.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::client {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The Microsoft Store build of the launcher keeps its own file; where both exist it is the one in
// use.
constexpr std::array<std::string_view, 2> k_registry_names = {
    "launcher_profiles_microsoft_store.json",
    "launcher_profiles.json",
};

Result<fs::path> find_registry(const fs::path& dir) {
    for (const std::string_view name : k_registry_names) {
        const fs::path candidate = dir / name;
        std::error_code ec;
        // A candidate that cannot be looked up counts as absent, and the next name is tried.
        if (fs::exists(candidate, ec) && !ec) {
            return candidate;
        }
    }
    return fail(i18n::translate("client.error.could_not_find_launcher_profiles_json"));
}

Result<Json> read_registry(const fs::path& file) {
    const auto text = util::read_regular_file(file);
    // A refused link keeps its own error with the path; other read failures and text that is not
    // UTF-8 share one translated message.
    if (!text && text.error() == util::FileError::untrusted_link) {
        return fail(InstallerError::io(text.error(), file));
    }
    if (!text || !util::is_valid_utf8(*text)) {
        return fail(i18n::translate("client.error.failed_to_read_launcher_profiles_json"));
    }
    Json document;
    try {
        document = Json::parse(*text);
    } catch (const Json::exception&) {
        return fail(i18n::translate("client.error.failed_to_parse_launcher_profiles_json"));
    }
    // Callers index document["profiles"] without looking: these two checks guarantee that the key
    // exists and holds an object.
    if (!document.is_object() || !document.contains("profiles")) {
        return fail(i18n::translate("client.error.invalid_launcher_profiles_json"));
    }
    if (!document["profiles"].is_object()) {
        return fail(i18n::translate("client.error.profiles_not_an_object"));
    }
    return document;
}

std::string now_text() {
    return format_utc_time(std::chrono::system_clock::now());
}

// The entry an install writes: under which key, and the values it sets.
struct EntryValues {
    std::string key;
    // A view into the caller's string, which has to outlive these values.
    std::string_view profile_id;
    // Empty means that the install has no say: an entry's existing "gameDir" is left alone.
    std::optional<std::string> game_dir;
};

Result<EntryValues> entry_values(std::string_view profile_id,
                                 const net::MinecraftVersion& game_version, net::LoaderType loader,
                                 std::uint32_t generation, const ProfileSettings& settings) {
    EntryValues values{profile_name(generation, loader, game_version), profile_id, std::nullopt};
    if (settings.name) {
        // Checked here as well because check_profiles() and update_profiles() can be called
        // without resolve_profile_settings().
        TRY(check_profile_name(*settings.name));
        values.key = *settings.name;
    }
    if (settings.game_dir) {
        values.game_dir = util::path_text(*settings.game_dir);
    }
    return values;
}

// Sets what the install decides and nothing else: a key that is there keeps its place.
void set_install_keys(Json& entry, const EntryValues& values) {
    // On an update the name, icon, dates and any other keys survive. An entry with "gameDir" "/a"
    // that is installed again without a game folder still has "/a" afterwards.
    entry["lastVersionId"] = values.profile_id;
    if (values.game_dir) {
        entry["gameDir"] = *values.game_dir;
    }
}

Json new_entry(const EntryValues& values) {
    Json entry = Json::object();
    // A new entry's key and name are the same text. They can part later when the name is edited,
    // and an update still finds the entry by its key.
    entry["name"] = values.key;
    entry["type"] = "custom";
    entry["created"] = now_text();
    entry["lastUsed"] = now_text();
    entry["icon"] = get_icon_string();
    set_install_keys(entry, values);
    return entry;
}

Status add_or_update_entry(Json& profiles, const EntryValues& values) {
    const auto existing = profiles.find(values.key);
    if (existing == profiles.end()) {
        profiles[values.key] = new_entry(values);
        return {};
    }
    // Setting a string key on a number, text or array would throw in the JSON library, so such an
    // entry is refused before it is touched.
    if (!existing->is_object()) {
        return fail(i18n::translate("client.error.cannot_update_profile", {{"name", values.key}}));
    }
    set_install_keys(*existing, values);
    return {};
}

std::size_t count_characters(std::string_view utf8) {
    std::size_t count = 0;
    for (const char byte : utf8) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" (C3 A9) counts
        // once. These are code points: an "e" followed by a combining accent counts as two.
        if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

// The change to make: the complete new text and the real file it replaces.
struct RegistryChange {
    fs::path target;
    std::string text;
};

// The real file, not a symbolic link that points at it, and one this user may change: a registry
// the user made read-only stays as it is, as with a rewrite in place.
Result<fs::path> writable_target(const fs::path& file) {
    auto target = util::real_path(file);
    if (!target) {
        return fail(InstallerError::io(target.error(), file));
    }
    // Opened for writing because replacing a file may need write access to its folder alone, which
    // would let a read-only registry be overwritten. "r+b" neither creates nor truncates, so the
    // probe leaves the content as it is.
    auto probe = util::open_regular_file(*target, "r+b");
    if (!probe) {
        return fail(InstallerError::io(probe.error(), *target));
    }
    std::fclose(*probe);
    return std::move(*target);
}

// Changes nothing on disk. Checks run it and throw the text away, so that a broken registry, an
// entry that cannot be updated or a read-only file shows up before an install removes anything.
Result<RegistryChange> prepare_change(const fs::path& file, const EntryValues& values) {
    TRY_ASSIGN(Json document, read_registry(file));
    TRY(add_or_update_entry(document["profiles"], values));
    TRY_ASSIGN(std::string text, net::dump_json(document));
    TRY_ASSIGN(fs::path target, writable_target(file));
    return RegistryChange{std::move(target), std::move(text)};
}

// The new file keeps the old one's owner, group and permission bits (util::ReplacementFile).
Status write_change(const RegistryChange& change) {
    auto temporary = util::ReplacementFile::create(change.target, ".tmp-");
    if (!temporary) {
        return fail(InstallerError::io(temporary.error(), change.target));
    }
    std::error_code ec = temporary->write(change.text);
    // A failed write skips the commit, so a partly written text does not take the registry's
    // place.
    if (!ec) {
        ec = temporary->commit();
    }
    if (ec) {
        return fail(InstallerError::io(ec, change.target));
    }
    return {};
}

// Beside the registry under the name the user sees, also when the registry is a link.
Result<util::FileLock> lock_registry(const fs::path& file, const WaitForRegistry& on_wait) {
    fs::path lock_file = file;
    // Appended to the file name, not joined as a path part: "launcher_profiles.json" gives
    // "launcher_profiles.json.lock".
    lock_file += ".lock";
    auto lock = util::FileLock::acquire(lock_file, [&] {
        if (on_wait) {
            on_wait(file);
        }
    });
    if (!lock) {
        return fail(InstallerError::io(lock.error(), lock_file));
    }
    return std::move(*lock);
}

}  // namespace

// Also the default key in the registry. The loader version is not part of it, so installing a
// newer loader for the same generation and game version moves the existing entry to the new
// version instead of adding a second one.
std::string profile_name(std::uint32_t generation, net::LoaderType loader,
                         const net::MinecraftVersion& game_version) {
    return "Pellaro Gen" + std::to_string(generation) + " " +
           std::string(net::loader_display_name(loader)) + " " + game_version.id;
}

// The registry's replacement is made beside it: a folder that takes no new file fails here, not
// after the version folders are written.
Status check_replaceable(const fs::path& target) {
    // The probe leaves scope without commit(), so the registry keeps its content.
    auto probe = util::ReplacementFile::create(target, ".tmp-");
    if (!probe) {
        return fail(InstallerError::io(probe.error(), target));
    }
    return {};
}

Status check_profile_name(std::string_view name) {
    if (util::trim(name).empty()) {
        return fail(i18n::translate("client.error.profile_name_blank"));
    }
    // printable() changes exactly the text that is not UTF-8 or holds a control character.
    if (util::printable(name) != name) {
        return fail(i18n::translate("client.error.profile_name_not_printable",
                                    {{"name", "\"" + util::printable(name) + "\""}}));
    }
    // Comes after the UTF-8 check: counting lead bytes gives characters only for valid text.
    if (const std::size_t length = count_characters(name); length > k_max_profile_name) {
        return fail(i18n::translate(
            "client.error.profile_name_too_long",
            {{"length", std::to_string(length)}, {"max", std::to_string(k_max_profile_name)}}));
    }
    return {};
}

Status check_profiles(const fs::path& dir, std::string_view profile_id,
                      const net::MinecraftVersion& game_version, net::LoaderType loader,
                      std::uint32_t generation, ProbeFolder probe,
                      const ProfileSettings& settings) {
    TRY_ASSIGN(const EntryValues values,
               entry_values(profile_id, game_version, loader, generation, settings));
    TRY_ASSIGN(const fs::path file, find_registry(dir));
    // Goes through the whole change in memory; of the result, just the target is used below.
    TRY_ASSIGN(const RegistryChange change, prepare_change(file, values));
    // ProbeFolder::no creates no file, which install() needs before it holds the lock; it asks
    // again with ProbeFolder::yes once it does.
    if (probe == ProbeFolder::no) {
        return {};
    }
    return check_replaceable(change.target);
}

Result<std::optional<RegistryLock>> lock_profiles(const fs::path& dir,
                                                  const WaitForRegistry& on_wait) {
    auto file = find_registry(dir);
    if (!file) {
        // A missing registry is no error here, so that an install without a profile can go on
        // unlocked; one that wants a profile has to check for the empty result.
        return std::nullopt;
    }
    TRY_ASSIGN(util::FileLock lock, lock_registry(*file, on_wait));
    // The path travels with the lock, so that a later update changes the very file that was
    // locked, even if the other registry name appears in the meantime.
    return RegistryLock{std::move(lock), std::move(*file)};
}

Status update_profiles(const RegistryLock& held, std::string_view profile_id,
                       const net::MinecraftVersion& game_version, net::LoaderType loader,
                       std::uint32_t generation, const ProfileSettings& settings) {
    TRY_ASSIGN(const EntryValues values,
               entry_values(profile_id, game_version, loader, generation, settings));
    // Reads the file again instead of taking a document from the caller: what was parsed before
    // the lock was held may be out of date.
    TRY_ASSIGN(const RegistryChange change, prepare_change(held.registry, values));
    return write_change(change);
}

Status update_profiles(const fs::path& dir, std::string_view profile_id,
                       const net::MinecraftVersion& game_version, net::LoaderType loader,
                       std::uint32_t generation, const ProfileSettings& settings,
                       const WaitForRegistry& on_wait) {
    TRY_ASSIGN(const EntryValues values,
               entry_values(profile_id, game_version, loader, generation, settings));
    TRY_ASSIGN(const fs::path file, find_registry(dir));
    // Checked once without the lock too, so that a broken registry gets no lock file beside it.
    TRY(prepare_change(file, values));
    TRY_ASSIGN(util::FileLock lock, lock_registry(file, on_wait));
    const RegistryLock held{std::move(lock), file};
    // `values` served the check above; the other overload works them out anew and rereads the
    // registry, now under the lock.
    return update_profiles(held, profile_id, game_version, loader, generation, settings);
}

Status remove_profile_entries(const RegistryLock& held, const std::vector<std::string>& keys) {
    TRY_ASSIGN(Json document, read_registry(held.registry));
    for (const std::string& key : keys) {
        // Erasing a key that is not there does nothing, so unknown or repeated keys are harmless.
        // The file is rewritten even when no key matched.
        document["profiles"].erase(key);
    }
    TRY_ASSIGN(std::string text, net::dump_json(document));
    TRY_ASSIGN(fs::path target, writable_target(held.registry));
    return write_change(RegistryChange{std::move(target), std::move(text)});
}

Result<std::optional<Registry>> read_profiles(const fs::path& dir, std::uintmax_t max_bytes) {
    auto file = find_registry(dir);
    if (!file) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(*file, ec);
    // A file of exactly max_bytes is accepted. When the size cannot be asked, read_registry()
    // below reports what is wrong with the file.
    if (!ec && size > max_bytes) {
        return fail(InstallerError::io(std::make_error_code(std::errc::file_too_large), *file));
    }
    TRY_ASSIGN(Json document, read_registry(*file));
    return Registry{std::move(*file), std::move(document)};
}

std::string get_icon_string() {
    const std::span<const std::byte> icon = resources::bytes("icon/pellaro.png");
    std::string encoded = util::base64(icon);
    // Base64 pads its last group with up to two "=". inspect.cpp compares this whole string with
    // an entry's "icon", so another image or another padding would stop it from recognizing moved
    // entries written earlier.
    while (!encoded.empty() && encoded.back() == '=') {
        encoded.pop_back();
    }
    return "data:image/png;base64," + encoded;
}

std::string format_utc_time(std::chrono::sys_time<std::chrono::nanoseconds> time) {
    using namespace std::chrono;
    // floor() rounds towards the past, so the fraction is not negative even before 1970: -0.5 s
    // has the floor -1 s and the fraction 0.5 s.
    const auto fraction = time - floor<seconds>(time);
    if (fraction == nanoseconds::zero()) {
        return date::format("%FT%TZ", floor<seconds>(time));
    }
    // The time type's precision sets how many decimals %T prints, so the coarsest type that loses
    // nothing is chosen: none for whole seconds, ".500" for half a second, ".000250" for 250
    // microseconds, and nine digits in the last case.
    if (fraction % milliseconds(1) == nanoseconds::zero()) {
        return date::format("%FT%TZ", floor<milliseconds>(time));
    }
    if (fraction % microseconds(1) == nanoseconds::zero()) {
        return date::format("%FT%TZ", floor<microseconds>(time));
    }
    return date::format("%FT%TZ", time);
}

}  // namespace pellaro::actions::client
