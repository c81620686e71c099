// What a JPEG file says about itself: its JFIF version and its frame header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

struct JpegComponent {
  std::uint8_t id = 0;
  std::uint8_t horizontal_sampling = 0;
  std::uint8_t vertical_sampling = 0;
};

struct JpegInfo {
  std::optional<std::uint16_t> jfif_version;  // major << 8 | minor, from APP0 "JFIF"
  std::uint8_t frame_marker = 0;              // 0xC0 baseline, 0xC2 progressive, ...
  std::uint8_t precision = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<JpegComponent> components;
};

// Walks every marker from SOI to EOI, checking each segment's length against
// the bytes that remain and skipping the entropy-coded data of each scan.
Parsed<JpegInfo> parse_jpeg(ByteSpan file);

// "baseline (SOF0)", "progressive (SOF2)", ...
std::string frame_kind(std::uint8_t marker);

}  // namespace rcembed
