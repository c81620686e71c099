#include "display/web/web_window.h"

#include <algorithm>

#include "display/common/premultiplied_over.h"

namespace belvo::web {

int WebWindow::AlphaAt(int x, int y) const {
  if (!shown) return 0;
  const int column = x - rect.left;
  const int row = y - rect.top;
  if (column < 0 || row < 0 || column >= picture_width || row >= picture_height) return 0;
  if (x >= rect.right || y >= rect.bottom) return 0;
  return ScaleByAlpha(pixels[(static_cast<size_t>(row) * picture_width + column) * 4 + 3], constant_alpha);
}

RECT WebWindow::Covered() const {
  if (!shown || pixels.empty()) return RECT{};
  return RECT{rect.left, rect.top, std::min<LONG>(rect.right, rect.left + picture_width),
              std::min<LONG>(rect.bottom, rect.top + picture_height)};
}

}  // namespace belvo::web
