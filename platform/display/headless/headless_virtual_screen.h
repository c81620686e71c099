// The virtual screen: the shown layered windows composited in z-order over
// a fixed background, and which window a click at a point would reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32.h"

namespace belvo::headless {

struct ScreenWindow {
  HWND handle = nullptr;
  int number = 0;
  std::string class_name;
  uint32_t ex_style = 0;
  RECT rect{};
  bool shown = false;
  int picture_width = 0;  // the last pushed picture, premultiplied, top-down
  int picture_height = 0;
  std::vector<uint8_t> pixels;
  uint8_t constant_alpha = 0;
};

class VirtualScreen {
 public:
  VirtualScreen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Windows in z-order, the bottom one first.
  std::vector<ScreenWindow>& windows() { return windows_; }
  ScreenWindow* Find(HWND handle);

  // The alpha (0..255) that a window shows at a screen point, its constant
  // alpha applied; 0 outside the window or its picture.
  static int AlphaAt(const ScreenWindow& window, int x, int y);

  // The topmost shown window that shows something at the point and takes
  // mouse input (no WS_EX_TRANSPARENT), or nullptr.
  const ScreenWindow* WindowAt(int x, int y) const;

  // RGB, 3 bytes a pixel, rows top-down: the background with the work area
  // lighter than the taskbar around it, then every shown window over it; the
  // whole screen, or only `region` of it (inside the screen).
  std::vector<uint8_t> Composite(const RECT& work_area) const;
  std::vector<uint8_t> Composite(const RECT& work_area, const RECT& region) const;

  // Grows the covered region by every window that shows something now.
  void NoteCovered();
  // The union of all that windows have shown so far (empty: nothing yet).
  RECT covered() const { return covered_; }

 private:
  int width_;
  int height_;
  std::vector<ScreenWindow> windows_;
  RECT covered_{};
};

}  // namespace belvo::headless
