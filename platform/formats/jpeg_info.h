// What a JPEG file says about itself: its JFIF version and its frame header,
// found by walking its markers (the pixels are libjpeg's to decode).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_reader.h"

namespace belvo::formats {

struct JpegComponent {
  uint8_t id = 0;
  uint8_t horizontal_sampling = 0;
  uint8_t vertical_sampling = 0;
};

struct JpegInfo {
  std::optional<uint16_t> jfif_version;  // major << 8 | minor, from APP0 "JFIF"
  uint8_t frame_marker = 0;              // 0xC0 baseline, 0xC2 progressive, ...
  uint8_t precision = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<JpegComponent> components;
};

// Walks every marker from SOI to EOI, checking each segment's length against
// the bytes that remain and skipping the entropy-coded data of each scan.
std::optional<JpegInfo> ReadJpegInfo(ByteSpan file, std::string* problem = nullptr);

// "baseline (SOF0)", "progressive (SOF2)", ...
std::string FrameKind(uint8_t marker);

}  // namespace belvo::formats
