// Turns a .bmp file into what a BITMAP resource holds.
#pragma once

#include <cstdint>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

inline constexpr std::size_t kBitmapFileHeaderSize = 14;

// The DIB after the 14-byte BITMAPFILEHEADER: info header, colour table,
// pixels. The file header must say "BM" and point at the pixels where the
// packed DIB has them, since the resource drops that offset.
Parsed<std::vector<std::uint8_t>> strip_bitmap_file_header(ByteSpan file);

}  // namespace rcembed
