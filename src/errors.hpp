#pragma once
// The one error type of the program and the result type of every fallible operation.
// Foreign errors (curl, errno, libzip, JSON) are converted once, where they arise, keeping their
// text; the error is then passed up unchanged. Only the command-line front end prints it.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace pellaro {

class InstallerError {
  public:
    // From a text: a translated message or a fixed English one.
    explicit InstallerError(std::string message) : m_message(std::move(message)) {}

    // An HTTP client failure in its detailed form: "<kind> error for url (<url>): <cause>".
    static InstallerError http(std::string_view kind, std::string_view url, std::string_view cause);
    // An operating-system failure: the system's text, after the path when one is given.
    static InstallerError io(std::error_code ec);
    static InstallerError io(std::error_code ec, const std::filesystem::path& path);
    // An errno value (generic category, so that Windows' C runtime values read as errno too).
    static InstallerError os_error(int errno_value, const std::filesystem::path& path);
    // The current errno.
    static InstallerError last_os_error(const std::filesystem::path& path);
    // A JSON library failure: its what() text, which ends with the position where one is known.
    static InstallerError json(const std::exception& e);

    const std::string& message() const { return m_message; }

  private:
    std::string m_message;
};

template <typename T>
using Result = std::expected<T, InstallerError>;
using Status = Result<void>;

inline std::unexpected<InstallerError> fail(std::string message) {
    return std::unexpected(InstallerError(std::move(message)));
}
inline std::unexpected<InstallerError> fail(InstallerError error) {
    return std::unexpected(std::move(error));
}

}  // namespace pellaro

#define PELLARO_CONCAT_INNER(a, b) a##b
#define PELLARO_CONCAT(a, b) PELLARO_CONCAT_INNER(a, b)

// TRY(expr): evaluate a Result/Status; on error return it from the enclosing function.
#define TRY(expr)                                                          \
    do {                                                                   \
        auto&& pellaro_try_result = (expr);                                \
        if (!pellaro_try_result) {                                         \
            return std::unexpected(std::move(pellaro_try_result).error()); \
        }                                                                  \
    } while (false)

// TRY_ASSIGN(decl, expr): `auto x` or an existing lvalue; on error return it.
#define TRY_ASSIGN(lhs, expr) TRY_ASSIGN_IMPL(PELLARO_CONCAT(pellaro_try_, __LINE__), lhs, expr)
#define TRY_ASSIGN_IMPL(tmp, lhs, expr)                 \
    auto tmp = (expr);                                  \
    if (!tmp) {                                         \
        return std::unexpected(std::move(tmp).error()); \
    }                                                   \
    lhs = std::move(*tmp)
