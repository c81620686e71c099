// What becomes of the connection's errors.
//
// A request about a window that is already gone (the window manager or
// another client destroyed it) fails with BadWindow or the like; that must
// not end the card, so protocol errors are ignored, the unexpected kinds
// told on standard error (a few at most), and the program goes on. Losing
// the connection (the server went away) ends the process at once with
// status 1.
#pragma once

#include <string>

namespace belvo::x11 {

void InstallErrorHandlers(const std::string& program, const std::string& display_name);

}  // namespace belvo::x11
