// The test's own connection to its X server: what the screen shows, and a
// window of the test's that catches the clicks reaching it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace belvo::desktop {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A picture of the screen, or of a part of it, as a person sees it; points
// are screen coordinates.
class Shot {
 public:
  Shot(const Rect& area, std::vector<Rgb> pixels) : area_(area), pixels_(std::move(pixels)) {}
  int width() const { return area_.width; }
  int height() const { return area_.height; }
  Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y - area_.y) * area_.width + (x - area_.x)]; }
  // Pixels in `area` (within the shot) that differ from `colour`.
  int CountOther(const Rect& area, const Rgb& colour) const;
  bool SavePng(const std::string& path) const;

 private:
  Rect area_;
  std::vector<Rgb> pixels_;
};

// A moment on the X server's clock, in milliseconds (it wraps after 49 days).
using ServerTime = Time;
inline std::chrono::milliseconds Between(ServerTime from, ServerTime to) {
  return std::chrono::milliseconds(static_cast<int32_t>(static_cast<uint32_t>(to - from)));
}

class ScreenProbe {
 public:
  explicit ScreenProbe(const std::string& display_name);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;
  bool ok() const { return display_ != nullptr; }

  void SetRootColour(const Rgb& colour);
  Shot TakeShot();
  Shot TakeShot(const Rect& area);

  // The server's clock now: the moment it handled a request sent after
  // everything the probe asked before.
  ServerTime Now();
  // When the server delivered the next button release of any client's
  // pointer (xdotool's included), from the input extension's raw events;
  // nothing when none comes within `wait`. Releases before the last
  // ForgetButtonReleases() are not counted.
  std::optional<ServerTime> NextButtonRelease(std::chrono::milliseconds wait);
  void ForgetButtonReleases();

  // A plain window of `colour`, mapped below every other window, that notes
  // the button presses reaching it.
  void MakeCatcher(const Rect& area, const Rgb& colour);
  // A plain window of `colour` over every other window, drawn when this returns.
  Window Cover(const Rect& area, const Rgb& colour);
  // Presses that reached the catcher since the last call, as points on it.
  std::vector<std::pair<int, int>> TakeCatcherPresses(std::chrono::milliseconds wait);

  // Whether a compositing manager holds the screen's _NET_WM_CM_S0.
  bool CompositorRunning();
  // Top-level windows, bottom first.
  std::vector<Window> StackingOrder();
  // Asks a window to close, as a window manager's close button does.
  void SendDeleteWindow(Window window);
  // Destroys another client's window, as any client may.
  void Destroy(Window window);

 private:
  // Takes every event that has arrived; false when the connection is gone.
  void ReadEvents();

  ::Display* display_ = nullptr;
  int input_extension_ = -1;  // the input extension's opcode; -1 without XInput 2
  Window clock_ = 0;          // an unmapped window whose property changes tell the time
  Window catcher_ = 0;
  std::vector<std::pair<int, int>> presses_;
  std::deque<ServerTime> releases_;
  std::optional<ServerTime> clock_read_;
};

}  // namespace belvo::desktop
