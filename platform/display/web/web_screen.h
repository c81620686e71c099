// The page's screen in wasm memory: the page's background with every shown
// window over it in creation order, blended as a layered window is (its
// premultiplied picture scaled by its constant alpha, over what is below),
// as RGBA for a canvas's ImageData. Only the region that changed since the
// last drawing is composited again.
#pragma once

#include <cstdint>
#include <vector>

#include "display/common/window_list.h"
#include "display/web/web_window.h"
#include "win32.h"

namespace belvo::web {

class WebScreen {
 public:
  // A screen of `width` x `height` page pixels, all of it to be drawn.
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // From now on the background is belvo3-sim's sky (../common/sky_background.h)
  // for a screen `screen_height` rows high, not the page's own: the test
  // mode's shots compare with belvo3-sim's.
  void PaintSky(int screen_height);

  // `rect` (clipped to the screen) is to be composited again.
  void Damage(const RECT& rect);
  bool damaged() const { return damage_.right > damage_.left && damage_.bottom > damage_.top; }

  // Composites the damaged region of `windows` and returns it; the screen
  // is clean after. An empty rectangle when nothing was damaged.
  RECT Composite(const WindowList<WebWindow>& windows);

  // 4 bytes a pixel (red, green, blue, 255), rows top-down, width() a row.
  const uint8_t* rgba() const { return rgba_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  int sky_height_ = 0;  // 0: the page's own background
  std::vector<uint8_t> rgba_;
  RECT damage_{};
};

}  // namespace belvo::web
