// What a display hands to the window manager from outside the program.
#pragma once

#include <string_view>

#include "win32.h"

namespace belvo::user32 {

// A mouse message for a window, queued behind posted messages.
void QueueInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A system setting changed (the work area): WM_WININICHANGE is sent to every
// top-level window, as a broadcast does.
void BroadcastSettingChange();

// The session ends (a termination signal, the display went away, the run's
// end): WM_CLOSE is posted to every top-level window.
void EndSession();

// The first existing window of a class (compared without regard to case), or nullptr.
HWND FindWindowOfClass(std::string_view class_name);

}  // namespace belvo::user32
