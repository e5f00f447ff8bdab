/*
 * Turns a response body into UTF-8. decode_text() takes the encoding from the content type's
 * charset parameter, lets a byte order mark overrule it, and hands the rest to the decoder for
 * that encoding; UTF-8 goes to util::utf8_lossy(). An unknown or missing label means UTF-8, and
 * the UTF-16 decoder puts U+FFFD where units do not fit, so bad input does not stop the decoding.
 * The functions share no changing state.
 */
#include "net/charset.hpp"

#include "util/text.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pellaro::net {
namespace {

enum class Encoding { utf8, windows_1252, utf16le, utf16be };

constexpr char32_t k_replacement = 0xFFFD;

// Labels as web clients know them (case-insensitive). Latin-1 and ASCII are read as
// windows-1252, its superset.
constexpr std::array<std::pair<std::string_view, Encoding>, 26> k_labels{{
    {"utf-8", Encoding::utf8},
    {"utf8", Encoding::utf8},
    {"unicode-1-1-utf-8", Encoding::utf8},
    {"unicode11utf8", Encoding::utf8},
    {"unicode20utf8", Encoding::utf8},
    {"x-unicode20utf8", Encoding::utf8},
    {"ansi_x3.4-1968", Encoding::windows_1252},
    {"ascii", Encoding::windows_1252},
    {"us-ascii", Encoding::windows_1252},
    {"cp1252", Encoding::windows_1252},
    {"cp819", Encoding::windows_1252},
    {"csisolatin1", Encoding::windows_1252},
    {"ibm819", Encoding::windows_1252},
    {"iso-8859-1", Encoding::windows_1252},
    {"iso-ir-100", Encoding::windows_1252},
    {"iso8859-1", Encoding::windows_1252},
    {"iso88591", Encoding::windows_1252},
    {"iso_8859-1", Encoding::windows_1252},
    {"iso_8859-1:1987", Encoding::windows_1252},
    {"l1", Encoding::windows_1252},
    {"latin1", Encoding::windows_1252},
    {"windows-1252", Encoding::windows_1252},
    {"x-cp1252", Encoding::windows_1252},
    {"utf-16le", Encoding::utf16le},
    {"utf-16", Encoding::utf16le},
    {"utf-16be", Encoding::utf16be},
}};

// windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 controls.
constexpr std::array<char16_t, 32> k_windows_1252_high{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only A to Z change, whatever the C locale; std::tolower() would depend on it.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

// The white space that may surround a media type's parameters.
std::string_view trim(std::string_view text) {
    return util::trim(text, " \t\r\n");
}

std::string_view charset_parameter(std::string_view content_type) {
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        std::size_t next = content_type.find(';', at + 1);
        // For the last parameter next is npos, and substr() cuts the oversized length to the end.
        // "text/html; charset=UTF-8" has its ';' at 9, giving "charset=UTF-8" and the value
        // "UTF-8". The first charset found wins.
        std::string_view parameter = trim(content_type.substr(at + 1, next - at - 1));
        std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            lower_ascii(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trim(parameter.substr(equals + 1));
            // A lone quote is both front and back; without the size test, size() - 2 would wrap
            // round.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
        at = next;
    }
    return {};
}

Encoding encoding_of(std::string_view content_type) {
    // Trimmed once more for white space inside the quotes, as in charset=" utf-8 ".
    std::string label = lower_ascii(trim(charset_parameter(content_type)));
    for (const auto& [name, encoding] : k_labels) {
        if (name == label) {
            return encoding;
        }
    }
    return Encoding::utf8;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which both decoders ensure. U+20AC
// takes three bytes: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string decode_windows_1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        // Outside 0x80..0x9F a byte is its own code point: 0xE9 is U+00E9, while 0x80 gives table
        // entry 0, U+20AC.
        char32_t code_point = byte >= 0x80 && byte < 0xA0 ? k_windows_1252_high[byte - 0x80] : byte;
        append_utf8(out, code_point);
    }
    return out;
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size());
    // Needs two bytes from `at`, which the callers check. AC 20 reads as 0x20AC in little-endian
    // order and as 0xAC20 in big-endian.
    auto unit_at = [&](std::size_t at) {
        auto first = static_cast<unsigned char>(bytes[at]);
        auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(little_endian ? first | (second << 8) : (first << 8) | second);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        char16_t unit = unit_at(i);
        i += 2;
        if (unit < 0xD800 || unit > 0xDFFF) {
            append_utf8(out, unit);
        } else if (unit <= 0xDBFF && i + 1 < bytes.size() && unit_at(i) >= 0xDC00 &&
                   unit_at(i) <= 0xDFFF) {
            // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i) - 0xDC00));
            i += 2;
        } else {
            // A surrogate without its partner; i has passed this unit only, so the next one is
            // decoded for itself.
            append_utf8(out, k_replacement);
        }
    }
    // An odd byte at the end cannot form a unit.
    if (i < bytes.size()) {
        append_utf8(out, k_replacement);
    }
    return out;
}

}  // namespace

std::string decode_text(std::string_view body, std::string_view content_type) {
    Encoding encoding = encoding_of(content_type);
    // The mark is removed as well, so that it does not become a U+FEFF at the start of the text.
    if (body.starts_with("\xEF\xBB\xBF")) {
        encoding = Encoding::utf8;
        body.remove_prefix(3);
    } else if (body.starts_with("\xFF\xFE")) {
        encoding = Encoding::utf16le;
        body.remove_prefix(2);
    } else if (body.starts_with("\xFE\xFF")) {
        encoding = Encoding::utf16be;
        body.remove_prefix(2);
    }
    switch (encoding) {
        case Encoding::windows_1252:
            return decode_windows_1252(body);
        case Encoding::utf16le:
            return decode_utf16(body, true);
        case Encoding::utf16be:
            return decode_utf16(body, false);
        case Encoding::utf8:
            break;
    }
    return util::utf8_lossy(body);  // one U+FFFD per maximal invalid subpart
}

}  // namespace pellaro::net
