/*
 * Keeps the card's own picture beside a copy grown to the screen, so that each change of scale
 * starts from the original pixels, not from a scaled copy. Picture and Rescale renew the copy;
 * AlphaAt and Covered read it.
 */
#include "display/web/web_window.h"

#include <algorithm>

#include "display/common/premultiplied_over.h"

namespace belvo::web {

// The pixels stay as they are, so the rectangle and the picture may differ in size; AlphaAt and
// Covered keep to the part common to both.
void WebWindow::MoveTo(const RECT& card, const DesktopScale& scale) {
  card_rect = card;
  rect = scale.ToScreen(card);
}

void WebWindow::Picture(const PushedPicture& picture, const DesktopScale& scale) {
  card_pixels_.assign(picture.pixels, picture.pixels + static_cast<size_t>(picture.width) * picture.height * 4);
  card_width_ = picture.width;
  card_height_ = picture.height;
  constant_alpha = picture.constant_alpha;
  Rescale(scale);
}

void WebWindow::Rescale(const DesktopScale& scale) {
  rect = scale.ToScreen(card_rect);
  if (scale.identity()) {
    pixels = card_pixels_;
    picture_width = card_width_;
    picture_height = card_height_;
    return;
  }
  ScaledPicture scaled =
      ScalePicture(PushedPicture{card_width_, card_height_, card_pixels_.data(), constant_alpha}, scale);
  pixels = std::move(scaled.pixels);
  picture_width = scaled.width;
  picture_height = scaled.height;
}

int WebWindow::AlphaAt(int x, int y) const {
  if (!shown) return 0;
  const int column = x - rect.left;
  const int row = y - rect.top;
  if (column < 0 || row < 0 || column >= picture_width || row >= picture_height) return 0;
  if (x >= rect.right || y >= rect.bottom) return 0;
  // Alpha is the last of four bytes: at width 10, row 2, column 3 reads byte 95.
  return ScaleByAlpha(pixels[(static_cast<size_t>(row) * picture_width + column) * 4 + 3], constant_alpha);
}

RECT WebWindow::Covered() const {
  if (!shown || pixels.empty()) return RECT{};
  return RECT{rect.left, rect.top, std::min<LONG>(rect.right, rect.left + picture_width),
              std::min<LONG>(rect.bottom, rect.top + picture_height)};
}

}  // namespace belvo::web
