/*
 * Looks up translated texts and fills in their placeholders. The first lookup parses the built-in
 * JSON files into one catalogue, which stays unchanged afterwards and is therefore read without a
 * lock; the current locale does change and has a mutex. translate() takes a copy of that locale,
 * has try_translate() walk from it to "en", and passes the text to fill_placeholders() when there
 * are arguments.
 */
#include "i18n/i18n.hpp"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "resources.hpp"

namespace pellaro::i18n {
namespace {

constexpr std::string_view k_fallback = "en";

struct Catalogue {
    std::vector<std::string> codes;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts;
};

const Catalogue& catalogue() {
    // A local static is built once, with other threads waiting. Malformed JSON or a value that is
    // no string throws out of it, and the next call then tries again.
    static const Catalogue built = [] {
        Catalogue c;
        for (std::string_view code : {"cs", "de", "en", "fr", "it", "ja", "ua", "zh-CN", "zh-TW"}) {
            auto file = resources::find("locales/" + std::string(code) + ".json");
            // A locale without a file is left out of codes and texts alike.
            if (!file) {
                continue;
            }
            auto doc = nlohmann::json::parse(
                std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
            auto& table = c.texts[std::string(code)];
            for (auto& [key, value] : doc.items()) {
                table.emplace(key, value.get<std::string>());
            }
            c.codes.emplace_back(code);
        }
        return c;
    }();
    return built;
}

std::mutex g_locale_mutex;
std::string g_locale = "en";

std::optional<std::string> lookup(std::string_view locale, std::string_view key) {
    const auto& texts = catalogue().texts;
    auto table = texts.find(locale);
    if (table == texts.end()) {
        return std::nullopt;
    }
    auto text = table->second.find(key);
    if (text == table->second.end()) {
        return std::nullopt;
    }
    return text->second;
}

}  // namespace

const std::vector<std::string>& locales() {
    return catalogue().codes;
}

void set_locale(std::string_view code) {
    std::lock_guard lock(g_locale_mutex);
    // Any code is taken, even one with no catalogue: the fallback in try_translate() deals with it
    // at lookup.
    g_locale = code;
}

std::string current_locale() {
    std::lock_guard lock(g_locale_mutex);
    return g_locale;
}

std::optional<std::string> try_translate(std::string_view locale, std::string_view key) {
    if (auto found = lookup(locale, key)) {
        return found;
    }
    std::string current(locale);
    // Cuts at the last '-' each time: "zh-TW" is tried whole, then "zh", which has no table here,
    // then "en" below.
    while (current.find('-') != std::string::npos) {
        current.erase(current.rfind('-'));
        // A private-use marker left at the end goes too: "zh-Hant-x-abc" → "zh-Hant".
        while (current.ends_with("-x")) {
            current.resize(current.size() - 2);
        }
        if (auto found = lookup(current, key)) {
            return found;
        }
    }
    return lookup(k_fallback, key);
}

std::string fill_placeholders(std::string_view text, const std::vector<Arg>& args) {
    auto argument = [&](std::string_view name) -> const std::string* {
        for (const auto& [arg_name, value] : args) {
            if (arg_name == name) {
                return &value;
            }
        }
        return nullptr;
    };
    auto is_name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "%{") == 0) {
            std::size_t end = i + 2;
            while (end < text.size() && is_name_char(text[end])) {
                ++end;
            }
            // Only "%{word}" is a placeholder; "%{a b}" or "%{}" is plain text.
            if (end < text.size() && text[end] == '}' && end > i + 2) {
                // In "v%{version}!" the '%' is at 1 and end stops at 10, so the name is the 7
                // characters from 3 and i goes on at 11. An unknown name falls through, and its
                // '%' is copied like any other character.
                if (const std::string* value = argument(text.substr(i + 2, end - i - 2))) {
                    out += *value;
                    i = end + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::string translate(std::string_view key, const std::vector<Arg>& args) {
    auto text = try_translate(current_locale(), key);
    if (!text) {
        return std::string(key);
    }
    return args.empty() ? *text : fill_placeholders(*text, args);
}

}  // namespace pellaro::i18n
