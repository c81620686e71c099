// Layered windows: the screen's device context and UpdateLayeredWindow.
//
// The window shows exactly the pushed premultiplied pixels, every alpha
// scaled by the constant alpha. The pixels are taken from the bitmap selected
// into the source context and handed to the display top-down.
#include <vector>

#include "core/display.h"
#include "gdi32/gdi_objects.h"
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

  // Pixels outside the source bitmap are transparent.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    int row = from_y + y;
    if (row < 0 || row >= bitmap->height) continue;
    const uint8_t* in = bitmap->Row(row);
    for (int x = 0; x < width; ++x) {
      int column = from_x + x;
      if (column < 0 || column >= bitmap->width) continue;
      const uint8_t* pixel = in + static_cast<size_t>(column) * 4;
      uint8_t* out = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      out[0] = pixel[0];
      out[1] = pixel[1];
      out[2] = pixel[2];
      out[3] = (blend->AlphaFormat & AC_SRC_ALPHA) ? pixel[3] : 255;
    }
  }

  RECT rect = record->rect;
  if (destination != nullptr) rect = RECT{destination->x, destination->y, destination->x, destination->y};
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  SetWindowPos(window, nullptr, rect.left, rect.top, width, height, SWP_NOZORDER);

  belvo::PushedPicture picture{width, height, pixels.data(), blend->SourceConstantAlpha};
  belvo::CurrentDisplay().WindowPresented(window, picture);
  return TRUE;
}
