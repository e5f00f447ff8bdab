/*
 * Reads the manifest of a jar and provides the text helpers that go with it: the repository path
 * of a maven coordinate, the wrapping of manifest lines and the trimming of values.
 * read_jar_manifest_attribute opens the jar read-only, checks how the manifest entry is stored,
 * reads it whole into memory and then scans it line by line. read_manifest works on an archive the
 * caller has already opened and keeps open. Failures come back as a Result whose text names the
 * jar, label, path, coordinate or attribute concerned.
 */
#include "actions/server/artifact.hpp"

#include <zip.h>

#include <cstdint>
#include <memory>

#include "actions/zip_archive.hpp"
#include "i18n/i18n.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

// Counted in characters by wrap_manifest_line, without the line break; the leading space of a
// continuation line is included.
constexpr std::size_t k_manifest_line_length = 72;

// unique_ptr calls this only for a non-null entry, so a failed zip_fopen never reaches zip_fclose.
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

InstallerError jar_error(const std::filesystem::path& jar, std::string_view why) {
    return InstallerError(util::path_text(jar) + ": " + std::string(why));
}

// UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9), A9 masked with C0 gives 80 and
// matches, while the lead byte C3 gives C0 and does not.
bool is_continuation_byte(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

Result<ZipArchive> open_jar(const std::filesystem::path& jar) {
    TRY_ASSIGN(const std::string name, path_bytes(jar));
    auto archive = open_archive(name, ZIP_RDONLY);
    if (!archive) {
        // The archive error is rewrapped so that the message starts with the jar's path.
        return fail(jar_error(jar, archive.error().message()));
    }
    return std::move(*archive);
}

// Only the methods every jar tool reads: a manifest that one of them cannot read is refused here
// too. A missing manifest is left to the reader, which names it.
Status check_manifest_method(const std::filesystem::path& jar, zip_t* archive) {
    // The raw flag compares the name with the bytes stored in the archive, without guessing an
    // encoding. read_manifest opens the entry with the same flag, so both look the name up in the
    // same way.
    zip_int64_t index = zip_name_locate(archive, k_jar_manifest_name.data(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        return {};
    }
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        return fail(jar_error(jar, zip_strerror(archive)));
    }
    // libzip marks in `valid` which fields it filled in, so each method is compared only when its
    // bit is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        return fail(jar_error(jar, zip_error_text(ZIP_ER_ENCRNOTSUPP)));
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method != ZIP_CM_STORE &&
        stat.comp_method != ZIP_CM_DEFLATE) {
        return fail(jar_error(jar, zip_error_text(ZIP_ER_COMPNOTSUPP)));
    }
    return {};
}

// The archive stays open in this scope until the text has been read, because the entry is read
// through it.
Result<std::string> read_manifest_text(const std::filesystem::path& jar) {
    TRY_ASSIGN(ZipArchive archive, open_jar(jar));
    TRY(check_manifest_method(jar, archive.get()));
    return read_manifest(archive.get(),
                         util::path_text(jar) + ": " + std::string(k_jar_manifest_name));
}

}  // namespace

// Builds the relative path of the jar in a maven repository. org.example:lib:1.2 becomes
// org/example/lib/1.2/lib-1.2.jar: dots turn into slashes in the group only, so those of the
// version survive.
Result<std::string> split_artifact(std::string_view name) {
    std::size_t first = name.find(':');
    // When the first colon is missing, npos is passed on instead of searching from npos + 1, which
    // would wrap round to 0.
    std::size_t second = first == std::string_view::npos ? first : name.find(':', first + 1);
    if (second == std::string_view::npos) {
        return fail("Invalid maven coordinate (want group:artifact:version): " + std::string(name));
    }
    std::string group(name.substr(0, first));
    std::string_view artifact = name.substr(first + 1, second - first - 1);
    std::string_view version = name.substr(second + 1);
    for (char& c : group) {
        if (c == '.') {
            c = '/';
        }
    }
    std::string path = group + "/" + std::string(artifact) + "/" + std::string(version) + "/";
    path += std::string(artifact) + "-" + std::string(version) + ".jar";
    return path;
}

std::string wrap_manifest_line(std::string_view line) {
    std::string out;
    std::size_t count = 0;
    // `i` moves by whole characters, a lead byte plus its continuation bytes, so a break never
    // falls inside a multi-byte character.
    for (std::size_t i = 0; i < line.size();) {
        std::size_t end = i + 1;
        while (end < line.size() && is_continuation_byte(static_cast<unsigned char>(line[end]))) {
            ++end;
        }
        std::string_view character = line.substr(i, end - i);
        out += character;
        ++count;
        i = end;
        if (count == k_manifest_line_length) {
            out += "\r\n ";
            // The space that opens the continuation line already takes one place. A line of 100
            // letters is split into 72, then a space and the remaining 28.
            count = 1;
            if (character == " ") {
                out += ' ';
                count = 2;
            }
        }
    }
    return out;
}

Result<std::string> read_jar_manifest_attribute(const std::filesystem::path& jar,
                                                std::string_view attribute) {
    // Including ": " in the key keeps a longer name with the same beginning from matching. The
    // comparison is case-sensitive and the first matching line wins.
    const std::string key = std::string(attribute) + ": ";
    TRY_ASSIGN(std::string text, read_manifest_text(jar));
    std::string_view rest = text;
    for (;;) {
        std::size_t lf = rest.find('\n');
        // Without a further line feed `lf` is npos and the piece is the whole remainder, so a last
        // line lacking a line break is still examined before the loop ends.
        std::string_view piece = rest.substr(0, lf);
        if (piece.starts_with(key)) {
            return std::string(trim_ascii_whitespace(piece.substr(key.size())));
        }
        if (lf == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(lf + 1);
    }
    return fail(i18n::translate("server.error.failed_to_find_manifest_attribute",
                                {{"attribute", std::string(attribute)}}));
}

Result<std::string> read_manifest(zip_t* archive, std::string_view label) {
    EntryPtr entry(zip_fopen(archive, k_jar_manifest_name.data(), ZIP_FL_ENC_RAW));
    if (!entry) {
        return fail(std::string(label) + ": " + zip_strerror(archive));
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        // zip_fread returns the number of bytes read, 0 at the end of the entry and a negative
        // value on error, so a broken entry fails instead of yielding shortened text.
        zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) {
            return fail(std::string(label) + ": " + zip_file_strerror(entry.get()));
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (!util::is_valid_utf8(text)) {
        return fail(std::string(label) + " is not valid UTF-8");
    }
    return text;
}

// Turns the exception of the util conversion into a failed Result, so that open_jar can pass it on
// with TRY_ASSIGN.
Result<std::string> path_bytes(const std::filesystem::path& path) {
    try {
        return util::path_bytes(path);
    } catch (const std::exception&) {
        return fail("A file name that is not Unicode text: " + util::path_text(path));
    }
}

// The set includes the carriage return, which removes the one left on a value when a CRLF manifest
// is split at line feeds.
std::string_view trim_ascii_whitespace(std::string_view text) {
    return util::trim(text, " \t\n\f\r");
}

}  // namespace pellaro::actions::server
