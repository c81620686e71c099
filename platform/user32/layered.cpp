// Layered windows: the screen's device context and UpdateLayeredWindow.
//
// The window shows exactly the pushed premultiplied pixels, every alpha
// scaled by the constant alpha. The pixels are taken from the bitmap selected
// into the source context and handed to the display top-down.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/display.h"
#include "gdi32/gdi_objects.h"
#include "user32/freed_pictures.h"
#include "user32/window_manager.h"

extern "C" HDC WINAPI GetDC(HWND) {
  auto dc = std::make_unique<belvo::gdi::DeviceContext>();
  dc->screen = true;
  return static_cast<HDC>(belvo::gdi::Add(std::move(dc)));
}

extern "C" int WINAPI ReleaseDC(HWND, HDC dc) {
  auto* context = belvo::gdi::Find<belvo::gdi::DeviceContext>(dc);
  if (context == nullptr || !context->screen) return 0;
  belvo::gdi::Take(dc);
  return 1;
}

extern "C" BOOL WINAPI UpdateLayeredWindow(HWND window, HDC, POINT* destination, SIZE* size, HDC source_dc,
                                           POINT* source, COLORREF, BLENDFUNCTION* blend, DWORD flags) {
  belvo::user32::WindowRecord* record = belvo::user32::FindWindowRecord(window);
  if (record == nullptr || (record->ex_style & WS_EX_LAYERED) == 0 || (flags & ULW_ALPHA) == 0 || blend == nullptr ||
      blend->BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  belvo::gdi::Bitmap* bitmap = belvo::gdi::SelectedBitmap(source_dc);
  if (bitmap == nullptr || bitmap->bits_per_pixel != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int width = size ? size->cx : record->rect.right - record->rect.left;
  int height = size ? size->cy : record->rect.bottom - record->rect.top;
  int from_x = source ? source->x : 0;
  int from_y = source ? source->y : 0;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // A source that is whole rows of a top-down bitmap with its own alpha is
  // handed over as it is: the display reads it before this returns, and
  // nothing here runs the card's code meanwhile (SetWindowPos sends no
  // messages). Otherwise pixels outside the source bitmap are transparent
  // and the rest are copied a row at a time, every byte written once.
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const bool own_alpha = (blend->AlphaFormat & AC_SRC_ALPHA) != 0;
  const bool whole_rows = own_alpha && bitmap->top_down && from_x == 0 && width == bitmap->width &&
                          static_cast<size_t>(bitmap->stride) == row_bytes && from_y >= 0 &&
                          int64_t{from_y} + height <= bitmap->height;
  std::unique_ptr<uint8_t[]> copy;
  const uint8_t* pixels = whole_rows && height > 0 ? bitmap->Row(from_y) : nullptr;
  if (pixels == nullptr) {
    copy.reset(new uint8_t[row_bytes * height]);  // left uninitialised: all written below
    pixels = copy.get();
    // Wide enough for any source point.
    const int64_t first = std::clamp<int64_t>(-int64_t{from_x}, 0, width);
    const int64_t last = std::clamp<int64_t>(int64_t{bitmap->width} - from_x, first, width);
    for (int y = 0; y < height; ++y) {
      uint8_t* out = copy.get() + static_cast<size_t>(y) * row_bytes;
      int64_t row = int64_t{from_y} + y;
      if (row < 0 || row >= bitmap->height || first == last) {
        std::memset(out, 0, row_bytes);
        continue;
      }
      const uint8_t* in = bitmap->Row(static_cast<int>(row)) + static_cast<size_t>(from_x + first) * 4;
      std::memset(out, 0, static_cast<size_t>(first) * 4);
      std::memcpy(out + first * 4, in, static_cast<size_t>(last - first) * 4);
      std::memset(out + last * 4, 0, static_cast<size_t>(width - last) * 4);
      if (!own_alpha)
        for (int64_t x = first; x < last; ++x) out[x * 4 + 3] = 255;
    }
  }

  RECT rect = record->rect;
  if (destination != nullptr) rect = RECT{destination->x, destination->y, destination->x, destination->y};
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  SetWindowPos(window, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER);

  belvo::PushedPicture picture{width, height, pixels, blend->SourceConstantAlpha};
  belvo::CurrentDisplay().WindowPresented(window, picture);
  belvo::user32::GiveBackFreedPicturesSoon();
  return TRUE;
}
