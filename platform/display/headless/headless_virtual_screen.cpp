/*
 * Keeps the list of windows, bottom one first, and answers from it what a point hits, what the
 * screen looks like and which region has been covered so far. Hit testing walks the list backwards
 * and compositing walks it forwards, so both agree on which window is on top. Each picture is read
 * as rows of picture_width pixels of four bytes with alpha last, so pixels must match the
 * picture's width and height.
 */
#include "display/headless/headless_virtual_screen.h"

#include <algorithm>
#include <cstdint>

#include "display/common/premultiplied_over.h"
#include "display/common/sky_background.h"

namespace belvo::headless {

VirtualScreen::VirtualScreen(int width, int height) : width_(width), height_(height) {}

// The pointer leads into the vector, so adding or removing windows can leave it dangling.
ScreenWindow* VirtualScreen::Find(HWND handle) {
  for (ScreenWindow& window : windows_)
    if (window.handle == handle) return &window;
  return nullptr;
}

int VirtualScreen::AlphaAt(const ScreenWindow& window, int x, int y) {
  int column = x - window.rect.left;
  int row = y - window.rect.top;
  if (column < 0 || row < 0 || column >= window.picture_width || row >= window.picture_height) return 0;
  // The picture may be larger than the window's rectangle; what sticks out on the right or bottom
  // counts as not there.
  if (x >= window.rect.right || y >= window.rect.bottom) return 0;
  uint8_t alpha = window.pixels[(static_cast<size_t>(row) * window.picture_width + column) * 4 + 3];
  return ScaleByAlpha(alpha, window.constant_alpha);
}

const ScreenWindow* VirtualScreen::WindowAt(int x, int y) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!it->shown || (it->ex_style & WS_EX_TRANSPARENT) != 0) continue;
    // A pixel with no alpha lets the search go on to the window beneath.
    if (AlphaAt(*it, x, y) > 0) return &*it;
  }
  return nullptr;
}

void VirtualScreen::NoteCovered() {
  for (const ScreenWindow& window : windows_) {
    if (!window.shown || window.constant_alpha == 0 || window.pixels.empty()) continue;
    // Only the rows and columns that show something count.
    LONG left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int row = 0; row < window.picture_height; ++row)
      for (int column = 0; column < window.picture_width; ++column)
        if (window.pixels[(static_cast<size_t>(row) * window.picture_width + column) * 4 + 3] != 0) {
          // The right and bottom bounds are exclusive, hence the + 1: a single visible pixel at
          // column 5 gives 5 to 6.
          left = std::min<LONG>(left, column);
          right = std::max<LONG>(right, column + 1);
          top = std::min<LONG>(top, row);
          bottom = std::max<LONG>(bottom, row + 1);
        }
    // With no visible pixel the bounds keep their starting values, left above right, and the
    // window adds nothing.
    if (left > right) continue;
    RECT shown{window.rect.left + left, window.rect.top + top, window.rect.left + right, window.rect.top + bottom};
    // The first region replaces the empty starting rectangle; a union with it would pull in the
    // screen's corner at 0,0.
    if (covered_.right <= covered_.left) {
      covered_ = shown;
    } else {
      covered_ = RECT{std::min(covered_.left, shown.left), std::min(covered_.top, shown.top),
                      std::max(covered_.right, shown.right), std::max(covered_.bottom, shown.bottom)};
    }
  }
}

std::vector<uint8_t> VirtualScreen::Composite(const RECT& work) const {
  return Composite(work, RECT{0, 0, width_, height_});
}

std::vector<uint8_t> VirtualScreen::Composite(const RECT& work, const RECT& region) const {
  const int left = region.left, top = region.top;
  const int width = region.right - region.left, height = region.bottom - region.top;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = top; y < top + height; ++y) {
    uint8_t sky[3];
    // The sky depends on the row within the full screen height, not within the region, so a
    // cropped picture matches the same part of the whole one.
    SkyAt(y, height_, sky);
    for (int x = left; x < left + width; ++x) {
      uint8_t* out = &rgb[(static_cast<size_t>(y - top) * width + (x - left)) * 3];
      bool in_work = x >= work.left && x < work.right && y >= work.top && y < work.bottom;
      const uint8_t* colour = in_work ? sky : kTaskbarColour;
      std::copy(colour, colour + 3, out);
    }
  }
  for (const ScreenWindow& window : windows_) {
    if (!window.shown || window.pixels.empty()) continue;
    for (int row = 0; row < window.picture_height; ++row) {
      int y = window.rect.top + row;
      // Rows outside the region must be skipped before the blend, as their index would fall
      // outside rgb.
      if (y < top || y >= top + height || y >= window.rect.bottom) continue;
      for (int column = 0; column < window.picture_width; ++column) {
        int x = window.rect.left + column;
        if (x < left || x >= left + width || x >= window.rect.right) continue;
        const uint8_t* p = &window.pixels[(static_cast<size_t>(row) * window.picture_width + column) * 4];
        BlendPremultipliedOver(&rgb[(static_cast<size_t>(y - top) * width + (x - left)) * 3], p, window.constant_alpha);
      }
    }
  }
  return rgb;
}

}  // namespace belvo::headless
