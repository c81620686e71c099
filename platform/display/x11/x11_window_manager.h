// What the running window manager can do for the card's windows.
#pragma once

#include <X11/Xlib.h>

#include "display/x11/x11_atoms.h"

namespace belvo::x11 {

// True when a window manager that follows EWMH runs (a live
// _NET_SUPPORTING_WM_CHECK window) but cannot keep a window above the others
// (no _NET_WM_STATE_ABOVE in _NET_SUPPORTED), as weston's Xwayland window
// manager: it would frame, shadow and place the card's windows itself and
// stack them under the user's. The card's windows then stay out of its hands
// (override-redirect). Without any window manager, or with one that keeps
// windows above, they are managed.
bool WindowManagerCannotKeepAbove(::Display* display, Window root, const Atoms& atoms);

}  // namespace belvo::x11
