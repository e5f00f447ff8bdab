# Run by CPack on the installed files before it packs them (CPACK_PRE_BUILD_SCRIPTS): compresses
# the manual pages as Debian's policy wants them, "gzip -9n", so that man finds them unchanged.
file(GLOB_RECURSE manual_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/*.[1-9]")
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The copyright file names the program's licence and points to Debian's copy of its text: a
# second copy in the documentation folder is one that Debian's policy (and lintian) does not want.
file(REMOVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/pellaro-installer/LICENSE")
