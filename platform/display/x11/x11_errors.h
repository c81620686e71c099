// What becomes of the connection's errors.
//
// A request about a window that is already gone (the window manager or
// another client destroyed it) fails with BadWindow or the like; that must
// not end the card, so protocol errors are ignored, the unexpected kinds
// told on standard error (a few at most), and the program goes on.
//
// Losing the connection (the server went away, the connection was cut) is
// noted and the program goes on: Xlib is told not to exit, every later
// request on the dead connection does nothing, and the display's wait ends
// the session so the card closes its windows and cleans up. The program
// then ends with one line and status 1 (FinalStatus).
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace belvo::x11 {

void InstallErrorHandlers(::Display* connection, const std::string& program);

// Whether the connection to the display has been lost.
bool ConnectionLost();

// The process's exit status once the card has ended with `card_status`:
// after a lost connection the one line naming the display, and 1.
int FinalStatus(int card_status);

}  // namespace belvo::x11
