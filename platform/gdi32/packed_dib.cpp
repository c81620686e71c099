#include "gdi32/packed_dib.h"

#include <cstdlib>
#include <cstring>

#include "gdi32/gdi_objects.h"

namespace belvo::gdi {

HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size) {
  BITMAPINFOHEADER header;
  if (data == nullptr || size < sizeof header) return nullptr;
  std::memcpy(&header, data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size || header.biPlanes != 1 || header.biCompression != BI_RGB)
    return nullptr;
  if (header.biBitCount != 32 && header.biBitCount != 8) return nullptr;

  size_t colour_count = 0;
  if (header.biBitCount == 8) colour_count = header.biClrUsed == 0 ? 256 : header.biClrUsed;
  if (colour_count > 256) return nullptr;
  size_t offset = header.biSize;
  if ((size - offset) / sizeof(RGBQUAD) < colour_count) return nullptr;
  RGBQUAD colours[256];
  std::memcpy(colours, data + offset, colour_count * sizeof(RGBQUAD));
  offset += colour_count * sizeof(RGBQUAD);

  std::unique_ptr<Bitmap> bitmap =
      MakeBitmap(header.biWidth, header.biHeight, header.biBitCount, colours, colour_count);
  if (!bitmap) return nullptr;
  size_t pixel_bytes = static_cast<size_t>(bitmap->stride) * bitmap->height;
  if (size - offset < pixel_bytes) return nullptr;
  std::memcpy(bitmap->bits.get(), data + offset, pixel_bytes);  // keeps the stored row order
  return static_cast<HBITMAP>(Add(std::move(bitmap)));
}

}  // namespace belvo::gdi
