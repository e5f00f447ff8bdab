#pragma once
// The Unix systems whose conventions differ where this program meets them: where the official
// launcher keeps its folder, which program holds the clipboard. Code that differs takes the
// flavour as a parameter, so that a test on Linux checks the macOS answers as well; the build's
// own flavour is the one constant below.

namespace pellaro::util {

enum class PosixFlavour {
    generic_unix,  // Linux and the BSDs: freedesktop conventions, X11 or Wayland
    macos,
};

// The flavour of the system this program is built for.
#if defined(__APPLE__)
inline constexpr PosixFlavour k_posix_flavour = PosixFlavour::macos;
#else
inline constexpr PosixFlavour k_posix_flavour = PosixFlavour::generic_unix;
#endif

}  // namespace pellaro::util
