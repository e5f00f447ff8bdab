/*
 * Reads and changes the process environment through the C library; an unset variable gives
 * nullopt, one set to nothing gives an empty string.
 */
#include <cstdlib>

#include "support/environment.hpp"

namespace pellaro::testing {

std::optional<std::string> get_env(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

void set_env(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_env(const std::string& name) {
    ::unsetenv(name.c_str());
}

}  // namespace pellaro::testing
