#include "util/utf8.hpp"

#include <cstddef>

namespace pellaro::util {
namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or the length of the longest prefix of one that
// must be replaced as a whole (at least 1) with `valid` false.
std::size_t sequence_length(std::string_view bytes, std::size_t at, bool& valid) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    valid = false;
    std::size_t length = 0;
    // These bounds apply to the second byte only; some lead bytes narrow them below, and later
    // bytes take the full 0x80-0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        valid = true;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        // A stray continuation byte, 0xC0, 0xC1 or anything above 0xF4 can start no sequence, so
        // it is replaced alone.
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) {
            // The text ends mid-sequence: a final E2 82 returns 2 and becomes one replacement, not
            // two.
            return i;
        }
        const unsigned char next = byte(at + i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            // The byte that does not fit is left out of the length, because it may start a
            // sequence itself: E2 41 returns 1 and the "A" survives.
            return i;
        }
    }
    valid = true;
    return length;
}

// The escape of the bidirectional-text control that `text` starts with (U+202A to U+202E, the
// embeddings and overrides, and U+2066 to U+2069, the isolates), or nothing. Shown raw they
// reorder the rest of the line, so that a listing or an error line reads other than it is.
std::string_view bidi_control(std::string_view text) {
    static constexpr std::string_view k_escapes[] = {"\\u202a", "\\u202b", "\\u202c",
                                                     "\\u202d", "\\u202e", "\\u2066",
                                                     "\\u2067", "\\u2068", "\\u2069"};
    if (text.size() < 3 || text[0] != '\xE2') {
        return {};
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (second == 0x80 && third >= 0xAA && third <= 0xAE) {
        return k_escapes[third - 0xAA];
    }
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) {
        return k_escapes[5 + (third - 0xA6)];
    }
    return {};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        bool valid = true;
        at += sequence_length(bytes, at, valid);
        if (!valid) {
            return false;
        }
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    // Only a first guess: a single bad byte grows to the three bytes of the replacement.
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        bool valid = true;
        const std::size_t length = sequence_length(bytes, at, valid);
        if (valid) {
            text.append(bytes.substr(at, length));
        } else {
            text.append(k_replacement);
        }
        at += length;
    }
    return text;
}

std::string printable(std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    const std::string valid = utf8_lossy(text);
    std::string shown;
    shown.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        // In well-formed text 0xC2 always leads a two-byte sequence; 0x80-0x9F after it is C1.
        const bool c1 = byte == 0xC2 && i + 1 < valid.size() &&
                        static_cast<unsigned char>(valid[i + 1]) <= 0x9F;
        if (const std::string_view bidi = bidi_control(std::string_view(valid).substr(i));
            !bidi.empty()) {
            shown += bidi;
            i += 2;
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += {'\\', 'x', k_hex[byte >> 4U], k_hex[byte & 0x0FU]};
        } else if (c1) {
            const auto next = static_cast<unsigned char>(valid[++i]);
            shown += {'\\', 'u', '0', '0', k_hex[next >> 4U], k_hex[next & 0x0FU]};
        } else {
            shown += valid[i];
        }
    }
    return shown;
}

std::string path_text(const std::filesystem::path& path) {
    try {
        const std::u8string text = path.u8string();
        return utf8_lossy(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const std::exception&) {
        // A Windows name with an unpaired surrogate has no UTF-8 form.
        return utf8_lossy(path.string());
    }
}

std::filesystem::path path_from_utf8(std::string_view text) {
    const std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
    // The char8_t string makes the path read its input as UTF-8 on every platform; a plain char
    // string would go through the code page on Windows.
    return std::filesystem::path(std::u8string(valid.begin(), valid.end()));
}

// An exception from the conversion reaches the caller, unlike in path_text.
std::string path_bytes(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pellaro::util
