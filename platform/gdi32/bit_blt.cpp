// BitBlt with SRCCOPY between memory contexts.
//
// Coordinates are picture coordinates (y from the top) whatever the row order
// of either bitmap. Copying 8-bit pixels into a 32-bit bitmap writes each
// pixel's colour-table entry as blue, green, red and 0.
#include <algorithm>
#include <cstring>

#include "gdi32/gdi_objects.h"
#include "win32.h"

using belvo::gdi::Bitmap;

extern "C" BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                              int source_y, DWORD rop) {
  Bitmap* target = belvo::gdi::SelectedBitmap(destination);
  Bitmap* from = belvo::gdi::SelectedBitmap(source);
  if (rop != SRCCOPY || target == nullptr || from == nullptr || target->bits_per_pixel != 32) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;

  // Clip the copy so both rectangles lie inside their bitmaps.
  int left = std::max({0, x, x - source_x});
  int top = std::max({0, y, y - source_y});
  int right = std::min({x + width, target->width, from->width + x - source_x});
  int bottom = std::min({y + height, target->height, from->height + y - source_y});
  const int count = right - left;
  if (count <= 0 || top >= bottom) return TRUE;
  // An 8-bit source's pixels through its colour table, made once as the
  // four bytes each index becomes.
  uint8_t expanded[256][4];
  if (from->bits_per_pixel == 8) {
    for (size_t i = 0; i < 256; ++i) {
      const RGBQUAD& entry = from->colours[i];
      expanded[i][0] = entry.rgbBlue;
      expanded[i][1] = entry.rgbGreen;
      expanded[i][2] = entry.rgbRed;
      expanded[i][3] = 0;
    }
  }
  const int first = left - x + source_x;
  for (int row = top; row < bottom; ++row) {
    uint8_t* out = target->Row(row) + static_cast<size_t>(left) * 4;
    const uint8_t* in = from->Row(row - y + source_y);
    if (from->bits_per_pixel == 32) {
      std::memcpy(out, in + static_cast<size_t>(first) * 4, static_cast<size_t>(count) * 4);
    } else {
      for (int i = 0; i < count; ++i) std::memcpy(out + 4 * static_cast<size_t>(i), expanded[in[first + i]], 4);
    }
  }
  return TRUE;
}
