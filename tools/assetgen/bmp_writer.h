// Windows bitmaps of the card's pictures: whole .bmp files and the 32-bit
// rows that icons reuse, through formats/dib.h.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"
#include "formats/byte_writer.h"

namespace assetgen {

inline constexpr std::int32_t kPelsPerMeter72Dpi = 2835;

// 32-bit BGRA rows, bottom row first (32-bit rows never need padding).
void WriteBgraRowsBottomUp(belvo::formats::ByteWriter& out, const Image& image);

// A complete 32-bit .bmp with straight alpha.
std::vector<std::uint8_t> EncodeBmp32(const Image& image);

// A complete 8-bit .bmp whose palette is a grey ramp, so each index is its grey value.
std::vector<std::uint8_t> EncodeBmp8Grey(const GreyImage& image);

}  // namespace assetgen
