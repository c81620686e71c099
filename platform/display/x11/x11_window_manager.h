// Which window manager runs, where the card's windows need it known.
#pragma once

#include <X11/Xlib.h>

#include "display/x11/x11_atoms.h"

namespace belvo::x11 {

// True when weston's window manager for its Xwayland runs (a live
// _NET_SUPPORTING_WM_CHECK window named "Weston WM"). It keeps no window
// above others (no _NET_WM_STATE_ABOVE), places a new window itself
// whatever its hints say, draws a shadow around the whole rectangle of a
// window without decorations and stacks later windows above it; the card's
// windows are then override-redirect, out of its hands. Other window
// managers without _NET_WM_STATE_ABOVE (wlroots' for sway's Xwayland) give
// the keyboard to an override-redirect window of a normal or utility type,
// so the rule is for weston's alone.
bool WindowManagerIsWestons(::Display* display, Window root, const Atoms& atoms);

}  // namespace belvo::x11
