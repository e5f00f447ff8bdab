/*
 * Keeps the HTTP client's answers by URL in one process-wide state, writes them out as a zip
 * archive, and loads such an archive back to answer requests. On the way out, write_bundle() takes
 * the recorded map, index_of() turns it into the JSON index and a set of named bodies, and
 * archive_bytes() packs both in memory before the file is written. On the way in, read_bundle()
 * opens the file, checks entry names, index and total size in that order, then loads each body and
 * compares its digest. The result is installed in the state only once the whole bundle has passed.
 * The hooks at the end consult that state under its mutex.
 */
#include "net/bundle.hpp"

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <regex>

#include "net/json_parse.hpp"
#include "util/crypto.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::net {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Written into the index and compared on reading; an index without the field reads as 0 and is
// refused.
constexpr int k_format = 1;
constexpr std::string_view k_bodies = "bodies/";
// 1980-01-01 00:00:00, the earliest time a zip entry holds, and the same file bits for every entry.
constexpr zip_uint16_t k_dos_time = 0x0000;
// The DOS date packs years since 1980 from bit 9, the month from bit 5 and the day in the low
// bits, so this is 32 + 1 = 33.
constexpr zip_uint16_t k_dos_date = (0 << 9) | (1 << 5) | 1;
// For entries marked as Unix, the file mode sits in the upper 16 bits: a regular file with
// permissions 0644.
constexpr zip_uint32_t k_file_attributes = 0100644u << 16;
constexpr zip_uint32_t k_deflate_level = 6;

struct Answer {
    long status = 200;
    std::string content_type;
    Bytes body;
};

// A loaded bundle: the file and made_for serve only the error for an unanswered URL, while answers
// holds the checked bodies in memory, so the file is not read again.
struct Replay {
    fs::path file;
    std::vector<std::string> made_for;
    std::map<std::string, Answer, std::less<>> answers;
};

// The mutex guards both members. An engaged but empty recorded map means that recording has
// started and nothing has arrived yet, which differs from not recording at all.
struct State {
    std::mutex mutex;
    std::optional<std::map<std::string, Answer, std::less<>>> recorded;
    std::optional<Replay> replay;
};

State& state() {
    static State instance;
    return instance;
}

std::string file_text(const fs::path& file) {
    return util::path_text(file);
}

InstallerError damaged(const fs::path& file, const std::string& why) {
    return InstallerError("The bundle " + file_text(file) + " cannot be used: " + why);
}

// --- Writing

using ArchivePtr = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The source belongs to this function until zip_file_add() succeeds; from then on the archive
// frees it. That is why only the failed add frees it by hand, and the later failure does not.
Status add_entry(zip_t* archive, const std::string& name, std::string_view bytes) {
    // The bytes outlive the archive: libzip reads them when the archive is closed.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr) {
        return fail(zip_strerror(archive));
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(zip_strerror(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Time, attributes and compression are set explicitly because the archive's bytes must not
    // depend on the moment or the system of writing.
    if (zip_file_set_dostime(archive, at, k_dos_time, k_dos_date, 0) < 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, k_file_attributes) < 0 ||
        zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, k_deflate_level) < 0) {
        return fail(zip_strerror(archive));
    }
    return {};
}

// Builds the archive in a growing memory buffer and reads the finished bytes back from it. The
// map's order becomes the order of the entries.
Result<std::string> archive_bytes(const std::map<std::string, std::string_view>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* raw = memory != nullptr ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    if (raw == nullptr) {
        // The text is copied into the error before zip_error_fini(), which may free it. A failed
        // open leaves the source with the caller, hence the free below.
        InstallerError failure(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (memory != nullptr) {
            zip_source_free(memory);
        }
        return fail(std::move(failure));
    }
    zip_error_fini(&error);
    // The opened archive owns one reference to the source and drops it when closed. This second
    // reference keeps the buffer alive so that it can be read afterwards; kept releases it on
    // every path out.
    zip_source_keep(memory);
    const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kept(memory, zip_source_free);
    ArchivePtr archive(raw, zip_discard);
    for (const auto& [name, bytes] : entries) {
        TRY(add_entry(archive.get(), name, bytes));
    }
    if (zip_close(archive.get()) < 0) {
        return fail(zip_strerror(archive.get()));
    }
    // A successful zip_close() has already freed the archive, so the pointer must let go or its
    // deleter would free it again. After a failed close the archive still exists, and the deleter
    // discards it.
    archive.release();
    std::string bytes;
    if (zip_source_open(memory) < 0) {
        return fail(zip_error_strerror(zip_source_error(memory)));
    }
    char chunk[65536];
    zip_int64_t got = 0;
    while ((got = zip_source_read(memory, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    zip_source_close(memory);
    if (got < 0) {
        return fail(zip_error_strerror(zip_source_error(memory)));
    }
    return bytes;
}

// Fills bodies with views into answers, so answers must stay alive and unchanged until the archive
// is built. Two URLs with the same body give two index items but one entry, since emplace()
// ignores a name already present.
Json index_of(const std::map<std::string, Answer, std::less<>>& answers,
              const std::vector<std::string>& made_for,
              std::map<std::string, std::string_view>& bodies) {
    Json list = Json::array();
    for (const auto& [url, answer] : answers) {
        const std::string sha256 = util::digest_hex(util::DigestKind::sha256, answer.body);
        bodies.emplace(std::string(k_bodies) + sha256, answer.body);
        list.push_back(Json{{"url", url},
                            {"status", answer.status},
                            {"content_type", answer.content_type},
                            {"size", answer.body.size()},
                            {"sha256", sha256}});
    }
    return Json{{"format", k_format}, {"made_for", made_for}, {"answers", std::move(list)}};
}

// --- Reading

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The archive reads straight from bytes without copying them, so the caller must keep that string
// alive and unmodified for as long as the archive is open.
Result<ArchivePtr> open_bundle(const fs::path& file, const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source != nullptr
                         ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error)
                         : nullptr;
    if (archive == nullptr) {
        InstallerError failure =
            damaged(file, std::string("not a zip file (") + zip_error_strerror(&error) + ")");
        zip_error_fini(&error);
        if (source != nullptr) {
            zip_source_free(source);
        }
        return fail(std::move(failure));
    }
    zip_error_fini(&error);
    return ArchivePtr(archive, zip_discard);
}

// The entry `name` whole, when its size is `size` (checked before it is read).
Result<std::string> read_entry(const fs::path& file, zip_t* archive, const std::string& name,
                               std::optional<std::uint64_t> size) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), ZIP_FL_ENC_RAW, &stat) < 0) {
        return fail(damaged(file, "it has no entry " + name));
    }
    // The index is read without an expected size, so only the upper limit applies to it. A body
    // must have exactly the size that its index item gives, and this is settled before the buffer
    // is allocated.
    if ((size && stat.size != *size) || stat.size > k_max_bundle_bytes) {
        return fail(damaged(file, name + " is " + std::to_string(stat.size) +
                                      " bytes, the index says " +
                                      (size ? std::to_string(*size) : std::string("less"))));
    }
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
        zip_fopen(archive, name.c_str(), ZIP_FL_ENC_RAW), zip_fclose);
    if (!entry) {
        return fail(damaged(file, name + ": " + zip_strerror(archive)));
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    // One call must deliver the whole entry: a short count is treated as a failure just like -1.
    if (zip_fread(entry.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
        return fail(damaged(file, name + ": " + zip_file_strerror(entry.get())));
    }
    return bytes;
}

// The whole name must match, with exactly 64 lowercase hex digits: uppercase digits, a longer name
// or a further slash are refused.
bool is_body_name(std::string_view name) {
    static const std::regex body("bodies/[0-9a-f]{64}");
    return std::regex_match(name.begin(), name.end(), body);
}

// Every entry is the index or a body: nothing else (no path of its own) may be in a bundle.
Status check_names(const fs::path& file, zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // A name that cannot be read becomes empty text, which matches neither allowed form and is
        // therefore refused.
        const std::string_view text = name != nullptr ? name : "";
        if (text != k_bundle_index && !is_body_name(text)) {
            return fail(
                damaged(file, "it holds an entry that no bundle has: " + util::printable(text)));
        }
    }
    return {};
}

// Turns one index item into an answer with its body. Presence and type of each field are tested
// before its value is taken, because operator[] on a const object requires the key to exist. A
// negative size is refused, as it does not parse as an unsigned number.
Result<Answer> answer_of(const fs::path& file, zip_t* archive, const Json& item) {
    const auto* url = item.is_object() && item.contains("url") ? &item["url"] : nullptr;
    if (url == nullptr || !url->is_string() || !item.contains("sha256") ||
        !item["sha256"].is_string() || !item.contains("size") ||
        !item["size"].is_number_unsigned() || !item.contains("status") ||
        !item["status"].is_number_integer() || !item.contains("content_type") ||
        !item["content_type"].is_string()) {
        return fail(
            damaged(file, "an answer in its index lacks a field or has one of another type"));
    }
    const std::string sha256 = item["sha256"].get<std::string>();
    const std::string name = std::string(k_bodies) + sha256;
    // The digest comes from the index, so its form is checked before it is used as an entry name.
    if (!is_body_name(name)) {
        return fail(damaged(
            file, "the answer for " + url->get<std::string>() + " names no body of a bundle"));
    }
    Answer answer{item["status"].get<long>(), item["content_type"].get<std::string>(), {}};
    TRY_ASSIGN(answer.body, read_entry(file, archive, name, item["size"].get<std::uint64_t>()));
    if (util::digest_hex(util::DigestKind::sha256, answer.body) != sha256) {
        return fail(damaged(file, name + " (the answer for " + url->get<std::string>() +
                                      ") does not match its SHA-256"));
    }
    return answer;
}

// The bodies together, as the index gives their sizes, are held in memory: a bundle that claims
// more than any install needs is refused before one is inflated.
Status check_sizes(const fs::path& file, const Json& answers) {
    std::uint64_t total = 0;
    for (const Json& item : answers) {
        const auto* size = item.is_object() && item.contains("size") ? &item["size"] : nullptr;
        if (size == nullptr || !size->is_number_unsigned()) {
            return fail(damaged(file, "an answer in its index has no size"));
        }
        // Each size is capped at one above the limit before adding, so the sum cannot wrap around.
        // A claimed size of 2^64 - 1 counts as 1073741825 and is refused at once, while a total of
        // exactly 1073741824 passes. A body shared by several URLs counts once for each, as each
        // answer holds its own copy.
        total += std::min<std::uint64_t>(size->get<std::uint64_t>(), k_max_bundle_bodies + 1);
        if (total > k_max_bundle_bodies) {
            return fail(damaged(file, "its answers add up to more than " +
                                          std::to_string(k_max_bundle_bodies) + " bytes"));
        }
    }
    return {};
}

// The archive refers to bytes, which is declared first and so outlives it. The returned Replay
// owns copies of everything it needs.
Result<Replay> read_bundle(const fs::path& file) {
    auto bytes = util::read_regular_file(file, static_cast<std::size_t>(k_max_bundle_bytes));
    if (!bytes) {
        return fail(InstallerError::io(bytes.error(), file));
    }
    TRY_ASSIGN(ArchivePtr archive, open_bundle(file, *bytes));
    TRY(check_names(file, archive.get()));
    TRY_ASSIGN(const std::string index_text,
               read_entry(file, archive.get(), std::string(k_bundle_index), std::nullopt));
    auto index = parse_json_strict(index_text);
    // The object test comes first because value() throws on any other JSON type.
    if (!index || !index->is_object() || index->value("format", 0) != k_format ||
        !index->contains("answers") || !(*index)["answers"].is_array()) {
        return fail(damaged(file, "its index is not that of a bundle of this program"));
    }
    Replay replay;
    replay.file = file;
    // This list is used only in an error text, so a missing list or an element that is not text is
    // passed over instead of failing the bundle.
    if (index->contains("made_for") && (*index)["made_for"].is_array()) {
        for (const Json& line : (*index)["made_for"]) {
            if (line.is_string()) {
                replay.made_for.push_back(line.get<std::string>());
            }
        }
    }
    TRY(check_sizes(file, (*index)["answers"]));
    for (const Json& item : (*index)["answers"]) {
        TRY_ASSIGN(Answer answer, answer_of(file, archive.get(), item));
        // emplace() keeps the first answer and reports a repeated URL, which is refused because
        // the index would be ambiguous. Reading the URL here relies on answer_of() having checked
        // it.
        if (!replay.answers.emplace(item["url"].get<std::string>(), std::move(answer)).second) {
            return fail(
                damaged(file, "its index answers " + item["url"].get<std::string>() + " twice"));
        }
    }
    return replay;
}

// Joins the lines with "; ", so "a" and "b" give "a; b"; an empty result is replaced by a general
// phrase so that the error sentence still reads whole.
std::string made_for_text(const Replay& replay) {
    std::string text;
    for (const std::string& line : replay.made_for) {
        text += (text.empty() ? "" : "; ") + line;
    }
    return text.empty() ? std::string("other installs") : text;
}

}  // namespace

// Starting again while recording drops the answers kept so far.
void start_recording() {
    std::lock_guard lock(state().mutex);
    state().recorded.emplace();
}

// The answers are moved out under the lock, and packing and writing happen after it is released,
// so requests are not held up. Recording ends even if a later step fails, and the answers are then
// gone. When nothing was recorded, the bundle has an empty answer list.
Status write_bundle(const fs::path& path, const std::vector<std::string>& made_for) {
    std::map<std::string, Answer, std::less<>> answers;
    {
        std::lock_guard lock(state().mutex);
        if (state().recorded) {
            answers = std::move(*state().recorded);
        }
        state().recorded.reset();
    }
    std::map<std::string, std::string_view> entries;
    TRY_ASSIGN(const std::string index, dump_json(index_of(answers, made_for, entries), 2));
    // Added after the index text exists, since the index needs the digests first. The entry holds
    // a view of index, which must live until archive_bytes() returns.
    entries.emplace(std::string(k_bundle_index), index);
    TRY_ASSIGN(const std::string bytes, archive_bytes(entries));
    if (const std::error_code ec = util::write_whole_file(path, bytes)) {
        return fail(InstallerError::io(ec, path));
    }
    return {};
}

// Reading and checking happen before the lock is taken, so a failure leaves any earlier replay in
// place and other threads are not blocked meanwhile.
Status replay_bundle(const fs::path& path) {
    TRY_ASSIGN(Replay replay, read_bundle(path));
    std::lock_guard lock(state().mutex);
    state().replay = std::move(replay);
    return {};
}

void use_network() {
    std::lock_guard lock(state().mutex);
    state().replay.reset();
    state().recorded.reset();
}

namespace bundle_hooks {

// The outer optional says whether a bundle is in charge, the inner result whether it knows the
// URL; the lookup needs the exact URL text. The response gets its own copy of the body, made under
// the lock, so it stays valid after use_network() drops the replay.
std::optional<Result<HttpResponse>> replayed(std::string_view url) {
    std::lock_guard lock(state().mutex);
    if (!state().replay) {
        return std::nullopt;
    }
    const Replay& replay = *state().replay;
    const auto found = replay.answers.find(url);
    if (found == replay.answers.end()) {
        return fail(InstallerError("The bundle " + file_text(replay.file) +
                                   " holds no answer for " + std::string(url) +
                                   " \u2014 it was made for " + made_for_text(replay)));
    }
    return HttpResponse{found->second.status, "", found->second.content_type, found->second.body};
}

// A repeated URL overwrites its earlier answer, so the bundle holds the last one received.
void received(std::string_view url, const HttpResponse& response) {
    std::lock_guard lock(state().mutex);
    if (state().recorded) {
        (*state().recorded)[std::string(url)] =
            Answer{response.status, response.content_type, response.body};
    }
}

// The answer holds only for the moment of the call: another thread may start or end recording
// right after the lock is released.
bool recording() {
    std::lock_guard lock(state().mutex);
    return state().recorded.has_value();
}

}  // namespace bundle_hooks

}  // namespace pellaro::net
