// What the window manager needs from a display, and what it tells one.
//
// A display is the screen under our layer: the headless one (a virtual
// screen on a virtual clock), or a desktop on the real clock: X11 or
// Wayland (display/x11, display/wayland, on the base in display/common).
// user32 calls into it for the clock, the work area and to mirror each
// window's life; the display calls back into user32 (see
// user32/desktop_events.h) when something arrives from outside: a click, a
// settings change, a close. The executable picks one display at start-up
// with SetDisplay().
#pragma once

#include <cstdint>
#include <string>

#include "win32.h"

namespace belvo {

// What a display learns about a window when it is created.
struct WindowFacts {
  int number = 0;  // 1, 2, 3... in creation order
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  RECT rect{};
  int owner_number = 0;  // 0: no owner
  HICON icon = nullptr;  // the class icon (user32/icons.h FindIcon gives its images)
};

// A picture pushed to a layered window: premultiplied BGRA, rows top-down,
// 4 x width bytes a row.
struct PushedPicture {
  int width = 0;
  int height = 0;
  const uint8_t* pixels = nullptr;
  uint8_t constant_alpha = 255;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // Milliseconds on this display's clock; 0 at start.
  virtual int64_t NowMs() = 0;
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() = 0;
  virtual int DotsPerInch() = 0;

  virtual void WindowCreated(HWND window, const WindowFacts& facts) = 0;
  virtual void WindowShown(HWND window, int command) = 0;
  virtual void WindowMoved(HWND window, const RECT& rect) = 0;
  virtual void WindowPresented(HWND window, const PushedPicture& picture) = 0;
  virtual void WindowDestroyed(HWND window) = 0;

  // Blocks until the clock reaches `deadline_ms` (never, when negative), or
  // Wake() is called, or the display has delivered something from outside.
  // It may return early; the caller looks again.
  virtual void Wait(int64_t deadline_ms) = 0;
  // Ends a Wait() early; safe from any thread.
  virtual void Wake() = 0;
  // The process's exit status once the card's WinMain has returned
  // `card_status`: a display that was lost says so and makes it 1.
  virtual int ExitStatus(int card_status) { return card_status; }
};

// Called on the card's thread. It returns once a WakeTheCard() running on
// another thread has ended, so a display that is no longer set is never
// woken again: one is unset (nullptr) before it is destroyed.
void SetDisplay(DisplayBackend* display);
// The display set at start-up; a program that never set one is broken, and
// this ends it with a message. For the card's thread only.
DisplayBackend& CurrentDisplay();
bool HasDisplay();

// Ends a wait of the card's GetMessageA from any thread: the Wake() of the
// display set, under the lock that SetDisplay() takes; nothing when none is.
void WakeTheCard();

// Sets `display` for this object's lifetime; at its end the display set
// before is set again. Made and ended on the card's thread.
class DisplayInUse {
 public:
  explicit DisplayInUse(DisplayBackend& display);
  ~DisplayInUse();
  DisplayInUse(const DisplayInUse&) = delete;
  DisplayInUse& operator=(const DisplayInUse&) = delete;

 private:
  DisplayBackend* previous_;
};

}  // namespace belvo
