#pragma once
// The test process's own environment, as UTF-8 text on every system (Windows keeps it in UTF-16;
// the narrow C runtime calls there go through the ANSI code page). One implementation per
// platform (environment_posix.cpp, environment_win32.cpp). Not safe while other threads start
// programs or read the environment.

#include <optional>
#include <string>

namespace pellaro::testing {

std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// Sets one environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name)) {
        m_old = get_env(m_name);
        set_env(m_name, value);
    }
    ~ScopedEnv() {
        if (m_old) {
            set_env(m_name, *m_old);
        } else {
            unset_env(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace pellaro::testing
