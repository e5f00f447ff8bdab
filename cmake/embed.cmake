# Turns one file into a C++ source holding its bytes as an array.
# Invoked as: cmake -DIN=<file> -DOUT=<cpp> -DNAME=<resource name> -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
string(MAKE_C_IDENTIFIER "${NAME}" ident)
file(WRITE "${OUT}.tmp" "// Generated from ${NAME}; do not edit.\n#include \"resources.hpp\"\nnamespace pellaro::resources::detail {\nalignas(16) static const unsigned char k_${ident}[${size} + 1] = {\n${bytes}0};\nextern const Entry entry_${ident}{\"${NAME}\", k_${ident}, ${size}};\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
