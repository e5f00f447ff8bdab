# Sourced by the scripts: project_version prints the program's version. It is written once, in
# the project() line of CMakeLists.txt, from which the build also generates the program's header.
project_version() {
  sed -n 's/^project(pellaro_installer VERSION \([0-9.]*\).*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt"
}
