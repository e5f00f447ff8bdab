// wrap_manifest_line on arbitrary text: no physical line longer than 72 characters, and removing
// the inserted breaks gives the input back (plus the extra space after a break behind a space).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "actions/server/artifact.hpp"
#include "util/utf8.hpp"

namespace {

// Characters counted as the wrapper counts them: UTF-8 lead bytes (and stray bytes) start one.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (!pellaro::util::is_valid_utf8(line) ||
        line.find_first_of("\r\n") != std::string_view::npos) {
        return 0;
    }
    std::string wrapped = pellaro::actions::server::wrap_manifest_line(line);
    std::string unwrapped;
    std::size_t start = 0;
    for (;;) {
        std::size_t brk = wrapped.find("\r\n ", start);
        std::string_view piece(wrapped.data() + start,
                               (brk == std::string::npos ? wrapped.size() : brk) - start);
        if (characters(piece) + (start == 0 ? 0 : 1) > 72) {
            std::abort();
        }
        // A continuation after a break behind a space carries one extra space.
        if (start != 0 && !unwrapped.empty() && unwrapped.back() == ' ' && !piece.empty() &&
            piece.front() == ' ') {
            piece.remove_prefix(1);
        }
        unwrapped += piece;
        if (brk == std::string::npos) {
            break;
        }
        start = brk + 3;
    }
    if (unwrapped != line) {
        std::abort();
    }
    return 0;
}
