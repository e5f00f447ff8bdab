# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. Debian's cross
# compilers search the multiarch folders (/usr/include/aarch64-linux-gnu, /usr/lib/aarch64-linux-gnu),
# where the arm64 packages (libssl-dev:arm64, zlib1g-dev:arm64) put their files; the libraries built
# by scripts/third-party come from PELLARO_THIRD_PARTY_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs and tests built for the target run through user-mode emulation on the build machine.
find_program(PELLARO_QEMU_AARCH64 qemu-aarch64-static)
if(PELLARO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PELLARO_QEMU_AARCH64}")
endif()

# pkg-config (FindOpenSSL asks it first) reads the target's own .pc files, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
