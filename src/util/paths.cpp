#include "util/paths.hpp"

#include <array>

#include "util/text.hpp"

namespace pellaro::util {
namespace {

constexpr std::size_t k_max_file_name_bytes = 255;

// Besides the control characters, what Windows refuses in a name; ":" would even reach an
// alternate data stream of another file.
constexpr std::string_view k_windows_forbidden = "<>:\"|?*";

// Windows opens these devices under any directory, whatever the extension. The superscript digits
// count as their plain forms.
constexpr std::array<std::string_view, 4> k_device_names = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> k_numbered_device_names = {"COM", "LPT"};
constexpr std::array<std::string_view, 3> k_superscript_digits = {"\xC2\xB9", "\xC2\xB2",
                                                                  "\xC2\xB3"};

bool is_device_number(std::string_view number) {
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') {
        return true;
    }
    for (const std::string_view digit : k_superscript_digits) {
        if (number == digit) {
            return true;
        }
    }
    return false;
}

// Windows compares the part before the first dot, without trailing spaces ("con .txt" is CON).
bool is_device_name(std::string_view component) {
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for (const std::string_view device : k_device_names) {
        if (equals_ignoring_ascii_case(base, device)) {
            return true;
        }
    }
    for (const std::string_view device : k_numbered_device_names) {
        if (base.size() > device.size() &&
            equals_ignoring_ascii_case(base.substr(0, device.size()), device) &&
            is_device_number(base.substr(device.size()))) {
            return true;
        }
    }
    return false;
}

// Built by appending: GCC 12 warns falsely about a literal plus a temporary string.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

bool is_control_character(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

// Calls `visit` with each component between `separators`; stops at the first non-empty answer.
template <typename Visit>
std::string first_component_problem(std::string_view relative, std::string_view separators,
                                    Visit visit) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        std::string problem = visit(relative.substr(start, end - start));
        if (!problem.empty()) {
            return problem;
        }
        start = end + 1;
    }
    return {};
}

// A backslash separates components on Windows, so "..\x" leaves there as "../x" does here.
std::string leaving_reason(std::string_view relative) {
    if (relative.empty()) {
        return "it is empty";
    }
    if (relative.front() == '/' || relative.front() == '\\' ||
        (relative.size() >= 2 && relative[1] == ':')) {
        return "it is absolute";
    }
    return first_component_problem(relative, "/\\", [](std::string_view component) {
        return component == ".." ? std::string("it has a \"..\" component") : std::string();
    });
}

std::string character_reason(std::string_view relative) {
    for (const char c : relative) {
        if (is_control_character(c)) {
            return "it holds a control character";
        }
        if (c == '\\') {
            return "it holds a backslash";
        }
        if (k_windows_forbidden.find(c) != std::string_view::npos) {
            std::string reason = "it holds ";
            reason += quoted(std::string_view(&c, 1));
            return reason + ", which Windows does not allow in a name";
        }
    }
    return {};
}

std::string component_reason(std::string_view component) {
    if (component.empty() || component == ".") {
        return {};
    }
    if (is_device_name(component)) {
        return quoted(component) + " is a device name on Windows";
    }
    if (component.back() == '.') {
        return quoted(component) + " ends in a dot, which Windows drops";
    }
    if (component.back() == ' ') {
        return quoted(component) + " ends in a space, which Windows drops";
    }
    return {};
}

}  // namespace

bool leaves_directory(std::string_view relative) {
    return !leaving_reason(relative).empty();
}

std::string unsafe_path_reason(std::string_view relative) {
    std::string reason = leaving_reason(relative);
    if (reason.empty()) {
        reason = character_reason(relative);
    }
    if (reason.empty()) {
        reason = first_component_problem(relative, "/", component_reason);
    }
    return reason;
}

bool is_safe_relative_path(std::string_view relative) {
    return unsafe_path_reason(relative).empty();
}

bool is_safe_file_name(std::string_view name) {
    return is_safe_relative_path(name) && name.find('/') == std::string_view::npos && name != ".";
}

bool is_storable_file_name(std::string_view name) {
    return is_safe_file_name(name) && name.size() <= k_max_file_name_bytes;
}

}  // namespace pellaro::util
