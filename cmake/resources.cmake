# pellaro_embed_resources(<target> <name> <file> [<name> <file> ...])
# Adds the files to <target> as byte arrays that resources::find(<name>) returns at run time.
set(PELLARO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed.cmake")
function(pellaro_embed_resources target)
  set(args ${ARGN})
  set(decls "")
  set(rows "")
  while(args)
    list(POP_FRONT args name file)
    string(MAKE_C_IDENTIFIER "${name}" ident)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/res_${ident}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAME=${name} -P ${PELLARO_EMBED_SCRIPT}
      DEPENDS "${file}" "${PELLARO_EMBED_SCRIPT}"
      COMMENT "Embedding ${name}"
      VERBATIM)
    target_sources(${target} PRIVATE "${out}")
    string(APPEND decls "extern const Entry entry_${ident};\n")
    string(APPEND rows "    &entry_${ident},\n")
  endwhile()
  set(registry "${CMAKE_CURRENT_BINARY_DIR}/embedded/registry.cpp")
  file(CONFIGURE OUTPUT "${registry}" CONTENT
"// Generated: the table of embedded resources.
#include \"resources.hpp\"
namespace pellaro::resources::detail {
${decls}
const Entry* const k_entries[] = {
${rows}    nullptr,
};
}
" @ONLY)
  target_sources(${target} PRIVATE "${registry}")
endfunction()
