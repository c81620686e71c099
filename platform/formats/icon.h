// Icons: the directory of an .ico file, the group directory of an icon
// resource (RT_GROUP_ICON, which names RT_ICON items instead of offsets),
// and the images both hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_reader.h"

namespace belvo::formats {

struct IconEntry {
  int width = 0;  // a stored 0 means 256
  int height = 0;
  uint8_t colour_count = 0;
  uint16_t planes = 0;
  uint16_t bits_per_pixel = 0;
  uint32_t bytes = 0;
  uint16_t id = 0;  // group directories: the RT_ICON item's number
  ByteSpan image;   // .ico files: the image, inside the file's bytes
};

// The 6-byte header and 16 bytes an image; every image must lie inside the
// file after the directory.
std::optional<std::vector<IconEntry>> ReadIconFile(ByteSpan file, std::string* problem = nullptr);

// The 6-byte header and 14 bytes an image.
std::optional<std::vector<IconEntry>> ReadIconGroup(ByteSpan group, std::string* problem = nullptr);

// An .ico file holding 32-bit images (each a DIB with its AND mask) in this order.
std::vector<uint8_t> WriteIconFile(const std::vector<std::vector<uint8_t>>& images,
                                   const std::vector<std::pair<int, int>>& sizes);

struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, straight alpha, rows top-down
};

// One image as stored: a BITMAPINFOHEADER, a colour table for 1, 4 and 8
// bits a pixel, the colour rows and the AND mask, both bottom-up and twice
// the height in the header. A 32-bit image with any alpha uses its alpha;
// every other one the mask. Refused, with the reason in `problem`: a PNG
// image, a DIB header that ReadDibHeader refuses, compression other than
// BI_RGB, a depth other than 1, 4, 8, 24 or 32 bits, a side outside 1 to
// 1024 pixels or an odd height, a colour table larger than the depth can
// index, an image that ends inside its colour table, colour rows or mask,
// and a pixel whose colour lies past the colour table.
std::optional<ArgbImage> DecodeIconImage(ByteSpan image, std::string* problem = nullptr);

}  // namespace belvo::formats
