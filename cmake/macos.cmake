# The macOS build (cmake/zig-macos.cmake): one executable that needs nothing of the system but
# libSystem. libcurl (with OpenSSL, and c-ares for names), nghttp2, libzip, OpenSSL and zlib are
# the static libraries of PELLARO_THIRD_PARTY_PREFIX (scripts/third-party macos-<arch>); libc++ is
# linked in by Zig; the header-only libraries are Debian's, staged into the prefix.
pellaro_require_third_party_prefix(macOS)
set(OPENSSL_ROOT_DIR "${PELLARO_THIRD_PARTY_PREFIX}")
set(ZLIB_USE_STATIC_LIBS ON)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL CONFIG REQUIRED)
find_package(libzip CONFIG REQUIRED)
pellaro_staged_header_libraries()
set_property(TARGET date::date PROPERTY INTERFACE_COMPILE_DEFINITIONS
             "ONLY_C_LOCALE=1;HAS_STRING_VIEW=1")
add_library(pellaro::crypto ALIAS OpenSSL::Crypto)
add_library(pellaro::zip ALIAS libzip::zip)
add_library(pellaro::os INTERFACE IMPORTED)
