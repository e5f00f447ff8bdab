#pragma once
// Runs a program to its end and captures what it printed, for command-line tests. One runner per
// platform (process_posix.cpp, process_win32.cpp); text crosses as UTF-8 on both.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellaro::testing {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal when killed (137 after the timeout on both)
    std::string out;  // standard output
    std::string err;  // standard error
};

struct ProcessOptions {
    std::filesystem::path cwd;                 // empty: the test's own
    std::map<std::string, std::string> env;    // added to (or replacing) the environment
    std::vector<std::string> unset_env;        // removed from the environment
    std::optional<std::string> stdin_text;     // empty stdin when absent
    std::chrono::milliseconds timeout{60000};  // killed after this
};

// Runs `program` with `args` (argv[0] is the program path). On Windows the arguments are quoted
// so that the program's CommandLineToArgvW gives them back unchanged, environment names match
// without regard to case, as the system does, and the output is read as text ("\r\n" -> "\n").
ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const ProcessOptions& options = {});

// The test build of pellaro-installer (origins from PELLARO_TEST_ORIGIN).
std::filesystem::path cli_binary();

// The argument and environment vectors for starting the test build of the program with `origin`
// as every service origin, for tests that start it themselves (signals, resource use). POSIX only.
class CliSpawnArgs {
  public:
    CliSpawnArgs(const std::vector<std::string>& args, const std::string& origin);
    CliSpawnArgs(const CliSpawnArgs&) = delete;
    CliSpawnArgs& operator=(const CliSpawnArgs&) = delete;

    const char* program() const { return m_argv_strings.front().c_str(); }
    char* const* argv() { return m_argv.data(); }
    char* const* envp() { return m_envp.data(); }

  private:
    std::vector<std::string> m_argv_strings;
    std::vector<std::string> m_env_strings;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// Runs the test build of the program with `origin` as every service origin.
ProcessResult run_cli(const std::vector<std::string>& args, const std::string& origin,
                      ProcessOptions options = {});

// Whether strace is there and may trace here (a container may forbid it). POSIX only.
bool can_trace();

// Runs the test build of the program under strace, with `strace_options` (the calls to trace, the
// faults to inject) before it and its output to nowhere; origins as run_cli. POSIX only.
ProcessResult run_cli_traced(const std::vector<std::string>& strace_options,
                             const std::vector<std::string>& args, const std::string& origin,
                             ProcessOptions options = {});

}  // namespace pellaro::testing
