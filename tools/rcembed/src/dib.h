// The header of a device-independent bitmap: what follows a .bmp file header,
// and what each image of an .ico file is.
#pragma once

#include <cstdint>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiBitfields = 3;
inline constexpr std::uint32_t kBiAlphaBitfields = 6;

struct DibInfo {
  std::uint32_t header_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative when the rows are stored top-down
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;          // biClrUsed as stored
  std::uint64_t colour_table_entries = 0;  // what biClrUsed means: 0 is 2^bpp up to 8 bpp
  std::uint64_t colour_table_offset = 0;   // after the header and any bitfield masks
  std::uint64_t pixel_offset = 0;          // after the colour table
};

// Needs a header of at least 40 bytes (BITMAPINFOHEADER or a later version).
Parsed<DibInfo> parse_dib_header(ByteSpan dib);

// Bytes per row of pixels: rows are padded to a multiple of 4 bytes.
std::uint64_t dib_row_stride(std::uint64_t width, std::uint32_t bits_per_pixel);

}  // namespace rcembed
