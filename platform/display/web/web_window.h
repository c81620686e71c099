// One of the card's windows as the page keeps it: where the card put it and
// its last pushed picture, both in the card's pixels, and the same grown to
// the screen's (the canvas's device pixels) by the desktop's scale; whether
// it is shown, and its constant alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "core/display.h"
#include "display/common/scaling.h"
#include "win32.h"

namespace belvo::web {

class WebWindow {
 public:
  WebWindow(HWND handle, int number, uint32_t ex_style, const RECT& card_rect, const DesktopScale& scale)
      : handle_(handle), number_(number), ex_style_(ex_style) {
    MoveTo(card_rect, scale);
  }

  HWND handle() const { return handle_; }
  int number() const { return number_; }
  // Clicks pass through a WS_EX_TRANSPARENT window to the one below.
  bool takes_clicks() const { return (ex_style_ & WS_EX_TRANSPARENT) == 0; }

  // The card's rectangle, and on the screen.
  void MoveTo(const RECT& card_rect, const DesktopScale& scale);
  // The card's picture, kept, and grown to the screen.
  void Picture(const PushedPicture& picture, const DesktopScale& scale);
  // The rectangle and the picture on the screen again, at another scale.
  void Rescale(const DesktopScale& scale);

  // The alpha (0..255) the window shows at a screen point, its constant
  // alpha applied; 0 when hidden, outside the window or outside its picture.
  int AlphaAt(int x, int y) const;
  // The part of the screen the window covers now (empty when it shows nothing).
  RECT Covered() const;

  RECT card_rect{};
  RECT rect{};  // on the screen
  bool shown = false;
  int picture_width = 0;  // on the screen: premultiplied BGRA, rows top-down
  int picture_height = 0;
  std::vector<uint8_t> pixels;
  uint8_t constant_alpha = 0;

 private:
  HWND handle_;
  int number_;
  uint32_t ex_style_;
  int card_width_ = 0;  // the picture as the card pushed it
  int card_height_ = 0;
  std::vector<uint8_t> card_pixels_;
};

}  // namespace belvo::web
