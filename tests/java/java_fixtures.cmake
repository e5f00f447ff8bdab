# Jars that the server tests really run with java: a stand-in loader (launcher + game main class),
# a stand-in Plix agent, a stand-in vanilla server jar and a probe into the carried launcher.
# Built with the JDK's javac and jar into ${PELLARO_TEST_JAVA_DIR}; the test programs get that
# directory and the java program as macros.
set(PELLARO_TEST_JAVA_DIR "${CMAKE_CURRENT_BINARY_DIR}/java")
set(pellaro_java_fixture_dir "${CMAKE_CURRENT_LIST_DIR}")
file(GLOB_RECURSE pellaro_java_fixture_inputs CONFIGURE_DEPENDS
     "${pellaro_java_fixture_dir}/loader/*" "${pellaro_java_fixture_dir}/loader_resources/*"
     "${pellaro_java_fixture_dir}/plix/*" "${pellaro_java_fixture_dir}/vanilla/*"
     "${pellaro_java_fixture_dir}/probe/*")
set(pellaro_java_fixture_jars "${PELLARO_TEST_JAVA_DIR}/standin-loader.jar"
    "${PELLARO_TEST_JAVA_DIR}/standin-plix.jar" "${PELLARO_TEST_JAVA_DIR}/standin-vanilla-server.jar"
    "${PELLARO_TEST_JAVA_DIR}/standin-probe.jar")
add_custom_command(
  OUTPUT ${pellaro_java_fixture_jars}
  COMMAND "${CMAKE_COMMAND}" "-DJAVAC=${Java_JAVAC_EXECUTABLE}" "-DJAR=${Java_JAR_EXECUTABLE}"
          "-DSOURCE_DIR=${pellaro_java_fixture_dir}" "-DOUT_DIR=${PELLARO_TEST_JAVA_DIR}"
          -P "${pellaro_java_fixture_dir}/build_fixture_jars.cmake"
  DEPENDS ${pellaro_java_fixture_inputs} "${pellaro_java_fixture_dir}/build_fixture_jars.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/run_checked.cmake"
  COMMENT "Building the stand-in jars for the server tests"
  VERBATIM)
add_custom_target(pellaro_java_fixtures DEPENDS ${pellaro_java_fixture_jars})

get_filename_component(pellaro_java_bin "${Java_JAVAC_EXECUTABLE}" DIRECTORY)
find_program(PELLARO_TEST_JAVA java HINTS "${pellaro_java_bin}" REQUIRED)
foreach(target IN ITEMS pellaro_tests pellaro_server_tests pellaro_cli_tests)
  if(TARGET ${target})
    add_dependencies(${target} pellaro_java_fixtures)
    target_compile_definitions(${target} PRIVATE
      PELLARO_TEST_JAVA_DIR="${PELLARO_TEST_JAVA_DIR}" PELLARO_TEST_JAVA="${PELLARO_TEST_JAVA}")
  endif()
endforeach()
