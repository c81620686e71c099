// In-memory pictures the generator draws into before encoding them.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// Byte order matches the 32-bit DIB layout, so encoding is a straight copy.
struct Pixel {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  std::uint8_t a = 0;
};

// Straight (not premultiplied) alpha; row 0 is the top row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One byte per pixel; row 0 is the top row.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;

  GreyImage(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h) {}
  std::uint8_t& At(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace assetgen
