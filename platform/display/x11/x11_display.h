// The X11 desktop: the card's windows as X windows on a real screen.
//
// Everything X happens on the card's thread: the window calls come from
// user32, and Wait() is where the card sleeps and where events from the
// server are turned into the card's input, closes and setting changes. Only
// Wake() is called from other threads (see display/common/polling_display.h).
//
// The card sees the desktop as Windows shows it to a program that does not
// know the screen's resolution: 96 dpi, the home monitor (the primary one)
// as its screen with its corner at (0, 0), everything in 96-dpi pixels; the
// windows grow by the desktop's factor (see display/common/scaling.h).
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "core/display.h"
#include "display/common/polling_display.h"
#include "display/common/window_list.h"
#include "display/x11/x11_atoms.h"
#include "display/x11/x11_errors.h"
#include "display/x11/x11_window.h"

namespace belvo::x11 {

class X11Display : public PollingDisplay {
 public:
  // Takes over an open connection; `program` names the windows in WM_CLASS.
  X11Display(::Display* connection, std::string program);
  ~X11Display() override;
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  RECT ScreenRect() override;
  RECT WorkArea() override;
  int DotsPerInch() override;

  void WindowCreated(HWND window, const WindowFacts& facts) override;
  void WindowShown(HWND window, int command) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowPresented(HWND window, const PushedPicture& picture) override;
  void WindowDestroyed(HWND window) override;

  void Wait(int64_t deadline_ms) override;
  int ExitStatus(int card_status) override { return FinalStatus(card_status); }

 private:
  // Handles every event already received; true when any of them reached
  // the card (input, a close, a changed setting).
  bool DeliverPendingEvents();
  // Sets `settings_changed` when the work area moved.
  bool HandleEvent(const XEvent& event, bool& settings_changed);
  bool HandleRootProperty(Atom property);
  // Reads the monitors, the work area and the scale again; true when what
  // the card sees changed. Windows are placed again when their scale or the
  // home monitor's corner moved.
  bool ReadDesktop();
  double ReadScale();
  void Restack(X11Window* from);
  void WatchCompositingManager();
  Look ReadLook();  // asks the server
  Look CurrentLook();
  // Every window shows its picture again in `look` when it is not the one they show.
  void SwitchLook(Look look);
  X11Window* FindX(Window id);

  ::Display* x_;
  Atoms atoms_;
  WindowContext context_;
  bool session_ended_ = false;  // after a lost connection
  int randr_event_base_ = -1;   // -1: no RandR
  int xfixes_event_base_ = -1;  // -1: no XFixes, the selection is asked at every picture
  Look look_ = Look::kCutOut;   // with or without a compositing manager
  RECT root_{};                 // the whole root window, in its pixels
  RECT screen_{};               // what the card sees: the home monitor, in its pixels
  RECT work_area_{};
  WindowList<X11Window> windows_;  // in creation order, the stacking order too
};

}  // namespace belvo::x11
