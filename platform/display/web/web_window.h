// One of the card's windows as the page keeps it: where it is, whether it
// is shown, and its last pushed picture with its constant alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "win32.h"

namespace belvo::web {

class WebWindow {
 public:
  WebWindow(HWND handle, int number, uint32_t ex_style, const RECT& rect)
      : rect(rect), handle_(handle), number_(number), ex_style_(ex_style) {}

  HWND handle() const { return handle_; }
  int number() const { return number_; }
  // Clicks pass through a WS_EX_TRANSPARENT window to the one below.
  bool takes_clicks() const { return (ex_style_ & WS_EX_TRANSPARENT) == 0; }

  // The alpha (0..255) the window shows at a page point, its constant alpha
  // applied; 0 when hidden, outside the window or outside its picture.
  int AlphaAt(int x, int y) const;
  // The part of the page the window covers now (empty when it shows nothing).
  RECT Covered() const;

  RECT rect;
  bool shown = false;
  int picture_width = 0;  // premultiplied BGRA, rows top-down
  int picture_height = 0;
  std::vector<uint8_t> pixels;
  uint8_t constant_alpha = 0;

 private:
  HWND handle_;
  int number_;
  uint32_t ex_style_;
};

}  // namespace belvo::web
