# The static Linux build: one executable that needs no library at run time, so that it runs on any
# Linux of its architecture (x86-64, or aarch64 through cmake/aarch64-linux-gnu.cmake), glibc or
# musl, even in an empty root. libcurl (with c-ares, so that names resolve
# without glibc's NSS modules), nghttp2 and libzip come from PELLARO_THIRD_PARTY_PREFIX (made by
# scripts/third-party linux-<arch>-static); OpenSSL and zlib are Debian's own static archives; the
# header-only libraries are Debian's, spdlog and fmt used header-only.
pellaro_require_third_party_prefix(static)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL CONFIG REQUIRED)
find_package(libzip CONFIG REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
# date is used header-only, as its package's own target does; Debian keeps that target's CMake
# files in the build machine's multiarch folder, out of a cross build's sight.
add_library(date::date INTERFACE IMPORTED)
set_target_properties(date::date PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS "ONLY_C_LOCALE=1;HAS_STRING_VIEW=1")
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;FMT_HEADER_ONLY")
add_library(pellaro::crypto ALIAS OpenSSL::Crypto)
add_library(pellaro::zip ALIAS libzip::zip)
add_library(pellaro::os INTERFACE IMPORTED)
# glibc, libstdc++ and libgcc inside the executable too. As a static PIE: its address is randomised,
# and the linker writes the sorted frame index (.eh_frame_hdr) that a plain -static link leaves
# out. Without that index the first C++ exception (CLI11 ends --version and --help with one) has
# the unwinder sort every frame description of the whole program, which costs milliseconds.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-static-pie -Wl,--eh-frame-hdr)
