# Finds the libraries and makes the targets the build links against. A native build uses Debian's
# packages; a Windows build uses the static libraries and staged headers that scripts/third-party
# puts in PELLARO_THIRD_PARTY_PREFIX (or, without one, a package manager's), and the system's own
# CNG for digests.
# Besides the libraries' own target names it defines pellaro::crypto (digests, Base64) and
# pellaro::zip (libzip) and pellaro::os (the system's own libraries beyond the C runtime).
option(PELLARO_STATIC "Linux: one fully static executable (libraries from scripts/third-party)" OFF)
# A program that carries its own TLS library cannot know where the system keeps CA certificates.
# On macOS that is /etc/ssl/cert.pem (the system's own TLS library reads the Keychain instead).
if(PELLARO_STATIC OR APPLE)
  set(pellaro_carries_tls ON)
else()
  set(pellaro_carries_tls OFF)
endif()
option(PELLARO_PROBE_CA_BUNDLES "Find the system's CA certificates at the distributions' known places"
       ${pellaro_carries_tls})
find_package(Threads REQUIRED)
find_package(Java 17 REQUIRED COMPONENTS Development)

# Header-only libraries, staged by scripts/third-party from Debian's packages into an include
# folder of their own, for a target that must see no other header of the build machine.
function(pellaro_staged_header_libraries)
  set(staged "${PELLARO_THIRD_PARTY_PREFIX}/include")
  foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 spdlog::spdlog date::date)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${staged}")
  endforeach()
  set_target_properties(spdlog::spdlog PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;FMT_HEADER_ONLY")
endfunction()

# A build whose libraries must come from scripts/third-party's prefix (static Linux, macOS): the
# prefix is searched first, and OpenSSL is taken as static archives. A macro, so that the search
# path reaches the including file.
macro(pellaro_require_third_party_prefix build)
  set(PELLARO_THIRD_PARTY_PREFIX "" CACHE PATH "Prefix of the libraries built by scripts/third-party")
  if(NOT PELLARO_THIRD_PARTY_PREFIX)
    message(FATAL_ERROR "A ${build} build needs -DPELLARO_THIRD_PARTY_PREFIX (see scripts/package)")
  endif()
  list(PREPEND CMAKE_PREFIX_PATH "${PELLARO_THIRD_PARTY_PREFIX}")
  set(OPENSSL_USE_STATIC_LIBS ON)
endmacro()

if(WIN32)
  set(PELLARO_THIRD_PARTY_PREFIX "" CACHE PATH "Prefix of the libraries built by scripts/third-party")
  # zlib's static archive, not the import library of its DLL beside it.
  set(ZLIB_USE_STATIC_LIBS ON)
  if(PELLARO_THIRD_PARTY_PREFIX)
    list(PREPEND CMAKE_PREFIX_PATH "${PELLARO_THIRD_PARTY_PREFIX}")
    find_package(CURL CONFIG REQUIRED)
    find_package(libzip CONFIG REQUIRED)
    pellaro_staged_header_libraries()
    # One .exe with the C++ runtime and winpthread inside: nothing to install beside it.
    add_link_options(-static -static-libgcc -static-libstdc++)
  else()
    # A native Windows build with a package manager's libraries (vcpkg.json).
    find_package(CURL CONFIG REQUIRED)
    find_package(libzip CONFIG REQUIRED)
    find_package(nlohmann_json CONFIG REQUIRED)
    find_package(CLI11 CONFIG REQUIRED)
    find_package(spdlog CONFIG REQUIRED)
    find_package(date CONFIG REQUIRED)
  endif()
  add_library(pellaro::crypto INTERFACE IMPORTED)
  set_target_properties(pellaro::crypto PROPERTIES INTERFACE_LINK_LIBRARIES "bcrypt;crypt32")
  add_library(pellaro::zip ALIAS libzip::zip)
  add_library(pellaro::os INTERFACE IMPORTED)
  set_target_properties(pellaro::os PROPERTIES INTERFACE_LINK_LIBRARIES "shell32;user32")
  # UTF-16 system calls throughout; Windows 10 is the oldest system served.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
elseif(PELLARO_STATIC)
  include(cmake/static_linux.cmake)
elseif(APPLE)
  include(cmake/macos.cmake)
else()
  find_package(PkgConfig REQUIRED)
  find_package(CURL REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(spdlog REQUIRED)
  find_package(date REQUIRED)
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(pellaro::crypto ALIAS OpenSSL::Crypto)
  add_library(pellaro::zip ALIAS PkgConfig::LIBZIP)
  add_library(pellaro::os INTERFACE IMPORTED)
endif()
