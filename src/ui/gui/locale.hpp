#pragma once
// Which catalogue locale the window speaks, from the system's display language.

#include <string>
#include <string_view>

namespace pellaro::gui {

// The catalogue's locale for a system locale name as Windows writes it ("de-DE", "zh-Hant-TW",
// "uk-UA", "pt-BR"): the same name when the catalogue has it, else its language, with the
// catalogue's own codes for Chinese (traditional for Taiwan, Hong Kong, Macao and Hant) and
// Ukrainian ("ua"); "en" when the catalogue lacks the language.
std::string catalogue_locale(std::string_view system_locale);

}  // namespace pellaro::gui
