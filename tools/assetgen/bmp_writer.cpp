/*
 * Serialises images into bitmap bytes in file order: file header, info header, colour table if
 * there is one, then pixel rows from the bottom up. The headers go out first, so the sizes they
 * state are computed up front and must match what the later loops write. Both encoders build their
 * own buffer, while the row writer appends to the caller's, which lets other formats put their own
 * header before it.
 */
#include "assetgen/bmp_writer.h"

#include "formats/dib.h"

namespace assetgen {

using belvo::formats::ByteWriter;
using belvo::formats::kBmpFileHeaderSize;
using belvo::formats::kInfoHeaderSize;

void WriteBgraRowsBottomUp(ByteWriter& out, const Image& image) {
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Pixel& p = image.At(x, y);
      out.U8(p.b);
      out.U8(p.g);
      out.U8(p.r);
      out.U8(p.a);
    }
  }
}

std::vector<std::uint8_t> EncodeBmp32(const Image& image) {
  const std::uint32_t pixel_bytes = 4u * static_cast<std::uint32_t>(image.width * image.height);
  const std::uint32_t offset = kBmpFileHeaderSize + kInfoHeaderSize;
  ByteWriter out;
  belvo::formats::WriteBmpFileHeader(out, offset + pixel_bytes, offset);
  belvo::formats::WriteDibHeader(out, {.width = image.width,
                                       .height = image.height,
                                       .bits_per_pixel = 32,
                                       .image_size = pixel_bytes,
                                       .pels_per_meter = kPelsPerMeter72Dpi});
  WriteBgraRowsBottomUp(out, image);
  return out.Take();
}

std::vector<std::uint8_t> EncodeBmp8Grey(const GreyImage& image) {
  constexpr std::uint32_t kPaletteEntries = 256;
  // Rounds the row length up to a multiple of four bytes, as the format requires: a width of 223
  // gives 226 / 4 * 4 = 224, and 500 stays 500.
  const int stride = (image.width + 3) / 4 * 4;
  const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(stride * image.height);
  // The colour table's 1024 bytes lie between the headers and the pixels, so the pixel offset has
  // to count them.
  const std::uint32_t offset = kBmpFileHeaderSize + kInfoHeaderSize + 4 * kPaletteEntries;
  ByteWriter out;
  belvo::formats::WriteBmpFileHeader(out, offset + pixel_bytes, offset);
  belvo::formats::WriteDibHeader(out, {.width = image.width,
                                       .height = image.height,
                                       .bits_per_pixel = 8,
                                       .image_size = pixel_bytes,
                                       .pels_per_meter = kPelsPerMeter72Dpi,
                                       .colours_used = kPaletteEntries});
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    out.U8(level);
    out.U8(level);
    out.U8(level);
    // The fourth byte of a colour table entry is reserved and stays zero.
    out.U8(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    // Past the image's width the row is filled with zeros, without reading the image there.
    for (int x = 0; x < stride; ++x) out.U8(x < image.width ? image.At(x, y) : 0);
  }
  return out.Take();
}

}  // namespace assetgen
