#include "i18n/i18n.hpp"

#include <gtest/gtest.h>

namespace pellaro::i18n {
namespace {

TEST(Translate, FillsNamedPlaceholders) {
    EXPECT_EQ(translate("mmc.info.done"), "Done!");
    EXPECT_EQ(translate("no.such.key"), "no.such.key");
    EXPECT_EQ(translate("server.info.downloaded_library",
                        {{"name", "a.jar"}, {"num", "3"}, {"lib_count", "10"}}),
              "Downloaded a.jar, 3/10");
}

}  // namespace
}  // namespace pellaro::i18n
