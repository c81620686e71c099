// The Wayland desktop: the card's windows on a compositor that offers the
// layer shell (zwlr_layer_shell_v1).
//
// Everything Wayland happens on the card's thread: the window calls come
// from user32, and Wait() is where the card sleeps in poll() on the
// connection and where the compositor's events become the card's clicks and
// setting changes. Only Wake() is called from other threads (see
// display/common/polling_display.h).
//
// The card lives on one output: the one the compositor puts a new layer
// surface on when the client names none (the focused one), learnt from the
// work-area probes (wayland_free_area.h). Its size is the screen, the part
// its panels leave free the work area; a new free part is told to the card
// as WM_WININICHANGE. When that output goes, the card moves to one that is
// left.
#pragma once

#include <wayland-client.h>

#include <memory>
#include <string>
#include <vector>

#include "core/display.h"
#include "display/common/polling_display.h"
#include "display/common/window_list.h"
#include "display/wayland/wayland_free_area.h"
#include "display/wayland/wayland_window.h"

struct wl_cursor_theme;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace belvo::wayland {

class WaylandDisplay : public PollingDisplay {
 public:
  // Connects to the compositor named by WAYLAND_DISPLAY. nullptr, with
  // `problem` set to one line, when it cannot be reached or lacks what the
  // card needs.
  static std::unique_ptr<WaylandDisplay> Open(const std::string& program, std::string& problem);
  ~WaylandDisplay() override;
  WaylandDisplay(const WaylandDisplay&) = delete;
  WaylandDisplay& operator=(const WaylandDisplay&) = delete;

  RECT ScreenRect() override;
  RECT WorkArea() override;
  int DotsPerInch() override;

  void WindowCreated(HWND window, const WindowFacts& facts) override;
  void WindowShown(HWND window, int command) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowPresented(HWND window, const PushedPicture& picture) override;
  void WindowDestroyed(HWND window) override;

  void Wait(int64_t deadline_ms) override;
  // 1, with one line naming the compositor, when the connection was lost.
  int ExitStatus(int card_status) override;

  // The compositor's name for the socket: "wayland-1".
  const std::string& name() const { return name_; }

  struct Output {
    WaylandDisplay* display = nullptr;
    wl_output* proxy = nullptr;
    uint32_t name = 0;  // the global's
    zxdg_output_v1* xdg = nullptr;
    int mode_width = 0;  // the current mode, in output pixels
    int mode_height = 0;
    int scale = 1;
    int logical_width = 0;  // from xdg-output, in the surfaces' own units
    int logical_height = 0;
  };
  // An output's size or scale changed.
  void OutputChanged(const Output& output);

 private:
  struct Pointer {
    wl_pointer* pointer = nullptr;
    WaylandWindow* over = nullptr;  // the window the pointer is on
    double x = 0;                   // on that window
    double y = 0;
  };

  WaylandDisplay(wl_display* connection, std::string name);
  bool BindGlobals(std::string& problem);
  void AddOutput(wl_output* proxy, uint32_t name);
  void WatchXdgOutput(Output& output);
  // The probes on `output` (null: where the compositor puts them); the card
  // takes the output they were shown on.
  void StartProbe(wl_output* output);
  void UpdateScreen();
  void TakeWorkArea();
  // The card's output went: its windows go to the first one left.
  void MoveToRemainingOutput();
  // Dispatches what has arrived; true when any of it reached the card.
  bool DispatchPending();
  // Notes why the connection is gone; the card's windows then close as in
  // any session end, and the program says why as it ends.
  void ConnectionLost();
  void WaitWithoutConnection(int64_t deadline_ms);
  void SetCursor(uint32_t serial);
  void OnButton(uint32_t button, uint32_t state);
  WaylandWindow* FindSurface(wl_surface* surface);

  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
  static const wl_output_listener kOutputListener;
  static const wl_seat_listener kSeatListener;
  static const wl_pointer_listener kPointerListener;

  wl_display* display_;
  std::string name_;
  std::string program_;
  wl_registry* registry_ = nullptr;
  WindowContext context_;
  xdg_wm_base* wm_base_ = nullptr;
  wl_seat* seat_ = nullptr;
  zxdg_output_manager_v1* xdg_outputs_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  Output* output_ = nullptr;  // the card's
  bool output_lost_ = false;  // the card's output was removed
  Pointer pointer_;
  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;

  std::unique_ptr<FreeAreaProbe> probe_;

  RECT screen_{};
  RECT work_area_{};
  std::string lost_;                   // why the connection is gone; "" while it is there
  bool session_ended_ = false;         // the windows were told to close after a loss
  bool delivered_ = false;             // input or a close reached the card
  bool settings_changed_ = false;      // the work area changed
  WindowList<WaylandWindow> windows_;  // in creation order
};

}  // namespace belvo::wayland
