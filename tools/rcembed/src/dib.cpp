/*
 * Reads the fixed fields of a bitmap info header through a ByteReader and works out from them
 * where the colour table and the pixels begin. Offsets count from the start of the header and are
 * not checked against the size of the input.
 */
#include "rcembed/src/dib.h"

#include <string>

namespace rcembed {

Parsed<DibInfo> parse_dib_header(ByteSpan dib) {
  ByteReader in(dib);
  if (!in.has(4)) return Parsed<DibInfo>::fail("file ends inside the bitmap info header");
  DibInfo info;
  info.header_size = in.u32le();
  if (info.header_size < 40) {
    return Parsed<DibInfo>::fail("bitmap info header is " + std::to_string(info.header_size) +
                                 " bytes; only 40-byte and larger headers are supported");
  }
  // The size field counts its own 4 bytes, which are already read; the check for 40 above keeps
  // this subtraction from wrapping.
  if (!in.has(info.header_size - 4)) {
    return Parsed<DibInfo>::fail("file ends inside the " + std::to_string(info.header_size) +
                                 "-byte bitmap info header");
  }
  info.width = in.i32le();
  info.height = in.i32le();
  info.planes = in.u16le();
  info.bits_per_pixel = in.u16le();
  info.compression = in.u32le();
  in.skip(4 + 4 + 4);  // image size and resolution: not needed
  info.colours_used = in.u32le();

  info.colour_table_offset = info.header_size;
  if (info.header_size == 40) {
    // Only the old header leaves the channel masks outside itself.
    if (info.compression == kBiBitfields) info.colour_table_offset += 12;
    if (info.compression == kBiAlphaBitfields) info.colour_table_offset += 16;
  }
  info.colour_table_entries = info.colours_used;
  if (info.colours_used == 0 && info.bits_per_pixel <= 8) {
    info.colour_table_entries = std::uint64_t{1} << info.bits_per_pixel;
  }
  // The 64-bit entry count keeps a huge stored colour count from wrapping here. A 40-byte header
  // at 8 bpp with no count gives 40 + 256 * 4 = 1064.
  info.pixel_offset = info.colour_table_offset + info.colour_table_entries * 4;
  return Parsed<DibInfo>::ok(info);
}

std::uint64_t dib_row_stride(std::uint64_t width, std::uint32_t bits_per_pixel) {
  // Adding 31 rounds up to whole 32-bit units: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 = 3
  // units, 12 bytes.
  return (width * bits_per_pixel + 31) / 32 * 4;
}

}  // namespace rcembed
