# The fixture service as a program of its own, for the demo and the benchmarks. The test build
# links it with the test support library, which holds the service already; a build without the
# test suite (PELLARO_BUILD_FIXTURE_SERVICE, as scripts/demo configures it) compiles the service
# alone and needs neither GoogleTest nor the stand-in jars.
set(pellaro_fixture_dir "${CMAKE_CURRENT_LIST_DIR}")
get_filename_component(pellaro_fixture_data "${pellaro_fixture_dir}/../data" ABSOLUTE)
add_executable(pellaro-fixture-service "${pellaro_fixture_dir}/fixture_main.cpp")
if(TARGET pellaro_test_support)
  target_link_libraries(pellaro-fixture-service PRIVATE pellaro_test_support pellaro_warnings)
else()
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_sources(pellaro-fixture-service PRIVATE "${pellaro_fixture_dir}/fixture_service.cpp"
                 "${pellaro_fixture_dir}/fixture_socket_posix.cpp")
  target_include_directories(pellaro-fixture-service PRIVATE "${pellaro_fixture_dir}/..")
  target_compile_definitions(pellaro-fixture-service PRIVATE
    PELLARO_TEST_DATA_DIR="${pellaro_fixture_data}")
  target_link_libraries(pellaro-fixture-service PRIVATE pellaro_net PkgConfig::HTTPLIB
                        pellaro_warnings)
endif()
set_target_properties(pellaro-fixture-service PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
