// Copying the instance path on Windows: the path reaches the clipboard as UTF-16 text, whatever
// characters its folders have.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "actions/prism_pack/install_fixture.hpp"
#include "actions/prism_pack/zip_entries.hpp"
#include "util/utf8.hpp"
#include "util/wide.hpp"

namespace pellaro::actions::prism_pack {
namespace {

using install_test::k_pack_1_8_9;
using install_test::PrismPackInstall;

// The clipboard's text as UTF-8; nothing when it holds none.
std::optional<std::string> clipboard_text() {
    if (OpenClipboard(nullptr) == 0) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = util::narrow(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

using PrismPackClipboardWin32 = PrismPackInstall;

TEST_F(PrismPackClipboardWin32, InstancePathReachesTheClipboardAsUtf16) {
    m_output_dir =
        m_temp / util::path_from_utf8("Zo\xc3\xab \xe5\xb1\xb1\xe7\x94\xb0") / "instances";
    const Status status =
        install(GenerateZip::yes, inputs(), IncludePlix::yes, CopyProfilePath::yes);

    ASSERT_TRUE(status.has_value()) << status.error().message();
    EXPECT_EQ(testing::read_zip_entries(zip_path()).back().data, k_pack_1_8_9);
    EXPECT_EQ(clipboard_text(), util::path_text(zip_path()));
}

}  // namespace
}  // namespace pellaro::actions::prism_pack
