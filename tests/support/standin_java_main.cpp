// The stand-in java of the Windows test build: creates its mark in the working directory, ignores
// its arguments, and ends with status 0.
#include <fstream>

#include "support/standin_java.hpp"

int main() {
    std::ofstream(pellaro::testing::k_java_marker).flush();
    return 0;
}
