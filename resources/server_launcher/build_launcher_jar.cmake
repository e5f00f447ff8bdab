# cmake -P script: compiles the launcher for Java 8 and Java 17 and packs a multi-release jar with
# the Java 17 classes under both META-INF/versions/17 and META-INF/versions/21 (the jar tool drops
# a release directory that repeats the previous one, so the layout is staged by hand).
# Entries are listed in sorted order and dated 1980-01-01, so the same sources give the same bytes.
# Inputs: JAVAC, JAR, SOURCE_DIR, WORK_DIR, OUTPUT.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/run_checked.cmake")

file(REMOVE_RECURSE "${WORK_DIR}/classes8" "${WORK_DIR}/classes17" "${WORK_DIR}/stage")
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.java")
run("${JAVAC}" --release 8 -Xlint:all -Xlint:-options -encoding UTF-8 -d "${WORK_DIR}/classes8" ${sources})
run("${JAVAC}" --release 17 -Xlint:all -encoding UTF-8 -d "${WORK_DIR}/classes17" ${sources})

file(COPY "${WORK_DIR}/classes8/" DESTINATION "${WORK_DIR}/stage")
file(COPY "${WORK_DIR}/classes17/" DESTINATION "${WORK_DIR}/stage/META-INF/versions/17")
file(COPY "${WORK_DIR}/classes17/" DESTINATION "${WORK_DIR}/stage/META-INF/versions/21")

execute_process(COMMAND "${JAVAC}" -version OUTPUT_VARIABLE version ERROR_VARIABLE version)
string(REGEX MATCH "[0-9][0-9.+_a-zA-Z-]*" version "${version}")
file(WRITE "${WORK_DIR}/manifest.txt"
  "Main-Class: net.pellaromc.server_launcher.ServerLauncher\n"
  "Created-By: ${version} (javac)\n"
  "Multi-Release: true\n")

file(GLOB_RECURSE entries RELATIVE "${WORK_DIR}/stage" "${WORK_DIR}/stage/*")
list(SORT entries)
set(file_args "")
foreach(entry IN LISTS entries)
  list(APPEND file_args -C "${WORK_DIR}/stage" "${entry}")
endforeach()
file(REMOVE "${OUTPUT}")
run("${JAR}" --create --file "${OUTPUT}" --manifest "${WORK_DIR}/manifest.txt"
    --date 1980-01-01T00:00:02Z ${file_args})
