// What Explorer and the loader read from the program file: the version information that the
// file's properties show (equal to --version's), the icon at the sizes Explorer draws, and the
// application manifest's settings. Read as resource data: drawing the icon would start Wine's
// desktop, which can take minutes on a busy machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "util/wide.hpp"
#include "version.hpp"

namespace pellaro::testing {
namespace {

// The program's version-information block.
std::vector<char> version_block() {
    const std::wstring path = cli_binary().wstring();
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (block.empty() ||
        GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) == 0) {
        return {};
    }
    return block;
}

std::optional<std::string> version_string(std::vector<char>& block, std::wstring_view name) {
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + std::wstring(name);
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), query.c_str(), &value, &length) == 0 || length == 0) {
        return std::nullopt;
    }
    // The length counts the terminating NUL.
    return util::narrow(std::wstring_view(static_cast<const wchar_t*>(value), length - 1));
}

// "a.b.c.d" of the fixed part's file and product version.
std::pair<std::string, std::string> fixed_versions(std::vector<char>& block) {
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &length) == 0 ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    auto text = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
    };
    return {text(info->dwFileVersionMS, info->dwFileVersionLS),
            text(info->dwProductVersionMS, info->dwProductVersionLS)};
}

struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// The program file mapped for reading its resources, not for running.
Module program_image() {
    return Module(LoadLibraryExW(cli_binary().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// The bytes of resource `id` of numbered type `type`; empty when there is none.
std::string resource_bytes(HMODULE module, unsigned id, unsigned type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (found == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(module, found));
}

unsigned le16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8U;
}

unsigned be32(const std::string& bytes, std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8U | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

TEST(ProgramResources, VersionInformationMatchesTheVersionOption) {
    std::vector<char> block = version_block();
    ASSERT_FALSE(block.empty());
    const ProcessResult shown = run_process(cli_binary(), {"--version"});
    ASSERT_EQ(shown.status, 0);

    const std::string version(k_version);
    EXPECT_EQ(shown.out, std::string(k_program_name) + " " + version + "\n");
    EXPECT_EQ(version_string(block, L"ProductName"), std::string(k_program_name));
    EXPECT_EQ(version_string(block, L"ProductVersion"), version);
    EXPECT_EQ(version_string(block, L"FileVersion"), version);
    EXPECT_EQ(version_string(block, L"OriginalFilename"), "pellaro-installer.exe");
    EXPECT_NE(version_string(block, L"FileDescription").value_or(""), "");
    EXPECT_EQ(fixed_versions(block), std::make_pair(version + ".0", version + ".0"));
}

TEST(ProgramResources, IconHoldsExplorersSizesAsPngImages) {
    const Module module = program_image();
    ASSERT_NE(module, nullptr);
    // The icon group: a header of three 16-bit words (0, 1, count), then 14-byte entries of
    // width, height (0 for 256), colours, reserved, planes, bits, image size and image id.
    const std::string group = resource_bytes(module.get(), 1, 14);
    ASSERT_GE(group.size(), 6U);
    const unsigned count = le16(group, 4);
    ASSERT_EQ(group.size(), 6U + 14U * count);
    std::vector<unsigned> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * i;
        const unsigned size = group[at] == 0 ? 256 : static_cast<unsigned char>(group[at]);
        SCOPED_TRACE(size);
        sizes.push_back(size);
        EXPECT_EQ(le16(group, at + 6), 32U);  // bits per pixel
        // The image: a PNG of that size with 8-bit RGBA samples.
        const std::string image = resource_bytes(module.get(), le16(group, at + 12), 3);
        ASSERT_GE(image.size(), 26U);
        EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(be32(image, 16), size);
        EXPECT_EQ(be32(image, 20), size);
        EXPECT_EQ(image.substr(24, 2), std::string("\x08\x06", 2));
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{256, 48, 32, 16}));
}

TEST(ProgramResources, ManifestAsksForLongPathsUtf8AndNoElevation) {
    const Module module = program_image();
    ASSERT_NE(module, nullptr);
    const std::string manifest = resource_bytes(module.get(), 1, 24);  // the manifest
    for (const char* setting : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
             R"(true</longPathAware>)",
             R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">)"
             R"(UTF-8</activeCodePage>)",
             R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
         }) {
        EXPECT_NE(manifest.find(setting), std::string::npos) << setting << "\n" << manifest;
    }
}

}  // namespace
}  // namespace pellaro::testing
