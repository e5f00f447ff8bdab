#pragma once
// UTF-8 <-> UTF-16 at the boundary of Windows system calls. Only the *_win32.cpp files use it:
// everywhere else text is UTF-8 in a std::string. Pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace pellaro::util {

// `utf8` as UTF-16; ill-formed sequences become U+FFFD.
std::wstring widen(std::string_view utf8);

// `utf16` as UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace pellaro::util
