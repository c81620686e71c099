// The atoms the display uses, interned in one round trip.
#pragma once

#include <X11/Xlib.h>

namespace belvo::x11 {

struct Atoms {
  Atom wm_protocols;
  Atom wm_delete_window;
  Atom utf8_string;
  Atom motif_wm_hints;
  Atom net_wm_name;
  Atom net_wm_icon;
  Atom net_wm_pid;
  Atom net_wm_state;
  Atom net_wm_state_above;
  Atom net_wm_state_skip_taskbar;
  Atom net_wm_state_skip_pager;
  Atom net_wm_state_sticky;
  Atom net_wm_desktop;
  Atom net_wm_window_type;
  Atom net_wm_window_type_utility;
  Atom net_wm_window_type_normal;
  Atom net_workarea;
  Atom net_supporting_wm_check;
  Atom net_current_desktop;
  Atom resource_manager;
  Atom compositing_manager;  // _NET_WM_CM_S<screen>: owned while a compositor runs
};

Atoms InternAtoms(::Display* display, int screen);

}  // namespace belvo::x11
