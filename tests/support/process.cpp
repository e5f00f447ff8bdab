#include "support/process.hpp"

namespace pellaro::testing {

std::filesystem::path cli_binary() {
    return PELLARO_TEST_CLI_BINARY;
}

ProcessResult run_cli(const std::vector<std::string>& args, const std::string& origin,
                      ProcessOptions options) {
    options.env["PELLARO_TEST_ORIGIN"] = origin;
    return run_process(cli_binary(), args, options);
}

}  // namespace pellaro::testing
