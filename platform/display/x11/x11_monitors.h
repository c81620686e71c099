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

// The monitor the card lives on: the primary one; with no primary, the one
// that holds the root window's origin; else, or when that one is too small,
// the largest. Each is taken as far as it lies on the screen, and one that
// lies outside it counts as none. A monitor narrower or lower than
// `smallest` (the card's heart, in the root's pixels) is never the card's:
// the heart could not be seen whole there, nor be reached. With none left,
// the whole screen.
RECT HomeMonitor(const std::vector<Monitor>& monitors, const RECT& screen, const SIZE& smallest);

// The window manager's work area on the home monitor: their intersection,
// the whole monitor where they do not meet.
RECT WorkAreaOnMonitor(const RECT& work_area, const RECT& monitor);

}  // namespace belvo::x11
