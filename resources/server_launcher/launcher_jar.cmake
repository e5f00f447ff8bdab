# The server launcher jar that the program carries (resource "server-launcher.jar"): built from the
# Java sources beside this file with the JDK's javac and jar. Included into src/CMakeLists.txt,
# which embeds ${PELLARO_LAUNCHER_JAR}.
file(GLOB_RECURSE pellaro_launcher_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/src/*.java")
set(PELLARO_LAUNCHER_JAR "${CMAKE_CURRENT_BINARY_DIR}/server_launcher/server-launcher.jar")
add_custom_command(
  OUTPUT "${PELLARO_LAUNCHER_JAR}"
  COMMAND "${CMAKE_COMMAND}"
          "-DJAVAC=${Java_JAVAC_EXECUTABLE}"
          "-DJAR=${Java_JAR_EXECUTABLE}"
          "-DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/src"
          "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/server_launcher"
          "-DOUTPUT=${PELLARO_LAUNCHER_JAR}"
          -P "${CMAKE_CURRENT_LIST_DIR}/build_launcher_jar.cmake"
  DEPENDS ${pellaro_launcher_sources} "${CMAKE_CURRENT_LIST_DIR}/build_launcher_jar.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/run_checked.cmake"
  COMMENT "Building the server launcher jar"
  VERBATIM)
