// Reading and writing PNG files through libpng.
#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <vector>

namespace belvo::formats {

enum class PngPixels { kRgb = 3, kRgba = 4 };

// Writes 8-bit rows, top-down, of 3 (RGB) or 4 (RGBA) bytes a pixel; false
// with `error` set when the file cannot be written. `fast` trades size for
// speed (film frames).
bool WritePng(const std::string& path, int width, int height, PngPixels pixels, std::span<const uint8_t> rows,
              std::string& error, bool fast = false);

// A decoded PNG: 8-bit blue, green, red, alpha a pixel, rows top-down.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// Any PNG that libpng reads (palette, grey, 16-bit and interlaced ones
// included), of at most `max_side` pixels a side; nothing, with `problem`
// set, for anything else or damaged data.
std::optional<PngImage> ReadPng(std::span<const uint8_t> bytes, int max_side, std::string* problem = nullptr);

// Reads a PNG file as 8-bit RGB rows, top-down; false when it is not one.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace belvo::formats
