// The installer window's program: a Windows program without a console.
#include <windows.h>

#include "ui/gui/window.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return pellaro::gui::run_window();
}
