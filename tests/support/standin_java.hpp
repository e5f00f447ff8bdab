#pragma once
// A stand-in for java that only leaves a mark in its working directory, for tests of a server run
// that must (or must not) start the server. A shell script on POSIX systems; on Windows a copy of
// a small program of the test build (standin_java_main.cpp), since a run starts an .exe directly.

#include <filesystem>

namespace pellaro::testing {

// The file the stand-in creates in its working directory.
inline constexpr const char* k_java_marker = "java-was-started";

// Puts the stand-in into `dir` (made when missing) and returns its path, for --java.
std::filesystem::path install_standin_java(const std::filesystem::path& dir);

}  // namespace pellaro::testing
