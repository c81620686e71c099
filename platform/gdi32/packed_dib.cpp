/*
 * Turns a bitmap held in memory into a table-owned bitmap and returns its handle. The header is
 * read first, then the offsets and lengths are checked against the data, and after that the bitmap
 * is made and the pixels copied in one block.
 */
#include "gdi32/packed_dib.h"

#include <cstring>

#include "formats/dib.h"
#include "gdi32/gdi_objects.h"

namespace belvo::gdi {

HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size) {
  if (data == nullptr) return nullptr;
  const formats::ByteSpan bytes(data, size);
  std::optional<formats::DibHeader> header = formats::ReadDibHeader(bytes);
  if (!header || header->planes != 1 || header->compression != formats::kBiRgb) return nullptr;
  if (header->bits_per_pixel != 32 && header->bits_per_pixel != 8) return nullptr;
  // A 32-bit bitmap has no colour table, whatever biClrUsed says.
  const uint64_t colour_count = header->bits_per_pixel == 8 ? header->colour_table_entries : 0;
  if (colour_count > 256) return nullptr;
  // For a 40-byte header and 256 colours the pixels start at 40 + 256 * 4 = 1064.
  const uint64_t pixel_offset = header->header_size + colour_count * sizeof(RGBQUAD);
  if (pixel_offset > size) return nullptr;
  // The size is checked before anything is allocated for it.
  std::optional<formats::DibGeometry> geometry =
      CheckBitmapGeometry(header->width, header->height, header->bits_per_pixel);
  // The subtraction cannot wrap, because pixel_offset was just found to be within size.
  if (!geometry || size - pixel_offset < geometry->pixel_bytes) return nullptr;

  RGBQUAD colours[256];
  // With 32 bits the count is 0: nothing is copied, and MakeBitmap does not read the array.
  std::memcpy(colours, data + header->header_size, colour_count * sizeof(RGBQUAD));
  std::unique_ptr<Bitmap> bitmap =
      MakeBitmap(header->width, header->height, header->bits_per_pixel, colours, colour_count);
  if (!bitmap) return nullptr;
  std::memcpy(bitmap->bits.get(), data + pixel_offset, geometry->pixel_bytes);  // keeps the stored row order
  return static_cast<HBITMAP>(Add(std::move(bitmap)));
}

}  // namespace belvo::gdi
