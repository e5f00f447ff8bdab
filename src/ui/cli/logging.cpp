/*
 * Makes a spdlog logger on standard error the default and sets log levels from the environment.
 * The logger is registered first, then everything is switched off, then the filter turns chosen
 * loggers back on.
 */
#include "ui/cli/logging.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string_view>

namespace pellaro::cli {
namespace {

constexpr std::string_view k_default_filter = "pellaro_installer=info";

spdlog::color_mode color_mode_from_env() {
    const char* style = std::getenv("PELLARO_LOG_STYLE");
    // An unset variable counts as "auto". The comparisons are case-sensitive, and unrecognised
    // text also ends in automatic mode.
    std::string_view value = style == nullptr ? "auto" : style;
    if (value == "always") {
        return spdlog::color_mode::always;
    }
    if (value == "never") {
        return spdlog::color_mode::never;
    }
    return spdlog::color_mode::automatic;
}

}  // namespace

void install_logger() {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(color_mode_from_env());
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("pellaro_installer", sink));
    // Loggers the filter does not name stay silent, unless it holds a bare level.
    spdlog::set_level(spdlog::level::off);
    // Must follow the global switch-off, which would otherwise overwrite the levels loaded here.
    // The default applies only when the variable is unset, not when it is empty.
    const char* filter = std::getenv("PELLARO_LOG");
    spdlog::cfg::helpers::load_levels(filter != nullptr ? std::string(filter)
                                                        : std::string(k_default_filter));
}

}  // namespace pellaro::cli
