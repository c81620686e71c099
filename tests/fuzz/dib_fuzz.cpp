// Packed DIBs (bitmap resources) to DIB sections, and what is done with one.
#include <cstddef>
#include <cstdint>

#include "gdi32/packed_dib.h"
#include "win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HBITMAP bitmap = belvo::gdi::BitmapFromPackedDib(data, size);
  if (bitmap == nullptr) return 0;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  // A copy into a small 32-bit bitmap reads every stored row it covers.
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = 32;
  header.bmiHeader.biHeight = 32;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  SelectObject(source, bitmap);
  SelectObject(target, copy);
  BitBlt(target, 0, 0, 32, 32, source, 0, 0, SRCCOPY);
  DeleteDC(source);
  DeleteDC(target);
  DeleteObject(copy);
  DeleteObject(bitmap);
  return 0;
}
