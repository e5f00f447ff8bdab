#include <cstdlib>

#include "support/environment.hpp"
#include "util/wide.hpp"

namespace pellaro::testing {

// The C runtime's wide copy of the environment: what _wgetenv in the program reads, and what
// child processes inherit.
std::optional<std::string> get_env(const std::string& name) {
    if (const wchar_t* value = _wgetenv(util::widen(name).c_str())) {
        return util::narrow(value);
    }
    return std::nullopt;
}

void set_env(const std::string& name, const std::string& value) {
    _wputenv_s(util::widen(name).c_str(), util::widen(value).c_str());
}

// An empty value removes the variable.
void unset_env(const std::string& name) {
    _wputenv_s(util::widen(name).c_str(), L"");
}

}  // namespace pellaro::testing
