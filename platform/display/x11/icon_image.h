// Icon images as ARGB pixels: for the window manager (_NET_WM_ICON) and for
// the icon files installed with the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace belvo::x11 {

struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, straight alpha, rows top-down
};

// One image of an icon as stored in an icon resource or .ico file: a
// BITMAPINFOHEADER, a colour table for 1, 4 and 8 bits a pixel, the colour
// rows and the AND mask, both bottom-up and twice the height in the header.
// A 32-bit image with any alpha uses its alpha; every other one the mask.
// Nothing for PNG-compressed, RLE or short images.
std::optional<ArgbImage> DecodeIconDib(const uint8_t* data, size_t size);

// _NET_WM_ICON's cardinals: width, height, then the pixels, for each image.
std::vector<unsigned long> NetWmIcon(const std::vector<ArgbImage>& images);

}  // namespace belvo::x11
