# The Debian package of the native build, made by `cpack -G DEB` in its build folder (see
# scripts/package): everything that `cmake --install` puts in place under /usr, a changelog and a
# copyright file for the documentation folder, and the dependencies that dpkg-shlibdeps reads from
# the program itself. The static Linux and Windows builds are packed by scripts instead.
if(WIN32 OR PELLARO_STATIC OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
# The package's copyright file quotes Debian's copyright files of the header-only libraries that
# the program carries; a build whose libraries come from elsewhere (the vcpkg manifest) makes no
# Debian package.
set(pellaro_deb_carried nlohmann-json3-dev libcli11-dev libhowardhinnant-date-dev)
foreach(package IN LISTS pellaro_deb_carried)
  if(NOT EXISTS "/usr/share/doc/${package}/copyright")
    message(STATUS "No Debian package: /usr/share/doc/${package}/copyright is missing")
    return()
  endif()
endforeach()
include(GNUInstallDirs)

set(pellaro_deb_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/pellaro-installer")
set(pellaro_deb_maintainer "Pellaro developers <packages@pellaromc.net>")
set(pellaro_deb_staging "${PROJECT_BINARY_DIR}/packaging")

# The changelog that Debian's tools expect beside every package, compressed as they expect it.
string(TIMESTAMP pellaro_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${pellaro_deb_staging}/changelog"
     "pellaro-installer (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${pellaro_deb_maintainer}  ${pellaro_deb_date}\n")
execute_process(COMMAND gzip -9nf "${pellaro_deb_staging}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# The copyright file in Debian's machine-readable format: the program's own licence, then the
# Debian copyright files of the header-only libraries whose code the program carries, quoted whole
# in a comment (each line indented, an empty line as " ."). The libraries that it links at run
# time bring their own copyright files in their own packages.
set(pellaro_copyright "${pellaro_deb_staging}/copyright")
set(pellaro_carried_texts "")
foreach(package IN LISTS pellaro_deb_carried)
  file(READ "/usr/share/doc/${package}/copyright" text)
  string(STRIP "${text}" text)
  string(APPEND pellaro_carried_texts "\n\n-- ${package} --\n\n${text}")
endforeach()
string(REPLACE "\n" "\n " pellaro_carried_texts "${pellaro_carried_texts}")
# Twice: one pass cannot change two empty lines in a row.
foreach(pass 1 2)
  string(REGEX REPLACE "\n[ \t]*\n" "\n .\n" pellaro_carried_texts "${pellaro_carried_texts}")
endforeach()
file(WRITE "${pellaro_copyright}"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: pellaro-installer\n"
     "Upstream-Contact: ${pellaro_deb_maintainer}\n"
     "Source: https://pellaromc.net\n"
     "Comment: The program carries code of the header-only libraries below, under their\n"
     " licences. Their Debian copyright files follow.${pellaro_carried_texts}\n"
     "\n"
     "Files: *\n"
     "Copyright: Pellaro developers\n"
     "License: Apache-2.0\n"
     " Licensed under the Apache License, Version 2.0 (the \"License\");\n"
     " you may not use this file except in compliance with the License.\n"
     " You may obtain a copy of the License at\n"
     " .\n"
     "     http://www.apache.org/licenses/LICENSE-2.0\n"
     " .\n"
     " Unless required by applicable law or agreed to in writing, software\n"
     " distributed under the License is distributed on an \"AS IS\" BASIS,\n"
     " WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.\n"
     " See the License for the specific language governing permissions and\n"
     " limitations under the License.\n"
     " .\n"
     " On Debian systems, the complete text of the Apache License, Version 2.0\n"
     " can be found in \"/usr/share/common-licenses/Apache-2.0\".\n")

install(FILES "${pellaro_deb_staging}/changelog.gz" "${pellaro_copyright}"
        DESTINATION "${pellaro_deb_doc_dir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellaro-installer)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${pellaro_deb_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installer of the Pellaro mod loading toolchain for old Minecraft versions")
set(CPACK_PACKAGE_DESCRIPTION
    "For one game version it installs Fabric Loader or Quilt Loader with the
Pellaro intermediary mappings and the Plix remapper agent: into the official
launcher's data directory, as a MultiMC or Prism Launcher instance, or into a
dedicated server directory, which it can then start. It also lists the game
versions, loader versions and intermediary generations that the Pellaro
services offer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pellaromc.net")
# HTTPS needs the system's CA certificates; bash reads the completion script only with Debian's
# bash-completion; only `server … run` needs Java.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "default-jre-headless | java17-runtime-headless")
# Debian keeps manual pages compressed.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake")
include(CPack)
