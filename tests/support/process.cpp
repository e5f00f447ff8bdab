/*
 * Runs the test build of the program through run_process, either directly or under strace. Both
 * ways put the fixture's address into the child's environment, on a copy of the caller's options.
 * A test asks can_trace before it relies on the traced way.
 */
#include "support/process.hpp"

#include <cstdlib>

namespace pellaro::testing {

std::filesystem::path cli_binary() {
    return PELLARO_TEST_CLI_BINARY;
}

ProcessResult run_cli(const std::vector<std::string>& args, const std::string& origin,
                      ProcessOptions options) {
    options.env["PELLARO_TEST_ORIGIN"] = origin;
    return run_process(cli_binary(), args, options);
}

bool can_trace() {
    // The file alone proves little: a trial run on /bin/true shows whether tracing is permitted.
    return std::filesystem::exists("/usr/bin/strace") &&
           run_process("/usr/bin/strace", {"-o", "/dev/null", "/bin/true"}).status == 0;
}

ProcessResult run_cli_traced(const std::vector<std::string>& strace_options,
                             const std::vector<std::string>& args, const std::string& origin,
                             ProcessOptions options) {
    std::vector<std::string> argv = {"strace", "-f", "-o", "/dev/null"};
    argv.insert(argv.end(), strace_options.begin(), strace_options.end());
    // Ends strace's own options, so that the program's flags stay the program's.
    argv.push_back("--");
    argv.push_back(cli_binary().string());
    argv.insert(argv.end(), args.begin(), args.end());
    options.env["PELLARO_TEST_ORIGIN"] = origin;
    // LeakSanitizer cannot look at a traced process and fails it: a sanitizer build checks leaks
    // everywhere else.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Put last so that it wins: "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0".
    options.env["ASAN_OPTIONS"] =
        (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0";
    return run_process("/usr/bin/strace", argv, options);
}

}  // namespace pellaro::testing
