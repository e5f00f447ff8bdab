/*
 * Reduces a system locale name to its language part and matches that against the shipped
 * catalogues, with Chinese and Ukrainian decided by rules of their own.
 */
#include "ui/gui/locale.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "i18n/i18n.hpp"

namespace pellaro::gui {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower needs a value in the range of unsigned char, hence the lambda's parameter type.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool shipped(std::string_view code) {
    const auto& codes = i18n::locales();
    return std::ranges::find(codes, code) != codes.end();
}

std::string chinese(std::string_view name) {
    constexpr std::array<std::string_view, 4> k_traditional = {"-hant", "-tw", "-hk", "-mo"};
    const std::string lowered = lower(name);
    for (std::string_view part : k_traditional) {
        // "zh-Hant-TW" matches "-hant"; plain "zh" or "zh-CN" matches nothing and gets zh-CN.
        if (lowered.find(part) != std::string::npos) {
            return "zh-TW";
        }
    }
    return "zh-CN";
}

}  // namespace

std::string catalogue_locale(std::string_view system_locale) {
    const std::string language = lower(system_locale.substr(0, system_locale.find('-')));
    if (language == "zh") {
        return chinese(system_locale);
    }
    // The catalogue names Ukrainian by the country's code.
    if (language == "uk") {
        return "ua";
    }
    // "ua" is the catalogue's code, not a system language, so it is refused as input.
    if (!language.empty() && language != "ua" && shipped(language)) {
        return language;
    }
    return "en";
}

}  // namespace pellaro::gui
