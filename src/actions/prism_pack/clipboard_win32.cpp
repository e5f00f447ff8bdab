#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "actions/prism_pack/clipboard.hpp"
#include "i18n/i18n.hpp"
#include "util/wide.hpp"

namespace pellaro::actions::prism_pack {
namespace {

// Another program may hold the clipboard for a moment (a clipboard manager reading it): try a
// few times before giving up.
bool open_clipboard() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(nullptr) != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The text as a movable global block in UTF-16 with its terminating NUL, which the clipboard
// takes over once it is set.
HGLOBAL unicode_block(const std::wstring& wide) {
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        return nullptr;
    }
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, wide.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

}  // namespace

Status set_clipboard_text(std::string_view text) {
    HGLOBAL block = unicode_block(util::widen(text));
    if (block == nullptr || !open_clipboard()) {
        if (block != nullptr) {
            GlobalFree(block);
        }
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    const bool set = EmptyClipboard() != 0 && SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    if (!set) {
        GlobalFree(block);
        return fail(i18n::translate("mmc.error.failed_to_copy_path"));
    }
    return {};
}

}  // namespace pellaro::actions::prism_pack
