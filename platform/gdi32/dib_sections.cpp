// DIB sections: bitmaps whose pixel memory the program reads and writes.
#include <cstring>

#include "gdi32/gdi_objects.h"
#include "win32.h"

using belvo::gdi::Bitmap;

// Checks the request, has MakeBitmap build the bitmap and registers it under a handle; a refusal
// returns null with ERROR_INVALID_PARAMETER.
extern "C" HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                           DWORD) {
  // Cleared first, so each failing return below leaves the caller a null pointer rather than a
  // stale one.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t colour_count = 0;
  // A biClrUsed of 0 stands for the full table of 256 entries; at other depths the count passed on
  // is 0.
  if (header.biBitCount == 8) colour_count = header.biClrUsed == 0 ? 256 : header.biClrUsed;
  std::unique_ptr<Bitmap> bitmap =
      belvo::gdi::MakeBitmap(header.biWidth, header.biHeight, header.biBitCount, info->bmiColors, colour_count);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Fetched before the move below, which leaves `bitmap` empty.
  void* memory = bitmap->bits.get();
  HGDIOBJ handle = belvo::gdi::Add(std::move(bitmap));
  if (bits != nullptr) *bits = memory;
  return static_cast<HBITMAP>(handle);
}

// Answers for bitmaps only. A null buffer asks for the size needed; a buffer too small gets 0 and
// is left untouched.
extern "C" int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  Bitmap* bitmap = belvo::gdi::Find<Bitmap>(object);
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (buffer == nullptr) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP record{};
  record.bmType = 0;
  record.bmWidth = bitmap->width;
  record.bmHeight = bitmap->height;
  record.bmWidthBytes = bitmap->stride;
  record.bmPlanes = 1;
  record.bmBitsPixel = static_cast<WORD>(bitmap->bits_per_pixel);
  // A stock bitmap does not give out its pixel memory.
  record.bmBits = bitmap->stock ? nullptr : bitmap->bits.get();
  std::memcpy(buffer, &record, sizeof record);
  return sizeof(BITMAP);
}
