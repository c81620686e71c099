/*
 * Builds the page's picture in memory: Damage gathers what changed, and Composite repaints that
 * region with background, then windows, and hands it back for the canvas. The damage is one
 * rectangle kept within the screen, which is what keeps Composite's writes inside rgba_.
 */
#include "display/web/web_screen.h"

#include <algorithm>

#include "display/common/premultiplied_over.h"
#include "display/common/sky_background.h"

namespace belvo::web {
namespace {

// The page's background at row `y` of `height`: a rose evening, lighter
// toward the bottom. The page's CSS draws the same before the card starts.
void Background(int y, int height, uint8_t out[3]) {
  // A single row would divide by zero, hence the guard. For height 101, row 50 gives t = 127 and
  // the colour 108, 57, 93.
  const int t = height > 1 ? y * 255 / (height - 1) : 0;
  out[0] = static_cast<uint8_t>(74 + t * 70 / 255);
  out[1] = static_cast<uint8_t>(38 + t * 40 / 255);
  out[2] = static_cast<uint8_t>(72 + t * 44 / 255);
}

// Rectangles that do not meet give an inverted result, so callers test it with Empty before use.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void WebScreen::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // The fill sets each alpha to 255; the background pass writes just the three colour bytes and
  // relies on it.
  rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
  damage_ = RECT{0, 0, width_, height_};
}

void WebScreen::PaintSky(int screen_height) {
  sky_height_ = screen_height;
  damage_ = RECT{0, 0, width_, height_};
}

void WebScreen::Damage(const RECT& rect) {
  const RECT clipped = Intersect(rect, RECT{0, 0, width_, height_});
  if (Empty(clipped)) return;
  // Two far corners merge into one box: (0,0,10,10) and (90,90,100,100) become (0,0,100,100). With
  // no damage yet the new rectangle is taken alone, as a union with the empty one would stretch it
  // to the origin.
  damage_ = damaged() ? RECT{std::min(damage_.left, clipped.left), std::min(damage_.top, clipped.top),
                             std::max(damage_.right, clipped.right), std::max(damage_.bottom, clipped.bottom)}
                      : clipped;
}

RECT WebScreen::Composite(const WindowList<WebWindow>& windows) {
  if (!damaged()) return RECT{};
  const RECT region = damage_;
  damage_ = RECT{};
  for (int y = region.top; y < region.bottom; ++y) {
    uint8_t colour[3];
    if (sky_height_ > 0)
      SkyAt(std::min(y, sky_height_ - 1), sky_height_, colour);  // a page grown taller: its last row below
    else
      Background(y, height_, colour);
    for (int x = region.left; x < region.right; ++x)
      std::copy(colour, colour + 3, &rgba_[(static_cast<size_t>(y) * width_ + x) * 4]);
  }
  // List order is the stacking order: each window blends over what the earlier ones left.
  for (const auto& window : windows) {
    const RECT part = Intersect(window->Covered(), region);
    if (Empty(part)) continue;
    for (int y = part.top; y < part.bottom; ++y) {
      // Rows are picture_width pixels apart. With the window at (100, 50), a picture 200 wide and
      // a part starting at x 120, row 60 starts at byte (10 * 200 + 20) * 4 = 8080.
      const uint8_t* source = &window->pixels[(static_cast<size_t>(y - window->rect.top) * window->picture_width +
                                               (part.left - window->rect.left)) *
                                              4];
      uint8_t* out = &rgba_[(static_cast<size_t>(y) * width_ + part.left) * 4];
      for (int x = part.left; x < part.right; ++x, source += 4, out += 4)
        BlendPremultipliedOver(out, source, window->constant_alpha);
    }
  }
  return region;
}

}  // namespace belvo::web
