// The desktop's monitors (RandR) and the one the card lives on.
//
// As on Windows, the card's coordinates are those of a virtual screen whose
// origin is the primary monitor's top-left corner: the screen it measures is
// that monitor, its work area the part of the window manager's that lies on
// it, and a window the card puts at (0, 0) stands in that monitor's corner.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "win32.h"

namespace belvo::x11 {

struct Monitor {
  RECT rect{};  // in the root window's pixels
  bool primary = false;
};

// The server's monitors in its order; none when it has no RandR 1.5.
std::vector<Monitor> ReadMonitors(::Display* display, Window root);

// The primary monitor, else the first, else the whole screen; a monitor that
// lies outside the screen counts as none.
RECT HomeMonitor(const std::vector<Monitor>& monitors, const RECT& screen);

// The window manager's work area on the home monitor: their intersection,
// the whole monitor where they do not meet.
RECT WorkAreaOnMonitor(const RECT& work_area, const RECT& monitor);

}  // namespace belvo::x11
