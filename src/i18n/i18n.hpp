#pragma once
// The message catalogue: one built-in file per locale (resources/locales/<code>.json, a flat
// object from dotted key to text), parsed once on first lookup. Safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellaro::i18n {

// A named argument of translate(): {"version", "1.8.9"}.
using Arg = std::pair<std::string_view, std::string>;

// The codes of all shipped locales, in alphabetical order.
const std::vector<std::string>& locales();

// Sets / reads the process-wide current locale (starts as "en").
void set_locale(std::string_view code);
std::string current_locale();

// The text for `key` in `locale`, falling back by cutting "-…" suffixes ("zh-TW" → "zh"), then to
// "en"; nothing when no locale on that road holds the key.
std::optional<std::string> try_translate(std::string_view locale, std::string_view key);

// The text for `key` in the current locale with every "%{name}" whose name is among `args`
// replaced (replacements are not scanned again); unknown placeholders stay. A missing key yields
// the key itself.
std::string translate(std::string_view key, const std::vector<Arg>& args = {});

// Placeholder filling on its own (what translate() does after the lookup).
std::string fill_placeholders(std::string_view text, const std::vector<Arg>& args);

}  // namespace pellaro::i18n
