// What Explorer and the loader read from the program file: the version information that the
// file's properties show (equal to --version's), the icon at the sizes Explorer draws, and the
// application manifest's settings.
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

std::string manifest_text(HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (found == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(module, found));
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

TEST(ProgramResources, IconLoadsAtExplorersSizes) {
    const Module module = program_image();
    ASSERT_NE(module, nullptr);
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        HICON icon = static_cast<HICON>(
            LoadImageW(module.get(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_NE(GetIconInfo(icon, &info), 0);
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(ProgramResources, ManifestAsksForLongPathsUtf8AndNoElevation) {
    const Module module = program_image();
    ASSERT_NE(module, nullptr);
    const std::string manifest = manifest_text(module.get());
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
