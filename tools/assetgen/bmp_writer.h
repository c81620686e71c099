// Windows bitmap encoding: whole .bmp files and the DIB pieces icons reuse.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/byte_writer.h"
#include "assetgen/image.h"

namespace assetgen {

struct InfoHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows stored bottom-up
  std::uint16_t bit_count = 0;
  std::uint32_t image_size = 0;
  std::int32_t pels_per_meter = 0;
  std::uint32_t colors_used = 0;
};

inline constexpr std::uint32_t kFileHeaderSize = 14;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::int32_t kPelsPerMeter72Dpi = 2835;

// The 40-byte header, uncompressed (BI_RGB), one plane.
void write_info_header(ByteWriter& out, const InfoHeader& header);

// 32-bit BGRA rows, bottom row first (32-bit rows never need padding).
void write_bgra_rows_bottom_up(ByteWriter& out, const Image& image);

// A complete 32-bit .bmp with straight alpha.
std::vector<std::uint8_t> encode_bmp32(const Image& image);

// A complete 8-bit .bmp whose palette is a grey ramp, so each index is its grey value.
std::vector<std::uint8_t> encode_bmp8_grey(const GreyImage& image);

}  // namespace assetgen
