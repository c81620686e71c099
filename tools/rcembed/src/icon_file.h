// The directory and images of an .ico file.
#pragma once

#include <cstdint>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

struct IconDirectoryEntry {
  std::uint8_t width = 0;  // 0 means 256
  std::uint8_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t bytes_in_res = 0;
  std::uint32_t image_offset = 0;
};

struct IconImage {
  IconDirectoryEntry entry;
  ByteSpan bytes;  // inside the parsed file's buffer
};

struct IconFile {
  std::vector<IconImage> images;
};

// Every image must lie inside the file, after the directory.
Parsed<IconFile> parse_icon_file(ByteSpan file);

}  // namespace rcembed
