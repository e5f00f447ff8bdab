#include "ui/gui/locale.hpp"

#include <gtest/gtest.h>

namespace pellaro::gui {
namespace {

TEST(CatalogueLocale, TheSystemLanguageOrEnglish) {
    struct Case {
        std::string system;
        std::string want;
    };
    const Case cases[] = {
        {"de-DE", "de"},
        {"de-AT", "de"},
        {"fr-CA", "fr"},
        {"cs-CZ", "cs"},
        {"ja-JP", "ja"},
        {"it-IT", "it"},
        {"en-GB", "en"},
        {"EN-us", "en"},
        {"zh-CN", "zh-CN"},
        {"zh-SG", "zh-CN"},
        {"zh-Hans-CN", "zh-CN"},
        {"zh-TW", "zh-TW"},
        {"zh-HK", "zh-TW"},
        {"zh-MO", "zh-TW"},
        {"zh-Hant-TW", "zh-TW"},
        // Ukrainian is "uk"; the catalogue names it "ua", a code no system sends for a language.
        {"uk-UA", "ua"},
        {"ua", "en"},
        {"pt-BR", "en"},
        {"", "en"},
        {"de", "de"},
        {"x-zh-TW", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(catalogue_locale(c.system), c.want);
    }
}

}  // namespace
}  // namespace pellaro::gui
