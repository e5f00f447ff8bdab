#pragma once
// The diagnostic logger: spdlog on standard error, for the library components (the program's own
// code writes no records). Call once at start-up, before any other thread runs.

namespace pellaro::cli {

// PELLARO_LOG: comma-separated "logger=level" directives (a bare level sets every other logger);
// loggers not named stay silent; unset means "pellaro_installer=info".
// PELLARO_LOG_STYLE: "always", "never" or "auto" (colour when standard error is a terminal).
// The default logger is named "pellaro_installer".
void install_logger();

}  // namespace pellaro::cli
