// Writing JPEG files through libjpeg: baseline, YCbCr at full resolution in
// every channel (no chroma subsampling), the exact integer transform, so one
// library version always gives the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace belvo::formats {

struct JpegSettings {
  int quality = 90;             // 1..100, as libjpeg reads it
  bool optimize_coding = true;  // per-image Huffman tables, computed exactly
  uint8_t jfif_minor_version = 2;
  uint8_t density_unit = 0;  // 1: dots per inch, 2: dots per centimetre, 0: an aspect ratio only
  uint16_t x_density = 1;
  uint16_t y_density = 1;
};

// `rgb` holds the rows top-down, 3 bytes a pixel.
std::vector<uint8_t> WriteJpeg(int width, int height, std::span<const uint8_t> rgb, const JpegSettings& settings);

}  // namespace belvo::formats
