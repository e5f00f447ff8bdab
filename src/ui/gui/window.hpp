#pragma once
// The installer window: native controls over the InstallerForm model (form.hpp). One
// implementation, for Windows (window_win32.cpp); the model is the part every system builds.
// Runs on the thread that calls it, which becomes the window's thread.

namespace pellaro::gui {

// The ids of the window's controls: the keyboard order follows them, and a test program drives
// the window by them.
namespace control {
inline constexpr int install = 1;  // IDOK: Enter presses it
inline constexpr int close = 2;    // IDCANCEL: Esc closes the window
inline constexpr int kind_label = 100;
inline constexpr int kind_client = 101;
inline constexpr int kind_mmc = 102;
inline constexpr int instance_zip = 103;
inline constexpr int instance_folder = 104;
inline constexpr int kind_server = 105;
inline constexpr int download_server_jar = 106;
inline constexpr int loader_label = 110;
inline constexpr int loader_fabric = 111;
inline constexpr int loader_quilt = 112;
inline constexpr int game_version_label = 120;
inline constexpr int game_version = 121;
inline constexpr int show_snapshots = 122;
inline constexpr int loader_version_label = 130;
inline constexpr int loader_version = 131;
inline constexpr int show_all_loader_versions = 132;
inline constexpr int folder_label = 140;
inline constexpr int folder = 141;
inline constexpr int browse = 142;
inline constexpr int installed_label = 143;
inline constexpr int installed = 144;
inline constexpr int advanced = 150;
inline constexpr int generation_label = 151;
inline constexpr int generation = 152;
inline constexpr int include_plix = 153;
inline constexpr int create_profile = 154;
inline constexpr int profile_name_label = 155;
inline constexpr int profile_name = 156;
inline constexpr int game_dir_label = 157;
inline constexpr int game_dir = 158;
inline constexpr int game_dir_browse = 159;
inline constexpr int bundle_label = 163;
inline constexpr int bundle = 164;
inline constexpr int bundle_browse = 165;
inline constexpr int progress = 160;
inline constexpr int status = 161;
inline constexpr int error = 162;
inline constexpr int retry = 170;
inline constexpr int open_folder = 171;
inline constexpr int update = 172;
inline constexpr int remove = 173;
}  // namespace control

// The window class name, for programs that look for the window.
inline constexpr const wchar_t* k_window_class = L"PellaroInstallerWindow";

// Shows the window, fills it from the services and runs it until it is closed; answers the
// process's exit status.
int run_window();

}  // namespace pellaro::gui
