/*
 * Checks message lookup, placeholder filling, locale fallback and the message tables themselves.
 * translate() works with a process-wide current locale, while try_translate() is given its locale,
 * so most tests here depend on the locale being English when they start. The catalogue test reads
 * the JSON resources directly and compares every table with the English one.
 */
#include "i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "resources.hpp"

namespace pellaro::i18n {
namespace {

TEST(Translate, LooksUpAndFillsNamedPlaceholders) {
    struct Case {
        std::string_view key;
        std::vector<Arg> args;
        std::string_view want;
    };
    // An unknown key comes back as its own text, with or without arguments. Arguments are matched
    // by name, so "%{num}/%{lib_count}" becomes "3/10" whatever their order.
    const Case cases[] = {
        {"mmc.info.done", {}, "Done!"},
        {"no.such.key", {}, "no.such.key"},
        {"no.such.key", {{"name", "x"}}, "no.such.key"},
        {"server.info.downloaded_library",
         {{"name", "a.jar"}, {"num", "3"}, {"lib_count", "10"}},
         "Downloaded a.jar, 3/10"},
        // Missing arguments leave their placeholders visible.
        {"client.info.installation_start",
         {{"version", "1.8.9"}},
         "Installing client for 1.8.9 using %{loader} Loader %{loader_version} to %{destination}"},
        // A replacement is never scanned again.
        {"server.error.library_failed",
         {{"error", "%{error}"}},
         "Failed to download library: %{error}"},
        {"client.error.profiles_not_an_object", {}, "\"profiles\" field must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        EXPECT_EQ(translate(c.key, c.args), c.want);
    }
}

TEST(FillPlaceholders, OnlyWordNamesInBracesArePlaceholders) {
    struct Case {
        std::string_view text;
        std::string_view want;
    };
    // "a b" and the empty name are decoys: they have values, yet must not be filled in, because
    // they are not word names.
    const std::vector<Arg> args = {{"a", "1"}, {"b_2", "two"}, {"a b", "bad"}, {"", "empty"}};
    // In "%%{a}}" the first percent sign is plain text, "%{a}" becomes 1 and the last brace stays,
    // which gives "%1}". An unclosed "%{a" and the unknown "%{c}" are kept as they are.
    const Case cases[] = {
        {"%{a}%{b_2}", "1two"}, {"x %{a b} y", "x %{a b} y"}, {"%{}", "%{}"},       {"%{a", "%{a"},
        {"%%{a}}", "%1}"},      {"%{c} %{a}", "%{c} 1"},      {"{a} %a", "{a} %a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(fill_placeholders(c.text, args), c.want);
    }
}

TEST(TryTranslate, FallsBackBySuffixThenToEnglish) {
    const std::string german = *try_translate("de", "client.info.done");
    const std::string taiwan = *try_translate("zh-TW", "client.info.done");
    EXPECT_EQ(german, "Fertig!");
    // Guards the cases below: if this text were the English one, they could not tell the zh-TW
    // table from the English fallback.
    EXPECT_NE(taiwan, "Done!");
    struct Case {
        std::string_view locale;
        std::string want;
    };
    const Case cases[] = {
        {"en", "Done!"},           {"de-AT", german},  // cut to "de"
        {"de-CH-x-basel", german},  // "de-CH-x" loses its "-x", then "de-CH", then "de"
        {"zh-TW-x-foo", taiwan},    // "zh-TW-x" loses its "-x": "zh-TW"
        {"zh-HK", "Done!"},         // "zh" has no table: English
        {"xx", "Done!"},           {"", "Done!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale));
        EXPECT_EQ(try_translate(c.locale, "client.info.done"), c.want);
    }
    // An unknown key gives no value here, whereas translate() answers with the key itself.
    EXPECT_EQ(try_translate("zh-TW", "no.such.key"), std::nullopt);
}

TEST(Catalogue, EveryLocaleHoldsEveryKeyWithTheSamePlaceholders) {
    auto keys_and_placeholders = [](std::string_view code) {
        auto doc = nlohmann::json::parse(resources::text("locales/" + std::string(code) + ".json"));
        // A multiset also counts repeated placeholders but ignores their order, since a
        // translation may need to move them.
        std::map<std::string, std::multiset<std::string>> out;
        // Static, so the pattern is compiled once although the lambda runs ten times.
        static const std::regex placeholder(R"(%\{(\w+)\})");
        for (auto& [key, value] : doc.items()) {
            std::string text = value.get<std::string>();
            std::multiset<std::string> names;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
                 it != std::sregex_iterator(); ++it) {
                // Group 1 is the bare name, without the percent sign and braces.
                names.insert((*it)[1]);
            }
            out[key] = names;
        }
        return out;
    };
    const auto english = keys_and_placeholders("en");
    // Adding or removing a message means changing this number.
    EXPECT_EQ(english.size(), 116U);  // 115 message keys and language_name
    // The map sorts by code, so the list built from it also fixes the order that locales() must
    // answer. A new locale needs an entry here.
    const std::map<std::string, std::string> names = {
        {"cs", "Čeština"},    {"de", "Deutsch"},     {"en", "English"},
        {"fr", "François"},   {"it", "Italiano"},    {"ja", "日本語"},
        {"ua", "Українська"}, {"zh-CN", "简体中文"}, {"zh-TW", "繁體中文"}};
    std::vector<std::string> codes;
    for (const auto& [code, name] : names) {
        codes.push_back(code);
    }
    EXPECT_EQ(locales(), codes);
    for (const auto& [code, name] : names) {
        SCOPED_TRACE(code);
        // Fails for a missing key, an extra key or a placeholder that differs from the English
        // text.
        EXPECT_EQ(keys_and_placeholders(code), english);
        EXPECT_EQ(try_translate(code, "language_name"), name);
    }
}

TEST(Locale, StartsAsEnglishAndIsUsedByTranslate) {
    EXPECT_EQ(current_locale(), "en");
    set_locale("de");
    std::string german = translate("server.info.downloaded_libraries", {{"lib_count", "4"}});
    // Set back before the checks, because other tests expect English; the last check shows that
    // the change back takes effect.
    set_locale("en");
    EXPECT_EQ(german, "4 Bibliotheken heruntergeladen!");
    EXPECT_EQ(translate("server.info.downloaded_libraries", {{"lib_count", "4"}}),
              "Downloaded 4 libraries!");
}

}  // namespace
}  // namespace pellaro::i18n
