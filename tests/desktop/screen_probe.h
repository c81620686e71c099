// The test's own connection to its X server: what the screen shows, and a
// window of the test's that catches the clicks reaching it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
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

// A picture of the whole screen, as a person sees it.
class Shot {
 public:
  Shot(int width, int height, std::vector<Rgb> pixels) : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Pixels in `area` that differ from `colour`.
  int CountOther(const Rect& area, const Rgb& colour) const;
  bool SavePng(const std::string& path) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

class ScreenProbe {
 public:
  explicit ScreenProbe(const std::string& display_name);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;
  bool ok() const { return display_ != nullptr; }

  void SetRootColour(const Rgb& colour);
  Shot TakeShot();

  // A plain window of `colour`, mapped below every other window, that notes
  // the button presses reaching it.
  void MakeCatcher(const Rect& area, const Rgb& colour);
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
  ::Display* display_ = nullptr;
  Window catcher_ = 0;
};

}  // namespace belvo::desktop
