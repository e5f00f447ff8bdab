#pragma once
// Decoding a response body to UTF-8 text by the charset of its Content-Type. Thread-safe.

#include <string>
#include <string_view>

namespace pellaro::net {

// `body` decoded by the "charset" parameter of `content_type`: UTF-8 when the header or the
// parameter is missing or names no known encoding; the labels of windows-1252 (which include
// us-ascii, iso-8859-1 and latin1) and of UTF-16LE/BE are known too. A byte order mark decides
// over the label and is dropped. Invalid sequences become U+FFFD; decoding never fails.
std::string decode_text(std::string_view body, std::string_view content_type);

}  // namespace pellaro::net
