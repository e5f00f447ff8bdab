# What `cmake --install` puts where (GNU layout), and the manual page and shell completions,
# written at build time by pellaro-docgen from the program's own command tree so that they
# cannot drift from --help. The generator runs on the build machine: not when cross-compiling.
include(GNUInstallDirs)

set(pellaro_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/pellaro-installer")
install(TARGETS pellaro-installer RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
file(GLOB pellaro_license_files "${PROJECT_SOURCE_DIR}/LICENSE*" "${PROJECT_SOURCE_DIR}/COPYING*")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" ${pellaro_license_files}
        DESTINATION "${pellaro_doc_dir}")

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(pellaro-docgen "${PROJECT_SOURCE_DIR}/src/ui/cli/docs/main.cpp")
  target_link_libraries(pellaro-docgen PRIVATE pellaro_docs pellaro_warnings)

  set(pellaro_man_page "${PROJECT_BINARY_DIR}/doc/pellaro-installer.1")
  set(pellaro_completion_dir "${PROJECT_BINARY_DIR}/completions")
  set(pellaro_completions "${pellaro_completion_dir}/pellaro-installer.bash"
      "${pellaro_completion_dir}/_pellaro-installer" "${pellaro_completion_dir}/pellaro-installer.fish")
  add_custom_command(
    OUTPUT "${pellaro_man_page}" ${pellaro_completions}
    COMMAND pellaro-docgen "${PROJECT_BINARY_DIR}"
    DEPENDS pellaro-docgen
    COMMENT "Writing the manual page and the shell completions from the command tree"
    VERBATIM)
  add_custom_target(pellaro_doc_files ALL DEPENDS "${pellaro_man_page}" ${pellaro_completions})

  install(FILES "${pellaro_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${pellaro_completion_dir}/pellaro-installer.bash"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions"
          RENAME pellaro-installer)
  install(FILES "${pellaro_completion_dir}/_pellaro-installer"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions")
  install(FILES "${pellaro_completion_dir}/pellaro-installer.fish"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d")
endif()
