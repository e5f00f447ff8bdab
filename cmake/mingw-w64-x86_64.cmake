# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads variant, which
# std::thread needs). Libraries come only from MinGW's own root and PELLARO_THIRD_PARTY_PREFIX,
# never from the build machine's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# MinGW's linker otherwise writes the build time into every PE header: the same commit must give
# the same .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(PELLARO_THIRD_PARTY_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PELLARO_THIRD_PARTY_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and GoogleTest's discovery) run under Wine on the build machine.
find_program(PELLARO_WINE wine)
if(PELLARO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PELLARO_WINE}")
endif()
